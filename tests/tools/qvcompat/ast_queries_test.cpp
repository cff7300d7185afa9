// The AST query helpers over hand-made nodes.
#include <gtest/gtest.h>

#include "quorvel/ast/expr.h"
#include "quorvel/ast/package.h"
#include "quorvel/basic/null_pointer_exception.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/ast/ast_queries.h"

namespace {

using namespace Quorvel::AST;
using Quorvel::MakeOwned;
using Quorvel::OwnedPtr;
using Quorvel::Ptr;
using Quorvel::SrcIdentifier;
using QvCompatTest::Id;
using QvCompatTest::Param;

// A function with parameter lists of the given sizes; parameter j of a list is named when j is odd.
OwnedPtr<FuncDecl> Func(std::vector<int> listSizes)
{
    auto func = MakeOwned<FuncDecl>();
    func->funcBody = MakeOwned<FuncBody>();
    // An empty vector leaves the body without any list, while {0} makes one empty list; the tests
    // below use both shapes.
    for (int size : listSizes) {
        auto list = MakeOwned<FuncParamList>();
        for (int j = 0; j < size; ++j) {
            // Parameter 1 also has a default value and parameter 0 is a member variable parameter,
            // so each list that is not empty adds exactly one of the latter.
            list->params.push_back(Param("p" + std::to_string(j), j % 2 == 1, j == 1, j == 0));
        }
        func->funcBody->paramLists.push_back(std::move(list));
    }
    return func;
}

// The nodes are bare Node objects with nothing but a kind, so a helper has to decide from the kind
// alone. A node of another kind and a null pointer must both give false.
TEST(AstQueriesTest, KindTestsReadTheKindByte)
{
    struct Case {
        bool (*test)(Ptr<const Node>);
        ASTKind kind;
    };
    const Case cases[] = {{IsFuncDecl, ASTKind::FUNC_DECL},
                          {IsClassDecl, ASTKind::CLASS_DECL},
                          {IsInterfaceDecl, ASTKind::INTERFACE_DECL},
                          {IsExtendDecl, ASTKind::EXTEND_DECL},
                          {IsEnumDecl, ASTKind::ENUM_DECL},
                          {IsStructDecl, ASTKind::STRUCT_DECL},
                          {IsTypeAliasDecl, ASTKind::TYPE_ALIAS_DECL},
                          {IsVarDecl, ASTKind::VAR_DECL},
                          {IsPropDecl, ASTKind::PROP_DECL},
                          {IsImportSpec, ASTKind::IMPORT_SPEC}};
    for (const Case& c : cases) {
        Node node(c.kind);
        Node other(ASTKind::NODE);
        EXPECT_TRUE(c.test(&node)) << static_cast<int>(c.kind);
        EXPECT_FALSE(c.test(&other));
        EXPECT_FALSE(c.test(nullptr));
    }
}

TEST(AstQueriesTest, AttributeTests)
{
    struct Case {
        bool (*test)(Ptr<const Node>);
        unsigned int bit;
    };
    // The positions are written as plain numbers, so renumbering the Attribute enumerators without
    // adapting the helpers or this table makes the test fail.
    const Case cases[] = {{IsGlobalDecl, 4},     {HasAttribute5, 5}, {IsStaticDecl, 9},    {IsPublicDecl, 10},
                          {IsProtectedDecl, 12}, {IsOpenDecl, 19},   {HasAttribute21, 21}, {IsMutDecl, 23}};
    for (const Case& c : cases) {
        VarDecl empty;
        VarDecl with;
        with.attributes.SetAttr(c.bit);
        // Catches a helper that reads the neighbouring position: IsPublicDecl must accept bit 10
        // and refuse bit 11.
        VarDecl other;
        other.attributes.SetAttr(c.bit + 1);
        EXPECT_TRUE(c.test(&with)) << c.bit;
        EXPECT_FALSE(c.test(&empty)) << c.bit;
        EXPECT_FALSE(c.test(&other)) << c.bit;
        EXPECT_FALSE(c.test(nullptr)) << c.bit;
    }
    VarDecl prot;
    prot.EnableAttr(Attribute::PROTECTED);
    EXPECT_TRUE(IsPublicOrProtectedDecl(&prot));
    EXPECT_FALSE(IsPublicOrProtectedDecl(nullptr));

    FuncDecl func;
    EXPECT_EQ(GetUnsafeAndCAttributes(&func), std::make_pair(false, false));
    func.EnableAttr(Attribute::C);
    func.attributes.SetAttr(47);
    // The pair reads (unsafe, C). Bit 47 is set as well and must not show up as unsafe here;
    // GetCallConvAttributes is the helper that reports it, together with C.
    EXPECT_EQ(GetUnsafeAndCAttributes(&func), std::make_pair(false, true));
    EXPECT_EQ(GetCallConvAttributes(&func), std::make_pair(true, true));
}

TEST(AstQueriesTest, ConstAndFrozen)
{
    FuncDecl constFunc;
    constFunc.isConst = true;
    FuncDecl frozenFunc;
    frozenFunc.annotations.push_back(MakeOwned<Annotation>());
    frozenFunc.annotations.push_back(MakeOwned<Annotation>());
    // Only the second annotation is marked, so the search must go on past the first.
    frozenFunc.annotations.back()->kind = AnnotationKind::FROZEN;
    VarDecl constVar;
    constVar.isConst = true;
    ClassDecl klass;
    // The flag is set on a class too, yet IsConstDecl must refuse it below: the flag counts for
    // functions and variables, not for a class.
    klass.isConst = true;
    EXPECT_TRUE(IsConstDecl(&constFunc));
    EXPECT_TRUE(IsConstDecl(&constVar));
    EXPECT_FALSE(IsConstDecl(&klass));
    EXPECT_TRUE(HasFrozenAnnotation(&frozenFunc));
    EXPECT_FALSE(HasFrozenAnnotation(&constFunc));
    // One const and one frozen declaration do not make a pair; both must have the same property. A
    // const function and a const variable do match, and two null pointers do not.
    EXPECT_FALSE(AreBothConstOrFrozen(&constFunc, &frozenFunc));
    EXPECT_TRUE(AreBothConstOrFrozen(&constFunc, &constVar));
    EXPECT_TRUE(AreBothConstOrFrozen(&frozenFunc, &frozenFunc));
    EXPECT_FALSE(AreBothConstOrFrozen(nullptr, nullptr));

    FuncDecl nullFirst;
    // Adds an empty owner, that is, a null annotation. The search must throw on it rather than
    // step over it.
    nullFirst.annotations.emplace_back();
    EXPECT_THROW(HasFrozenAnnotation(&nullFirst), Quorvel::NullPointerException);

    VarDecl let;
    VarDecl var;
    var.isVar = true;
    EXPECT_TRUE(IsLetVar(&let));
    EXPECT_FALSE(IsLetVar(&var));
    // A const variable has isVar unset, just like a let, but is not counted as one.
    EXPECT_FALSE(IsLetVar(&constVar));
    EXPECT_TRUE(IsDeclaredVar(&var));
    EXPECT_FALSE(IsDeclaredVar(&constFunc));
}

TEST(AstQueriesTest, Parameters)
{
    auto two = Func({2, 3});
    auto twoOther = Func({2});
    auto three = Func({3});
    // The total runs over all lists, 2 + 3 = 5, and so do the member variable parameters, one from
    // each list.
    EXPECT_EQ(GetParamCount(two.get()), 5u);
    EXPECT_EQ(CountMemberVarParams(two.get()), 2u);
    // Only the first lists are compared: sizes {2, 3} match {2} although the totals are 5 and 2,
    // and do not match {3}.
    EXPECT_TRUE(HasSameParamCount(two.get(), twoOther.get()));
    EXPECT_FALSE(HasSameParamCount(two.get(), three.get()));
    EXPECT_EQ(GetParam(two.get(), 1).get(), two->funcBody->paramLists[0]->params[1].get());
    // Index 2 lies just past the first list; the lookup must give null and not run on into the
    // second list.
    EXPECT_EQ(GetParam(two.get(), 2), nullptr);
    EXPECT_TRUE(IsNamedParam(GetParam(two.get(), 1)));
    EXPECT_FALSE(IsNamedParam(GetParam(two.get(), 0)));
    EXPECT_TRUE(HasDefaultValue(GetParam(two.get(), 1)));
    EXPECT_FALSE(HasDefaultValue(GetParam(two.get(), 0)));
    EXPECT_TRUE(IsMemberVarParam(GetParam(two.get(), 0)));
    EXPECT_EQ(GetParamName(GetParam(two.get(), 1)), "p1");
    EXPECT_EQ(GetParamName(two.get()), "");

    auto none = Func({});
    EXPECT_EQ(GetParam(none.get(), 0), nullptr);
    // With no first list there is nothing to compare, so a function without lists does not match
    // even itself.
    EXPECT_FALSE(HasSameParamCount(none.get(), none.get()));
    EXPECT_EQ(GetParamCount(nullptr), 0u);
    VarDecl notFunc;
    EXPECT_EQ(GetParamCount(&notFunc), 0u);

    // A function whose body is null makes the helpers throw, whereas a null pointer or a node that
    // is no function simply counts 0 parameters.
    FuncDecl bodiless;
    EXPECT_THROW(GetParamCount(&bodiless), Quorvel::NullPointerException);
    EXPECT_THROW(GetParam(&bodiless, 0), Quorvel::NullPointerException);
}

TEST(AstQueriesTest, GenericCounts)
{
    auto func = Func({0});
    EXPECT_EQ(GetGeneric(func.get()), nullptr);
    EXPECT_EQ(GetGenericParamCount(func.get()), 0u);
    // A function keeps its generic part in its body, while the class further down keeps it in the
    // declaration itself; GetGeneric has to find both.
    func->funcBody->generic = MakeOwned<Generic>();
    func->funcBody->generic->typeParameters.push_back(MakeOwned<GenericParamDecl>());
    auto constraint = MakeOwned<GenericConstraint>();
    // One constraint with two bounds keeps the two counts apart: 1 constraint, 2 upper bounds.
    constraint->upperBounds.push_back(MakeOwned<ThisType>());
    constraint->upperBounds.push_back(MakeOwned<ThisType>());
    func->funcBody->generic->genericConstraints.push_back(std::move(constraint));
    EXPECT_EQ(GetGeneric(func.get()).get(), func->funcBody->generic.get());
    EXPECT_EQ(GetGenericParamCount(func.get()), 1u);
    EXPECT_EQ(GetGenericConstraintCount(func.get()), 1u);
    EXPECT_EQ(GetGenericUpperBoundCount(func.get()), 2u);

    ClassDecl klass;
    klass.generic = MakeOwned<Generic>();
    klass.generic->typeParameters.push_back(MakeOwned<GenericParamDecl>());
    klass.generic->typeParameters.push_back(MakeOwned<GenericParamDecl>());
    EXPECT_EQ(GetGenericParamCount(&klass), 2u);
    EXPECT_EQ(GetGeneric(&klass).get(), klass.generic.get());
    EXPECT_EQ(GetGenericParamCount(nullptr), 0u);
}

TEST(AstQueriesTest, IdentifiersAndImports)
{
    VarDecl plain;
    plain.identifier = Id("x");
    FuncDecl sameName;
    sameName.identifier = Id("x");
    VarDecl raw;
    raw.identifier = Id("x", true);
    RefExpr notDecl;
    // The declarations' kinds do not matter, so a variable and a function both named x match. The
    // raw flag does matter, and a node that is no declaration, or a null pointer, never matches in
    // these checks.
    EXPECT_TRUE(IsSameIdentifier(&plain, &sameName));
    EXPECT_FALSE(IsSameIdentifier(&plain, &raw));
    EXPECT_FALSE(IsSameIdentifier(&plain, &notDecl));
    EXPECT_FALSE(IsSameIdentifier(nullptr, &plain));
    // Raw texts: a raw x reads "`x`", as does a plain name spelt with the back-quotes.
    EXPECT_TRUE(IsSameRawText(Id("x", true), Id("x", true)));
    EXPECT_FALSE(IsSameRawText(Id("x", true), Id("y", true)));
    EXPECT_TRUE(IsSameRawText(Id("x", true), Id("`x`")));
    // Marking a text raw adds back-quotes even if it already has them, so the left side has two
    // pairs and the right side one.
    EXPECT_FALSE(IsSameRawText(Id("`x`", true), Id("`x`")));

    ImportSpec a;
    ImportSpec b;
    // Two fresh specs have equal, empty paths and still do not match, because isDecl is unset.
    // Once it is set on both, the paths must be equal in full, while the identifier plays no part:
    // b is renamed to "other" and still matches.
    EXPECT_FALSE(IsSameImportPath(&a, &b));
    a.content.isDecl = true;
    b.content.isDecl = true;
    EXPECT_TRUE(IsSameImportPath(&a, &b));
    a.content.prefixPaths = {"p", "q"};
    b.content.prefixPaths = {"p", "q"};
    b.identifier = Id("other");
    EXPECT_TRUE(IsSameImportPath(&a, &b));
    b.content.prefixPaths = {"p"};
    EXPECT_FALSE(IsSameImportPath(&a, &b));
    b.content.prefixPaths = {"p", "q"};
    b.content.isDecl = false;
    EXPECT_FALSE(IsSameImportPath(&a, &b));
}

TEST(AstQueriesTest, DiffLookUps)
{
    VarDecl a, b, c, d;
    DeclMap map = {{&a, &b}};
    EXPECT_EQ(FindNewDecl(&a, map).get(), &b);
    EXPECT_EQ(FindNewDecl(&c, map), nullptr);

    std::vector<Ptr<Decl>> members = {&a, &b, &c};
    // Walking back from the end, c is met at once and b after passing c, which was added too. For
    // d, which is not a member, the walk stops at a.
    DeclSet added = {&b, &c};
    EXPECT_TRUE(IsAppendedMember(&c, added, members));
    EXPECT_TRUE(IsAppendedMember(&b, added, members));
    // The walk from the end meets `a` before any member that was not added.
    EXPECT_TRUE(IsAppendedMember(&a, added, members));
    EXPECT_FALSE(IsAppendedMember(&d, added, members));
    // Here the walk meets c first, which was not added, and stops before b: an insertion in the
    // middle is not an append.
    DeclSet addedMiddle = {&b};
    EXPECT_FALSE(IsAppendedMember(&b, addedMiddle, members));
    DeclSet addedFirst = {&a};
    EXPECT_FALSE(IsAppendedMember(&a, addedFirst, members));

    a.hash = 42;
    RefExpr ref;
    EXPECT_EQ(GetBodyHash(&a), 42u);
    // A node that is no declaration has no hash to read and gives 0, as a null pointer does.
    EXPECT_EQ(GetBodyHash(&ref), 0u);
    EXPECT_EQ(GetBodyHash(nullptr), 0u);
}

TEST(AstQueriesTest, InheritedTypes)
{
    Ty root(TypeKind::CLASS, "Object");
    Ty shape(TypeKind::CLASS, "Shape");
    Ty drawable(TypeKind::INTERFACE, "Drawable");
    ClassDecl klass;
    auto addType = [&klass](std::string text, Ty* ty) {
        auto type = MakeOwned<RefType>();
        type->ref = Id(std::move(text));
        type->ty = ty;
        klass.inheritedTypes.push_back(std::move(type));
    };
    addType("Object", &root);
    addType("Shape", &shape);
    addType("Drawable", &drawable);
    addType("Drawable", &drawable);
    addType("Untyped", nullptr);

    // The root class is told by its canonical text.
    bool rootIsRoot = Ty::ToString(&root) == "Class-Object";
    EXPECT_EQ(IsNonRootClassType(klass.inheritedTypes[0]), !rootIsRoot);
    EXPECT_TRUE(IsNonRootClassType(klass.inheritedTypes[1]));
    EXPECT_FALSE(IsNonRootClassType(klass.inheritedTypes[2]));
    // An entry without a semantic type is neither a class nor an interface, and must not throw.
    EXPECT_FALSE(IsNonRootClassType(klass.inheritedTypes[4]));
    EXPECT_TRUE(IsInterfaceType(klass.inheritedTypes[2]));
    EXPECT_FALSE(IsInterfaceType(klass.inheritedTypes[4]));
    OwnedPtr<Type> none;
    EXPECT_FALSE(IsInterfaceType(none));

    InheritedTypePredicate interfaces(IsInterfaceType);
    // Two of the five entries are interfaces. The count keeps the repeated Drawable, giving 2,
    // while the name set holds it once.
    EXPECT_EQ(CountInheritedTypes(&klass, interfaces), 2);
    EXPECT_EQ(CollectInheritedTypeNames(&klass, interfaces), std::unordered_set<std::string>{"Drawable"});
    // The same class gives no names until it has the GLOBAL attribute.
    EXPECT_TRUE(CollectInterfaceNames(&klass).empty());
    klass.EnableAttr(Attribute::GLOBAL);
    EXPECT_EQ(CollectInterfaceNames(&klass), std::unordered_set<std::string>{"Drawable"});
    EXPECT_TRUE(CollectInterfaceNames(nullptr).empty());
}

TEST(AstQueriesTest, TypesAndTags)
{
    Ty alias(TypeKind::INTERFACE, "I");
    TypeAliasDecl decl;
    decl.type = MakeOwned<ThisType>();
    decl.type->ty = &alias;
    EXPECT_EQ(GetAliasedTy(&decl).get(), &alias);
    VarDecl var;
    EXPECT_EQ(GetAliasedTy(&var), nullptr);
    // An alias with no type throws, while a node that is not an alias gives null.
    TypeAliasDecl noType;
    EXPECT_THROW(GetAliasedTy(&noType), Quorvel::NullPointerException);
    EXPECT_TRUE(IsClassLikeTy(&alias));
    EXPECT_FALSE(IsClassLikeTy(nullptr));
    EXPECT_THROW(GetTy(nullptr), Quorvel::NullPointerException);

    // The second bound is excluded, so (0, 3) gives 0, 1 and 2. Equal or reversed bounds give an
    // empty set.
    EXPECT_TRUE(MakeIndexSet(3, 3).empty());
    EXPECT_EQ(MakeIndexSet(0, 3), (std::set<std::uint64_t>{0, 1, 2}));
    EXPECT_TRUE(MakeIndexSet(5, 2).empty());

    VarDecl low, high;
    low.tag = 1;
    high.tag = -1; // the largest as an unsigned number
    // A signed comparison would take -1 as the smaller tag and swap both results. When one
    // argument is null, the other is returned.
    EXPECT_EQ(MinByTag(&low, &high).get(), &low);
    EXPECT_EQ(MaxByTag(&low, &high).get(), &high);
    EXPECT_EQ(MinByTag(nullptr, &high).get(), &high);
    EXPECT_EQ(MaxByTag(&low, nullptr).get(), &low);
    VarDecl same;
    same.tag = 1;
    // On equal tags MinByTag gives its second argument.
    EXPECT_EQ(MinByTag(&low, &same).get(), &same);

    DeclSet set = {&low, &high};
    int calls = 0;
    // The predicate already fails on its first call, as 1 > 5 is false, yet two calls are
    // expected: the helper visits the whole set and does not stop at a mismatch.
    EXPECT_FALSE(AllDeclsMatch(set, [&calls](Ptr<Decl>) { return ++calls > 5; }));
    EXPECT_EQ(calls, 2);
    // An empty set matches, and so does a null declaration, even under a predicate that refuses
    // everything.
    EXPECT_TRUE(AllDeclsMatch({}, [](Ptr<Decl>) { return false; }));
    EXPECT_TRUE(IsNullOrMatches(nullptr, [](Ptr<Decl>) { return false; }));
}

} // namespace
