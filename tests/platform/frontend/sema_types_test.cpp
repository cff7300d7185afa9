// The type manager: cached instantiation, substitution, super types (also of another
// instance's types), implicit attributes and desugaring as the analysis leaves them.
#include <algorithm>

#include <gtest/gtest.h>

#include "quorvel/mangle/base_mangler.h"
#include "address_order.h"
#include "sema_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace Quorvel::AST;
using QvTest::TempDir;
using SemaTest::Loaded;

const char* TEXT = "package t\n"
                   "public interface I<T> {}\npublic interface J<U> <: I<Array<U>> {}\n"
                   "public open class Base<V> <: J<V> {}\npublic class Leaf <: Base<Int64> {}\n"
                   "public struct S<W> {}\nextend<X> S<X> <: J<X> {}\n"
                   "public abstract class A {\n  public func f(): Unit\n  public init() {}\n}\n"
                   "public interface K {\n  func a(): Unit\n  func b(): Unit {}\n  prop p: Int64\n}\n"
                   "public enum E { | One | Two(Int64) }\n"
                   "public class P {\n  P(let x: Int64, private var y: Bool) {}\n}\n";

// Every Fixture loads the text afresh and has its own type manager, which
// AnswersForTypesOfAnotherInstance uses to set two of them side by side.
struct Fixture {
    TempDir dir;
    Loaded loaded;
    Fixture() { EXPECT_TRUE(loaded.Load(dir.Write("t.qvo", TEXT))) << loaded.Errors(); }
    Quorvel::TypeManager& TM() { return *loaded.instance->GetTypeManager(); }
};

