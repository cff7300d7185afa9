// The Dsl's comparisons on hand-made types and declarations: null types, alias chains, function
// and C function types, signatures, super types, layouts, initial values and inherited members.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/ty_composite.h"
#include "quorvel/ast/ty_nominal.h"
#include "quorvel/basic/null_pointer_exception.h"
#include "quorvel/sema/type_manager.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/dsl/dsl.h"

namespace {

using Quorvel::Ptr;
using Quorvel::TypeManager;
using namespace Quorvel::AST;
using QvCompatTest::Call;
using QvCompatTest::Literal;
using QvCompatTest::Named;
using QvCompatTest::Ref;
using QvCompatTest::TypeNode;
using QvCompatTest::World;

// Asked of the class and not of a world's manager, so the result can stand on the old and the new
// side alike.
Ty* Prim(TypeKind kind)
{
    return TypeManager::GetPrimitiveTy(kind);
}

// The two worlds keep separate type managers, as the two versions of a library would. The Dsl
// holds the addresses of both managers, so it must stay declared after the worlds: members are
// built in order of declaration and destroyed in reverse.
struct DslTest : ::testing::Test {
    World oldSide;
    World newSide;
    Dsl dsl{&oldSide.manager, &newSide.manager, true, true};
};

TEST_F(DslTest, NullTypes)
{
    // A missing type has empty text, so callers can ask for the text without a null check.
    EXPECT_EQ(GetTypeString(&oldSide.manager, nullptr), "");
    EXPECT_TRUE(dsl.IsSameType(nullptr, nullptr));
    EXPECT_FALSE(dsl.IsSameType(nullptr, Prim(TypeKind::INT64)));
    EXPECT_FALSE(dsl.IsSameType(Prim(TypeKind::INT64), nullptr));
    EXPECT_FALSE(dsl.IsSuperTypeOf(nullptr, Prim(TypeKind::INT64)));
    EXPECT_FALSE(dsl.IsSuperTypeOf(Prim(TypeKind::INT64), nullptr));
    // Two nulls are the same type but not "same or super", so a null type never passes this looser
    // check, even against another null.
    EXPECT_FALSE(dsl.IsSameOrSuperType(nullptr, nullptr));
}

TEST_F(DslTest, TypesWithGenericsAlwaysCountAsTheSame)
{
    // The inner braces give each function one empty parameter list. The functions serve as owners
    // for the generic parameters.
    auto& f = oldSide.Func("f", {{}});
    auto& g = newSide.Func("g", {{}});
    // T and U differ in name and owner and still match: with generics on both sides the text is
    // not held against them.
    EXPECT_TRUE(dsl.IsSameType(oldSide.GenericParam(f, "T"), newSide.GenericParam(g, "U")));
    // Only one side generic: compared by text.
    EXPECT_FALSE(dsl.IsSameType(oldSide.GenericParam(f, "V"), Prim(TypeKind::INT64)));
}

TEST_F(DslTest, AliasChainsCompareByWhatTheyStandFor)
{
    // type Inner = Int64; type Outer = Inner
    TypeAliasTy* inner = oldSide.AliasTy(oldSide.Alias("Inner", Prim(TypeKind::INT64)));
    // Two steps lead to the primitive type, Outer to Inner to Int64. Following only one alias
    // would give the text of Inner and fail the checks below.
    TypeAliasTy* outer = oldSide.AliasTy(oldSide.Alias("Outer", inner));
    EXPECT_EQ(GetTypeString(&oldSide.manager, outer), "Int64");
    EXPECT_TRUE(dsl.IsSameType(outer, Prim(TypeKind::INT64)));
    EXPECT_FALSE(dsl.IsSameType(outer, Prim(TypeKind::FLOAT64)));
    // An alias whose declaration lost its aliased type stays as it is written.
    auto& broken = newSide.Alias("Broken", nullptr);
    // With no aliased type there is nothing to follow, so the expected text is the alias type's
    // own.
    TypeAliasTy* brokenTy = newSide.AliasTy(broken);
    EXPECT_EQ(GetTypeString(&newSide.manager, brokenTy), Ty::ToString(brokenTy));
}

TEST_F(DslTest, CyclicAliasEndsWithItsText)
{
    auto& self = oldSide.Alias("Self", nullptr);
    TypeAliasTy* selfTy = oldSide.AliasTy(self);
    // The loop can only be closed afterwards, since the alias type needs its declaration to exist
    // first. Resolving Self gives Self again, so the walk has to notice the repetition; otherwise
    // this test would never finish normally.
    self.type->ty = selfTy;
    EXPECT_EQ(GetTypeString(&oldSide.manager, selfTy), Ty::ToString(selfTy));
}

TEST_F(DslTest, AliasArgumentsSubstituteIntoAGenericClass)
{
    // class Box<T>; type Boxed<U> = Box<U>: Boxed<Int64> stands for Box<Int64>.
    struct Side {
        ClassDecl* box;
        TypeAliasDecl* boxed;
    };
    // Run once for each world, so both sides get equal declarations that are still different
    // objects. The alias starts with a null type because its parameter U needs the alias
    // declaration as owner; only then can Box<U> be built and put in.
    auto declare = [](World& world) {
        auto& box = world.TypeDecl<ClassDecl>("Box");
        box.ty = world.manager.GetClassTy(box, {world.GenericParam(box, "T")});
        auto& boxed = world.Alias("Boxed", nullptr);
        boxed.type->ty = world.manager.GetClassTy(box, {world.GenericParam(boxed, "U")});
        return Side{&box, &boxed};
    };
    Side oldDecls = declare(oldSide);
    Side newDecls = declare(newSide);
    Ty* i64 = Prim(TypeKind::INT64);
    Ty* boxedInt = oldSide.manager.GetTypeAliasTy(*oldDecls.boxed, {i64});
    // The argument Int64 takes the place of U inside Box<U>, which gives Box<Int64>. The expected
    // text is taken from a directly built Box<Int64>, so the test does not depend on how class
    // types are spelled.
    EXPECT_EQ(GetTypeString(&oldSide.manager, boxedInt),
              Ty::ToString(oldSide.manager.GetClassTy(*oldDecls.box, {i64})));
    EXPECT_TRUE(dsl.IsSameType(boxedInt, newSide.manager.GetClassTy(*newDecls.box, {i64})));
    // Same class but another argument: Box<Int64> against Box<Float64> shows that the substituted
    // argument takes part in the comparison.
    EXPECT_FALSE(dsl.IsSameType(boxedInt, newSide.manager.GetClassTy(*newDecls.box, {Prim(TypeKind::FLOAT64)})));
    // The alias applied to its own parameter stays generic: written as it stands.
    Ty* open = oldSide.manager.GetDeclaredTy(*oldDecls.boxed);
    // Here U is not replaced by a concrete type, so the expected text is that of the aliased
    // Box<U>.
    EXPECT_EQ(GetTypeString(&oldSide.manager, open), Ty::ToString(oldDecls.boxed->type->ty));
}

TEST_F(DslTest, FunctionTypesAreTakenApart)
{
    TypeAliasTy* oldAlias = oldSide.AliasTy(oldSide.Alias("Id", Prim(TypeKind::INT64)));
    // The alias stands both as a parameter and as the return type. Each part has to be resolved by
    // itself, as the function type is not an alias.
    Ty* oldFunc = oldSide.manager.GetFunctionTy({oldAlias, Prim(TypeKind::BOOLEAN)}, oldAlias);
    EXPECT_EQ(GetTypeString(&oldSide.manager, oldFunc), "(Int64, Bool) -> Int64");
    Ty* newFunc = newSide.manager.GetFunctionTy({Prim(TypeKind::INT64), Prim(TypeKind::BOOLEAN)},
                                                Prim(TypeKind::INT64));
    // The new side spells Int64 directly, so the two agree only once Id is resolved in both
    // places.
    EXPECT_TRUE(dsl.IsSameType(oldFunc, newFunc));
    // Without parameters.
    Ty* noParams = oldSide.manager.GetFunctionTy({}, oldAlias);
    EXPECT_EQ(GetTypeString(&oldSide.manager, noParams), "() -> Int64");
}

TEST_F(DslTest, CFunctionTypesAreWrapped)
{
    TypeAliasTy* oldAlias = oldSide.AliasTy(oldSide.Alias("Id", Prim(TypeKind::INT32)));
    // The last argument makes this a C function type. The wrapper goes around the whole arrow
    // type, and the alias inside it is still resolved to Int32.
    Ty* cFunc = oldSide.manager.GetFunctionTy({oldAlias}, Prim(TypeKind::UNIT), true);
    EXPECT_EQ(GetTypeString(&oldSide.manager, cFunc), "CFunc<(Int32) -> Unit>");
    Ty* plain = newSide.manager.GetFunctionTy({Prim(TypeKind::INT32)}, Prim(TypeKind::UNIT), false);
    Ty* alsoC = newSide.manager.GetFunctionTy({Prim(TypeKind::INT32)}, Prim(TypeKind::UNIT), true);
    // Parameters and return type agree here; the C flag alone makes the types differ.
    EXPECT_FALSE(dsl.IsSameType(cFunc, plain));
    EXPECT_TRUE(dsl.IsSameType(cFunc, alsoC));
}

TEST_F(DslTest, SignatureIsNameAndFirstParameterList)
{
    Ty* i64 = Prim(TypeKind::INT64);
    Ty* f64 = Prim(TypeKind::FLOAT64);
    // Two parameter lists, so that the cases can change the second one without touching the first.
    auto& base = oldSide.Func("f", {{i64, f64}, {i64}});
    struct Case {
        const char* what;
        FuncDecl* other;
        bool same;
    };
    // Each row changes one thing against f(Int64, Float64)(Int64). Changes to the second list, or
    // its absence, leave the signature the same; a change to the name, or to the types or count of
    // the first list, does not. A body with no list at all gives a plain false.
    for (const Case& c : {
             Case{"same", &newSide.Func("f", {{i64, f64}, {i64}}), true},
             Case{"second list differs", &newSide.Func("f", {{i64, f64}, {f64, f64}}), true},
             Case{"no second list", &newSide.Func("f", {{i64, f64}}), true},
             Case{"other name", &newSide.Func("g", {{i64, f64}, {i64}}), false},
             Case{"parameter type", &newSide.Func("f", {{i64, i64}, {i64}}), false},
             Case{"parameter count", &newSide.Func("f", {{i64}}), false},
             Case{"no parameter list", &newSide.Func("f", {}), false},
         }) {
        EXPECT_EQ(dsl.IsSameSignature(&base, c.other), c.same) << c.what;
    }
    // One empty list on each side counts as a match, unlike having no list, which failed against
    // base above.
    EXPECT_TRUE(dsl.IsSameSignature(&oldSide.Func("e", {{}}), &newSide.Func("e", {{}})));
    EXPECT_FALSE(dsl.IsSameSignature(nullptr, &base));
    // A variable called f shares the name but is no function, so the name alone is not enough.
    EXPECT_FALSE(dsl.IsSameSignature(&base, &newSide.Var("f", i64)));
    EXPECT_TRUE(dsl.IsSameFuncSignature(&base, &newSide.Func("f", {{i64, f64}})));
    EXPECT_FALSE(dsl.IsSameFuncSignature(&base, nullptr));
    auto& bodiless = newSide.Func("f", {});
    // A function without parameter lists compares as different, but one without a body throws.
    // Callers must therefore pass functions that have a body.
    bodiless.funcBody.reset();
    EXPECT_THROW(dsl.IsSameSignature(&base, &bodiless), Quorvel::NullPointerException);
}

TEST_F(DslTest, SuperTypes)
{
    auto& shape = oldSide.Class("Shape", {});
    auto& circle = oldSide.Class("Circle", {});
    World::Inherit(circle, shape);
    // Mind the argument order: IsSuperTypeOf takes the super type first, while IsSameOrSuperType
    // below takes it second. Swapping the arguments of either turns the answer around for related
    // types.
    EXPECT_TRUE(dsl.IsSuperTypeOf(shape.ty, circle.ty));
    EXPECT_FALSE(dsl.IsSuperTypeOf(circle.ty, shape.ty));
    // The relation is strict, so a type is not its own super type; IsSameOrSuperType is the one
    // that adds equality.
    EXPECT_FALSE(dsl.IsSuperTypeOf(shape.ty, shape.ty));
    EXPECT_TRUE(dsl.IsSameOrSuperType(circle.ty, shape.ty));
    EXPECT_TRUE(dsl.IsSameOrSuperType(shape.ty, shape.ty));
    EXPECT_FALSE(dsl.IsSameOrSuperType(shape.ty, circle.ty));
}

TEST_F(DslTest, InitialValues)
{
    Ty* i64 = Prim(TypeKind::INT64);
    struct Case {
        const char* what;
        Expr* oldInit;
        Expr* newInit;
        bool same;
    };
    // Values are compared only when both sides have the same kind of expression: literals by their
    // value, references by name, calls by callee. A change of kind, or an initializer on one side
    // only, passes. So "1" to "2" fails, while "1" to a reference to one passes.
    for (const Case& c : {
             Case{"literal kept", Literal("1"), Literal("1"), true},
             Case{"literal changed", Literal("1"), Literal("2"), false},
             Case{"literal replaced by a reference", Literal("1"), Ref("one"), true},
             Case{"initializer dropped", Literal("1"), nullptr, true},
             Case{"initializer added", nullptr, Literal("1"), true},
             Case{"reference changed", Ref("a"), Ref("b"), false},
             Case{"reference kept", Ref("a"), Ref("a"), true},
             Case{"callee changed", Call("make"), Call("build"), false},
             Case{"callee kept", Call("make"), Call("make"), true},
             Case{"call replaced by a literal", Call("make"), Literal("1"), true},
         }) {
        auto& x = oldSide.Var("v", i64, c.oldInit);
        auto& y = newSide.Var("v", i64, c.newInit);
        EXPECT_EQ(dsl.IsSameInitValue(x, y), c.same) << c.what;
    }
    // The type step: another type fails; a super or sub type passes.
    EXPECT_FALSE(dsl.IsSameInitValue(oldSide.Var("v", i64), newSide.Var("v", Prim(TypeKind::FLOAT64))));
    // Two missing types fail here, although IsSameType accepts a pair of nulls.
    EXPECT_FALSE(dsl.IsSameInitValue(oldSide.Var("v", nullptr), newSide.Var("v", nullptr)));
    auto& shape = oldSide.Class("Shape", {});
    auto& circle = oldSide.Class("Circle", {});
    World::Inherit(circle, shape);
    // Circle to Shape and Shape to Circle both pass, so the type step needs the two types to be
    // related but not in a fixed direction.
    EXPECT_TRUE(dsl.IsSameInitValue(oldSide.Var("v", circle.ty), newSide.Var("v", shape.ty)));
    EXPECT_TRUE(dsl.IsSameInitValue(oldSide.Var("v", shape.ty), newSide.Var("v", circle.ty)));
}

TEST_F(DslTest, MemberLayout)
{
    Ty* i64 = Prim(TypeKind::INT64);
    Ty* f64 = Prim(TypeKind::FLOAT64);
    // Makes a fresh variable m on each call, with the mangled name set by hand, so that name and
    // type can be varied independently. The flag passed last to IsSameMember tells whether the
    // members belong to a class.
    auto member = [](World& side, Ty* ty, std::vector<Attribute> attrs, const std::string& mangled) {
        auto& var = side.Var("m", ty, nullptr, attrs);
        var.mangledName = mangled;
        return &var;
    };
    // Public members: the mangled names decide, whatever the types.
    EXPECT_TRUE(dsl.IsSameMember(member(oldSide, i64, {Attribute::PUBLIC}, "$a"),
                                 member(newSide, f64, {Attribute::PUBLIC}, "$a"), false));
    // The types agree and the result is still false, because $a and $b differ.
    EXPECT_FALSE(dsl.IsSameMember(member(oldSide, i64, {Attribute::PUBLIC}, "$a"),
                                  member(newSide, i64, {Attribute::PUBLIC}, "$b"), false));
    // Protected ones only in a class.
    EXPECT_TRUE(dsl.IsSameMember(member(oldSide, i64, {Attribute::PROTECTED}, "$a"),
                                 member(newSide, f64, {Attribute::PROTECTED}, "$a"), true));
    // The same pair as above, but outside a class: the equal mangled names no longer count, and
    // Int64 against Float64 decides.
    EXPECT_FALSE(dsl.IsSameMember(member(oldSide, i64, {Attribute::PROTECTED}, "$a"),
                                  member(newSide, f64, {Attribute::PROTECTED}, "$a"), false));
    // Only one side public: compared by type.
    EXPECT_TRUE(
        dsl.IsSameMember(member(oldSide, i64, {Attribute::PUBLIC}, "$a"), member(newSide, i64, {}, "$b"), false));
    // Equal mangled names do not help when one side is not public; the differing types make it
    // fail.
    EXPECT_FALSE(
        dsl.IsSameMember(member(oldSide, i64, {Attribute::PUBLIC}, "$a"), member(newSide, f64, {}, "$a"), false));
    // Attribute 5 on both variables: the initial value counts too.
    auto& x = oldSide.Var("k", i64, Literal("1"));
    auto& y = newSide.Var("k", i64, Literal("2"));
    // Without the attribute the differing literals 1 and 2 are ignored, since the types agree.
    EXPECT_TRUE(dsl.IsSameMember(&x, &y, false));
    x.attributes.SetAttr(5u);
    y.attributes.SetAttr(5u);
    EXPECT_FALSE(dsl.IsSameMember(&x, &y, false));

    auto& oldStruct = oldSide.TypeDecl<StructDecl>("S");
    auto& newStruct = newSide.TypeDecl<StructDecl>("S");
    // Two empty bodies have the same layout. The steps below then add one variable at a time, so
    // the member counts go 1 to 0, which fails, and then 1 to 1, which passes.
    EXPECT_TRUE(dsl.IsSameMemberLayout(oldStruct, newStruct));
    oldStruct.body->decls.emplace_back(Named(new VarDecl(), "a"));
    EXPECT_FALSE(dsl.IsSameMemberLayout(oldStruct, newStruct));
    newStruct.body->decls.emplace_back(Named(new VarDecl(), "a"));
    EXPECT_TRUE(dsl.IsSameMemberLayout(oldStruct, newStruct));
    // Neither variable was given a type so far, which matched. Setting it on one side only leaves
    // Int64 against no type, and the layouts differ.
    oldStruct.body->decls.back()->ty = i64;
    EXPECT_FALSE(dsl.IsSameMemberLayout(oldStruct, newStruct));
}

TEST_F(DslTest, ConstOrFrozenConstructor)
{
    // Being a constructor is not enough by itself; it also has to be const or frozen.
    auto& plain = oldSide.Class("C", {oldSide.MemberFunc("init", {}, {Attribute::CONSTRUCTOR})});
    EXPECT_FALSE(dsl.HasConstOrFrozenInit(plain));
    FuncDecl* constInit = oldSide.MemberFunc("init", {}, {Attribute::CONSTRUCTOR});
    constInit->isConst = true;
    EXPECT_TRUE(dsl.HasConstOrFrozenInit(oldSide.Class("D", {constInit})));
    FuncDecl* frozenInit = oldSide.MemberFunc("init", {}, {Attribute::CONSTRUCTOR});
    // The annotation is sufficient alone: isConst is not set on this constructor.
    auto* frozen = new Annotation();
    frozen->kind = AnnotationKind::FROZEN;
    frozenInit->annotations.emplace_back(frozen);
    EXPECT_TRUE(dsl.HasConstOrFrozenInit(oldSide.Class("E", {frozenInit})));
    // A const function that is no constructor does not count.
    FuncDecl* constFunc = oldSide.MemberFunc("f", {});
    constFunc->isConst = true;
    EXPECT_FALSE(dsl.HasConstOrFrozenInit(oldSide.Class("F", {constFunc})));
}

TEST_F(DslTest, MangledNameIsComputedOnce)
{
    auto& func = oldSide.Func("f", {{}});
    // A name that is already present is returned as it is, without being checked against the
    // declaration.
    func.mangledName = "$stored";
    EXPECT_EQ(dsl.GetMangledName(func), "$stored");
    // An empty name is what triggers the computation. The result is then written back into the
    // declaration, which the comparison with func.mangledName confirms.
    func.mangledName.clear();
    const std::string first = dsl.GetMangledName(func);
    EXPECT_FALSE(first.empty());
    // rfind with position 0 can only match at the start, so this tests for a leading dollar sign.
    EXPECT_EQ(first.rfind("$", 0), 0u);
    EXPECT_EQ(func.mangledName, first);
    // A later change to the stored name wins over the computed one, so code that alters a
    // declaration has to clear the field to get a new name.
    func.mangledName = "$kept";
    EXPECT_EQ(dsl.GetMangledName(func), "$kept");
}

TEST_F(DslTest, UnimplementedMembers)
{
    Ty* i64 = Prim(TypeKind::INT64);
    // interface A { func f(); func f() {} }: the abstract member comes first.
    auto& abstractFirst = newSide.Interface(
        "A", {newSide.MemberFunc("f", {i64}, {Attribute::ABSTRACT}), newSide.MemberFunc("f", {i64})});
    // Collects the implemented functions met during a walk, and the caller owns it. It has to be
    // cleared between unrelated calls, or functions from an earlier type would cover abstract
    // members of the next.
    std::vector<Ptr<Decl>> implemented;
    auto node = TypeNode(abstractFirst.ty, "A");
    // Members are taken in order of declaration: when the abstract f is reached nothing is
    // recorded yet, so the implementation after it comes too late to cover it.
    EXPECT_TRUE(dsl.HasUnimplementedMember(node, implemented));
    // interface B <: Base { func f() {} } covers Base's abstract f.
    auto& base = newSide.Interface("Base", {newSide.MemberFunc("f", {i64}, {Attribute::ABSTRACT})});
    auto& covering = newSide.Interface("B", {newSide.MemberFunc("f", {i64})});
    World::Inherit(covering, base);
    implemented.clear();
    // B's own f is recorded before Base is visited, so the abstract f found there counts as
    // implemented. The list ends with one entry because the abstract function is not added.
    EXPECT_FALSE(dsl.HasUnimplementedMember(TypeNode(covering.ty, "B"), implemented));
    EXPECT_EQ(implemented.size(), 1u);
    implemented.clear();
    // Base alone, with an emptied list, has nothing to cover its f. Had B's f been left in the
    // list, the answer would be false.
    EXPECT_TRUE(dsl.HasUnimplementedMember(TypeNode(base.ty, "Base"), implemented));
    EXPECT_FALSE(dsl.HasUnimplementedMember(nullptr, implemented));

    // An abstract class adding Base gets an unimplemented member; a non-abstract one is not asked.
    auto& oldAbstract = oldSide.Class("K", {}, {Attribute::ABSTRACT});
    auto& newAbstract = newSide.Class("K", {}, {Attribute::ABSTRACT});
    World::Inherit(newAbstract, base);
    // Base is inherited on the new side only, and its abstract f has no implementation in K.
    EXPECT_TRUE(dsl.HasUnimplementedInheritedMember(&oldAbstract, &newAbstract));
    auto& oldPlain = oldSide.Class("L", {});
    // Only the old declaration changes from the check above, so its not being abstract is what
    // turns the answer to false.
    EXPECT_FALSE(dsl.HasUnimplementedInheritedMember(&oldPlain, &newAbstract));
    // Already inherited under the same text.
    oldAbstract.inheritedTypes.push_back(TypeNode(nullptr, "Base"));
    EXPECT_FALSE(dsl.HasUnimplementedInheritedMember(&oldAbstract, &newAbstract));
    EXPECT_FALSE(dsl.HasUnimplementedInheritedMember(nullptr, &newAbstract));
    // An interface may add one too.
    auto& oldIface = oldSide.Interface("J", {});
    auto& newIface = newSide.Interface("J", {});
    World::Inherit(newIface, base);
    EXPECT_TRUE(dsl.HasUnimplementedInheritedMember(&oldIface, &newIface));
}

TEST_F(DslTest, InheritedMembers)
{
    Ty* i64 = Prim(TypeKind::INT64);
    // interface Base { func f(Int64) {}; func g(Int64); func h(Int64) {} }
    auto& base = oldSide.Interface("Base",
                                   {oldSide.MemberFunc("f", {i64}),
                                    oldSide.MemberFunc("g", {i64}, {Attribute::ABSTRACT}),
                                    oldSide.MemberFunc("h", {i64})});
    // class Mid <: Base { func h(Int64) abstract } hides Base's h.
    auto& mid = oldSide.Class("Mid", {oldSide.MemberFunc("h", {i64}, {Attribute::ABSTRACT})});
    World::Inherit(mid, base);
    // Sub has no members of its own, so whatever is found comes from the chain Sub, Mid, Base.
    auto& sub = oldSide.Class("Sub", {});
    World::Inherit(sub, mid);

    FuncDecl* f = oldSide.MemberFunc("f", {i64});
    FuncDecl* g = oldSide.MemberFunc("g", {i64});
    FuncDecl* h = oldSide.MemberFunc("h", {i64});
    FuncDecl* otherF = oldSide.MemberFunc("f", {Prim(TypeKind::FLOAT64)});
    // The four functions are put into no class body, so this vector owns them and frees them at
    // the end of the test.
    std::vector<std::unique_ptr<Decl>> keep;
    for (Decl* member :
         {static_cast<Decl*>(f), static_cast<Decl*>(g), static_cast<Decl*>(h), static_cast<Decl*>(otherF)}) {
        keep.emplace_back(member);
    }

    // This lookup wants an implemented member with the same signature and passes over abstract
    // ones. So f is found in Base, g is not, and for h the walk goes past Mid to Base.
    EXPECT_TRUE(dsl.IsOverridingMember(&sub, f));
    EXPECT_FALSE(dsl.IsOverridingMember(&sub, g)) << "abstract members are not inherited implementations";
    EXPECT_TRUE(dsl.IsOverridingMember(&sub, h)) << "Base's h is reached behind Mid's abstract one";
    // The name f matches but Float64 against Int64 does not, so the lookup goes by signature.
    EXPECT_FALSE(dsl.IsOverridingMember(&sub, otherF));
    EXPECT_FALSE(dsl.IsOverridingMember(&sub, nullptr));
    EXPECT_FALSE(dsl.IsOverridingMember(nullptr, f));

    // This lookup takes the nearest member with the signature and asks whether it is abstract. For
    // f that is Base's implemented one, hence false.
    EXPECT_FALSE(dsl.OverridesAbstractMember(&sub, f));
    EXPECT_TRUE(dsl.OverridesAbstractMember(&sub, g));
    EXPECT_TRUE(dsl.OverridesAbstractMember(&sub, h)) << "the walk stops at Mid's abstract h";
    EXPECT_FALSE(dsl.OverridesAbstractMember(&sub, nullptr));

    // The root class is never looked into.
    Package core;
    // The root class is set up with its package as well as its name, reached from the class
    // through its file.
    core.fullPackageName = "std.core";
    File coreFile;
    coreFile.curPackage = &core;
    auto& object = oldSide.TypeDecl<ClassDecl>("Object");
    // This f has the signature and an implementation, so an ordinary super class holding it would
    // make IsOverridingMember return true.
    object.body->decls.emplace_back(oldSide.MemberFunc("f", {i64}));
    object.curFile = &coreFile;
    object.ty = oldSide.manager.GetClassTy(object, {});
    // Guards the setup: if the class had another type text, the checks below would no longer be
    // about the root class, so the test stops here.
    ASSERT_EQ(Ty::ToString(object.ty), "Class-Object");
    auto& rooted = oldSide.Class("Rooted", {});
    World::Inherit(rooted, object);
    EXPECT_FALSE(dsl.IsOverridingMember(&rooted, f));
    EXPECT_FALSE(dsl.OverridesAbstractMember(&rooted, f));
}

} // namespace