// The set is ordered by address, which may differ from run to run, so the texts are sorted before
// they are compared.
std::vector<std::string> Texts(const std::set<Ty*>& tys)
{
    std::vector<std::string> out;
    for (Ty* t : tys) {
        out.push_back(Ty::ToString(t));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TypeManager, InstantiationIsCachedAndChecksItsArguments)
{
    Fixture fx;
    Decl& base = *fx.loaded.Find("Base");
    Ty* i64 = Quorvel::TypeManager::GetPrimitiveTy(TypeKind::INT64);
    // Pointer equality is meant: asking twice for the same declaration and arguments must give the
    // same type object.
    EXPECT_EQ(fx.TM().GetClassTy(base, {i64}), fx.TM().GetClassTy(base, {i64}));
    EXPECT_EQ(Ty::ToString(fx.TM().GetClassTy(base, {i64})), "Class-t:Base<Int64>");
    // Base takes one type argument, so an empty list gives null; so does asking for an interface
    // type of a class declaration. E has no type parameters, which makes the empty list right for
    // it.
    EXPECT_EQ(fx.TM().GetClassTy(base, {}), nullptr);
    EXPECT_EQ(fx.TM().GetInterfaceTy(base, {i64}), nullptr);
    EXPECT_EQ(fx.TM().GetStructTy(*fx.loaded.Find("S"), {i64})->kind, TypeKind::STRUCT);
    EXPECT_EQ(fx.TM().GetEnumTy(*fx.loaded.Find("E"), {})->kind, TypeKind::ENUM);
    EXPECT_EQ(Ty::GetDeclOfTy<Decl>(fx.TM().GetClassTy(base, {i64})), &base);
}

TEST(TypeManager, SuperTypesAreTransitiveWithSubstitutionAndTheRootClass)
{
    Fixture fx;
    Ty* leaf = fx.loaded.Find("Leaf")->ty.get();
    // Leaf itself is not in the result. Base<Int64> sets V to Int64, J<V> becomes J<Int64>, and
    // J's own super type I<Array<U>> becomes I<Array<Int64>>. The root class is added although no
    // declaration names it.
    EXPECT_EQ(Texts(fx.TM().GetAllSuperTys(*leaf)),
              (std::vector<std::string>{"Class-Object", "Class-t:Base<Int64>", "Interface-t:I<Struct-Array<Int64>>",
                                        "Interface-t:J<Int64>"}));
}

TEST(TypeManager, ExtendsAddInterfaces)
{
    Fixture fx;
    Ty* b = Quorvel::TypeManager::GetPrimitiveTy(TypeKind::BOOLEAN);
    Ty* s = fx.TM().GetStructTy(*fx.loaded.Find("S"), {b});
    // The extend's X is matched with Bool, giving J<Bool> and through it I<Array<Bool>>. A struct
    // has no root class among its super types.
    EXPECT_EQ(Texts(fx.TM().GetAllSuperTys(*s)),
              (std::vector<std::string>{"Interface-t:I<Struct-Array<Bool>>", "Interface-t:J<Bool>"}));
    // With false as the last argument the extends are left out, and S declares no interface of its
    // own, so nothing remains.
    EXPECT_TRUE(fx.TM().GetAllSuperTys(*s, {}, false).empty());
}

TEST(TypeManager, AnswersForTypesOfAnotherInstance)
{
    Fixture a;
    Fixture b;
    Ty* leaf = b.loaded.Find("Leaf")->ty.get();
    // Compared as text, since the question is whether a's manager finds the same super types for a
    // type that came from b's package.
    EXPECT_EQ(Texts(a.TM().GetAllSuperTys(*leaf)), Texts(b.TM().GetAllSuperTys(*leaf)));
    EXPECT_TRUE(a.TM().GetAllSuperTys(*Quorvel::TypeManager::GetPrimitiveTy(TypeKind::INT64)).empty());
}

TEST(Attributes, ImplicitOnes)
{
    Fixture fx;
    auto has = [&](const char* name, Attribute a) { return fx.loaded.Find(name)->TestAttr(a); };
    EXPECT_TRUE(has("Leaf", Attribute::GLOBAL));
    // No modifier is written on these members: a missing body makes f and a abstract, while the
    // body of b makes it a default member instead. Interface members are public without saying so.
    EXPECT_TRUE(has("f", Attribute::ABSTRACT));
    EXPECT_TRUE(has("a", Attribute::ABSTRACT));
    EXPECT_TRUE(has("a", Attribute::PUBLIC));
    EXPECT_TRUE(has("b", Attribute::DEFAULT));
    EXPECT_FALSE(has("b", Attribute::ABSTRACT));
    EXPECT_TRUE(has("p", Attribute::ABSTRACT));
    // Both A and the desugared P have a member named init; both are constructors, so the check
    // holds whichever one is found.
    EXPECT_TRUE(has("init", Attribute::CONSTRUCTOR));
    EXPECT_TRUE(has("One", Attribute::ENUM_CONSTRUCTOR));
    EXPECT_TRUE(has("Two", Attribute::ENUM_CONSTRUCTOR));
    // Only the place of declaration counts: f is a member of A, whereas Leaf stands at the top
    // level of the package.
    EXPECT_FALSE(has("f", Attribute::GLOBAL));
}

TEST(Desugaring, PrimaryConstructorIsFollowedByMemberVariablesAndAConstructor)
{
    Fixture fx;
    auto members = fx.loaded.Find("P")->GetMemberDeclPtrs();
    // The single member written in P becomes four: the primary constructor, one variable for each
    // of its two parameters, and an ordinary constructor.
    ASSERT_EQ(members.size(), 4u);
    auto* primary = dynamic_cast<PrimaryCtorDecl*>(members[0].get());
    auto* x = dynamic_cast<VarDecl*>(members[1].get());
    auto* y = dynamic_cast<VarDecl*>(members[2].get());
    auto* init = dynamic_cast<FuncDecl*>(members[3].get());
    ASSERT_TRUE(primary && x && y && init);
    EXPECT_TRUE(primary->TestAttr(Attribute::CONSTRUCTOR));
    // A constructor's type is a function type returning its class; the constructor made from the
    // primary one has the same type.
    EXPECT_EQ(Ty::ToString(primary->ty.get()), "(Int64, Bool) -> Class-t:P");
    // The two do not share a key.
    EXPECT_NE(Quorvel::BaseMangler().Mangle(*primary), Quorvel::BaseMangler().Mangle(*init));
    EXPECT_TRUE(x->isMemberParam);
    // let and var on the parameter decide isVar on the member made from it, and its access
    // modifier carries over as well.
    EXPECT_FALSE(x->isVar);
    EXPECT_TRUE(y->isVar);
    EXPECT_TRUE(y->TestAttr(Attribute::PRIVATE));
    EXPECT_TRUE(init->TestAttr(Attribute::CONSTRUCTOR));
    EXPECT_EQ(init->identifier.Val(), "init");
    ASSERT_EQ(init->funcBody->paramLists[0]->params.size(), 2u);
    // The parameters of the generated constructor keep the member mark, just like the variables x
    // and y.
    EXPECT_TRUE(init->funcBody->paramLists[0]->params[0]->isMemberParam);
    EXPECT_EQ(Ty::ToString(x->ty.get()), "Int64");
    EXPECT_EQ(Ty::ToString(init->ty.get()), "(Int64, Bool) -> Class-t:P");
    EXPECT_EQ(x->outerDecl.get(), fx.loaded.Find("P"));
}

// The analysis makes no nodes of its own: after loading, desugared members still sit at the
// primary constructor's place, between it and the next member.
TEST(Desugaring, LoadedNodesKeepSourceOrderInMemory)
{
    const std::string dir = QV_SEMA_FIXTURES;
    Loaded l;
    l.invocation.globalOptions.importPaths = {dir + "/deps"};
    ASSERT_TRUE(l.Load(dir + "/shapes.qvo")) << l.Errors();
    EXPECT_GT(QvTest::ExpectAddressesInSourceOrder(*l.package), 100u);
    auto members = l.Find("Circle")->GetMemberDeclPtrs();
    auto primary = std::find_if(members.begin(), members.end(),
                                [](const auto& m) { return m->astKind == ASTKind::PRIMARY_CTOR_DECL; });
    ASSERT_NE(primary, members.end());
    ASSERT_LT(primary + 3, members.end());
    // The iterator is used as an array starting at the primary constructor, so these are the
    // members right behind it: first the variables of its parameters, then the constructor made
    // from it.
    EXPECT_EQ(primary[1]->identifier.Val(), "radius");
    EXPECT_EQ(primary[2]->identifier.Val(), "cx");
    EXPECT_TRUE(primary[3]->TestAttr(Attribute::PRIMARY_CONSTRUCTOR));
}

TEST(Types, DeclarationsAllHaveTypes)
{
    Fixture fx;
    int missing = 0;
    for (const auto& file : fx.loaded.package->files) {
        for (const auto& d : file->decls) {
            // Each missing type adds one. Top-level declarations and their direct members are
            // checked, but not the locals inside bodies.
            missing += !d->ty;
            for (const auto& m : d->GetMemberDeclPtrs()) {
                missing += !m->ty;
            }
        }
    }
    EXPECT_EQ(missing, 0);
}

// Aliases standing as type arguments, also declared after their use and through other aliases:
// the argument is what the alias stands for. A declaration's own type and the parameter and
// return types of a function type keep the alias as written.
TEST(Types, TypeArgumentsAreWhatTheirAliasesStandFor)
{
    TempDir dir;
    Loaded l;
    ASSERT_TRUE(l.Load(dir.Write(
        "a.qvo",
        "package a\npublic class Box<T> {}\n"
        "public let early: Box<Later> = Box<Int64>()\npublic let plain: Box<Int64> = Box<Int64>()\n"
        "public let nested: Box<Box<Id>> = Box<Box<Int64>>()\npublic let function: Box<(Id) -> Later> = x\n"
        "public let tuple: (Id, Bool) = x\npublic let option: ?Later = None\npublic let viaAlias: Boxed<Id> = x\n"
        "public let own: Id = 1\npublic let callback: (Id) -> Unit = x\n"
        "public type Later = Id\npublic type Boxed<T> = Box<T>\npublic type Id = Int64\n")))
        << l.Errors();
    auto text = [&l](const char* name) { return Ty::ToString(l.Find(name)->ty.get()); };
    // Two aliases are followed here, both declared after their use: Later stands for Id, and Id
    // for Int64.
    EXPECT_EQ(text("early"), "Class-a:Box<Int64>");
    // The very same type object, not just the same text: the alias is replaced before the
    // instantiation is looked up.
    EXPECT_EQ(l.Find("early")->ty, l.Find("plain")->ty);
    EXPECT_EQ(text("nested"), "Class-a:Box<Class-a:Box<Int64>>");
    // As a type argument the function type is expanded all the way into its parameter and return
    // types; compare callback, where the function type is the declaration's own type and Id stays.
    EXPECT_EQ(text("function"), "Class-a:Box<(Int64) -> Int64>");
    EXPECT_EQ(text("tuple"), "Tuple<Int64, Bool>");
    EXPECT_EQ(text("option"), "Enum-Option<Int64>");
    // The outer alias is kept because it is the declaration's own type; only its argument Id is
    // replaced.
    EXPECT_EQ(text("viaAlias"), "TypeAlias-a:Boxed<Int64>");
    EXPECT_EQ(text("own"), "TypeAlias-a:Id");
    EXPECT_EQ(text("callback"), "(TypeAlias-a:Id) -> Unit");
    // The type of an alias declaration is what is written on its right side, one step on, and not
    // the Int64 at the end of the chain.
    EXPECT_EQ(text("Later"), "TypeAlias-a:Id");
}

// An alias that stands for a type naming itself (the analysis rejects such packages; a type
// manager can still be handed one) is expanded a bounded number of times.
TEST(TypeManager, AliasStandingForItselfEndsAsATypeArgument)
{
    Quorvel::TypeManager manager;
    TypeAliasDecl alias;
    alias.identifier = Quorvel::SrcIdentifier("Self", {}, {}, false);
    alias.type = Quorvel::OwnedPtr<Type>(new RefType());
    TypeAliasTy* self = manager.GetTypeAliasTy(alias, {});
    // Closes the loop: the type the alias stands for is now the alias type itself. The alias type
    // has to exist first, so this cannot be done while the declaration is being filled in.
    alias.type->ty = self;
    // Every expansion step leads back to self, so the result is the same however many steps are
    // allowed; what matters is that the call returns.
    EXPECT_EQ(manager.AsTypeArgument(self), self);
    Ty* tuple = manager.GetTupleTy({self});
    // The alias belongs to no package, so nothing stands before the colon.
    EXPECT_EQ(Ty::ToString(tuple), "Tuple<TypeAlias-:Self>");
}

} // namespace

namespace {

// I0<Int64> leads to I1<(Int64, Int64)>, then to I2 with a pair of such pairs, and so on: after k
// steps the argument holds 2^k Int64 leaves.
TEST(TypeManager, SuperTypesThatGrowWithEveryStepStayBounded)
{
    // Each step doubles the type argument; written out, the deepest super type would have 2^60 nodes.
    std::string text = "package g\n";
    const int n = 60;
    for (int i = 0; i < n; ++i) {
        text += "interface I" + std::to_string(i) + "<T> <: I" + std::to_string(i + 1) + "<(T, T)> {}\n";
    }
    // The end of the chain, which has no super type; without it the last interface of the loop
    // would name an undeclared one.
    text += "interface I" + std::to_string(n) + "<T> {}\n";
    TempDir dir;
    Loaded l;
    ASSERT_TRUE(l.Load(dir.Write("g.qvo", text))) << l.Errors();
    Ty* i64 = Quorvel::TypeManager::GetPrimitiveTy(TypeKind::INT64);
    Ty* start = l.instance->GetTypeManager()->GetInterfaceTy(*l.Find("I0"), {i64});
    auto supers = l.instance->GetTypeManager()->GetAllSuperTys(*start);
    // Followed to the end, the chain would give 60 super types, I1 to I60. Fewer than n shows that
    // the search was cut off, and more than 5 that it still went several steps before that.
    EXPECT_GT(supers.size(), 5u);
    EXPECT_LT(supers.size(), static_cast<std::size_t>(n));
}

} // namespace
