// The generic rules over loaded pairs (which declarations are compared, the seven checks of a
// comparer, the modes) and the two comparisons of generic parts over hand-made nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/dsl/generic_compare.h"
#include "tools/qvcompat/rules/generic_rules.h"

namespace {

using namespace Quorvel::AST;
using QvCompatTest::Entry;
using QvCompatTest::ExpectRuleCases;
using QvCompatTest::Mode;

// A package holding the type hierarchy the bounds name (B <: A; C unrelated) and `text`.
std::string Package(const std::string& text)
{
    // The three interfaces stand in both versions of each case, so they cause no difference
    // themselves. B <: A is the only relation between them: going from B to A widens a bound,
    // while A to B or B to C does not. The prelude ends with a newline, so a text that opens with
    // a "#file" line starts on a line of its own.
    return "public package p\npublic interface A {}\npublic interface B <: A {}\npublic interface C {}\n" + text;
}

// An entry of the function rules for a top-level function or member `name`.
Entry Func(RuleId rule, const std::string& name)
{
    // Builds the expected report from one name for both sides, which fits as long as the case does
    // not rename the declaration. The tests below use it for types too, and for extends, where the
    // name is the extended type, such as "Array<T>".
    return {rule, {"old:" + name, "new:" + name}};
}

// Each case gives a label, the old and the new package, the modes of the run and the expected
// reports; an empty list means that nothing may be reported. Parameters are judged by number and
// by order, not by spelling: T renamed to X is silent, while T, U turned into U, T is a change
// although the value parameter does not use them.
TEST(GenericRulesTest, TopLevelFunctions)
{
    // A single changed bound is judged by the type relation: B to A goes to a super type and gives
    // the plain change, B to C and A to B give the NotParentType rule. With several bounds the
    // sets are compared: A & B to A & C gives the plain change although C is unrelated, and B & A
    // equals A & B. Going from A to A & C counts as an added constraint, although there is one
    // where clause on each side.
    ExpectRuleCases(CheckGlobalFuncGenerics,
                    {
                        {"parameter added",
                         Package("public func f<T>(x: T): Unit {}\n"),
                         Package("public func f<T, U>(x: T): Unit {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericParamAdded, "f")}},
                        {"parameter deleted",
                         Package("public func f<T, U>(x: T): Unit {}\n"),
                         Package("public func f<T>(x: T): Unit {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericParamDeleted, "f")}},
                        {"parameters reordered",
                         Package("public func f<T, U>(x: Int64): Unit {}\n"),
                         Package("public func f<U, T>(x: Int64): Unit {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericParamChanged, "f")}},
                        {"parameter renamed",
                         Package("public func f<T>(x: T): Unit {}\n"),
                         Package("public func f<X>(x: X): Unit {}\n"),
                         Mode::BOTH,
                         {}},
                        {"made generic, without constraints",
                         Package("public func f(x: Int64): Unit {}\n"),
                         Package("public func f<T>(x: Int64): Unit {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericParamAdded, "f")}},
                        // The parameter's type changed with the generics: the key changed, so the pair is matched
                        // by name among the deleted and added functions.
                        {"generic parameter type, matched by name",
                         Package("public func f(x: Int64): Unit {}\n"),
                         Package("public func f<T>(x: T): Unit {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericParamAdded, "f")}},
                        {"one more bound, same number of constraints",
                         Package("public func f<T>(x: T): Unit where T <: A {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: A & C {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintAdded, "f")}},
                        {"constraint deleted",
                         Package("public func f<T, U>(x: T): Unit where T <: A, U <: C {}\n"),
                         Package("public func f<T, U>(x: T): Unit where T <: A {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintDeleted, "f")}},
                        {"bound changed to a super type",
                         Package("public func f<T>(x: T): Unit where T <: B {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: A {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChanged, "f")}},
                        {"bound changed to an unrelated type",
                         Package("public func f<T>(x: T): Unit where T <: B {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: C {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChangedNotParentType, "f")}},
                        {"bound changed to a sub type",
                         Package("public func f<T>(x: T): Unit where T <: A {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: B {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChangedNotParentType, "f")}},
                        {"one of several bounds changed",
                         Package("public func f<T>(x: T): Unit where T <: A & B {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: A & C {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChanged, "f")}},
                        {"several bounds reordered",
                         Package("public func f<T>(x: T): Unit where T <: A & B {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: B & A {}\n"),
                         Mode::BOTH,
                         {}},
                        {"constraints on other parameters are not compared",
                         Package("public func f<T, U>(x: T): Unit where T <: A, U <: C {}\n"),
                         Package("public func f<T, U>(x: T): Unit where U <: C, T <: A {}\n"),
                         Mode::BOTH,
                         {}},
                        {"invisible function",
                         Package("func f<T>(x: T): Unit {}\n"),
                         Package("func f<T, U>(x: T): Unit {}\n"),
                         Mode::BOTH,
                         {}},
                    });
}

// Bounds that are not plain names compare by their texts; a plain name and another kind of
// bound differ.
TEST(GenericRulesTest, BoundsOfOtherKindsCompareByTheirTexts)
{
    // How a bound is written counts, not only the type it names. B and p.B are the same interface,
    // yet replacing one by the other is reported, and as no super type. The relation is still
    // found between two qualified names: p.B to p.A gives the plain change. In a set, A & B
    // against A & p.B differs in one member and gives the plain change, as for other sets of
    // bounds.
    ExpectRuleCases(CheckGlobalFuncGenerics,
                    {
                        {"qualified bound changed",
                         Package("public func f<T>(x: T): Unit where T <: p.B {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: p.A {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChanged, "f")}},
                        {"qualified bound kept",
                         Package("public func f<T>(x: T): Unit where T <: p.B {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: p.B {}\n"),
                         Mode::BOTH,
                         {}},
                        {"function-type bound changed",
                         Package("public func f<T>(x: T): Unit where T <: (Int64) -> Unit {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: (Int64) -> Bool {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChangedNotParentType, "f")}},
                        {"option bound kept",
                         Package("public func f<T>(x: T): Unit where T <: ?A {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: ?A {}\n"),
                         Mode::BOTH,
                         {}},
                        {"a name and a qualified name of one type differ",
                         Package("public func f<T>(x: T): Unit where T <: B {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: p.B {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChangedNotParentType, "f")}},
                        {"sets of a name and a qualified name",
                         Package("public func f<T>(x: T): Unit where T <: A & B {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: A & p.B {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChanged, "f")}},
                    });
}

// A type parameter may carry several constraints; one the new version repeats is unchanged.
TEST(GenericRulesTest, SeveralConstraintsOnOneParameter)
{
    // A constraint is matched against all the new ones on its parameter, so their order does not
    // matter. In the last case "T <: C" finds its equal and drops out, which leaves B against A, a
    // super type, and one report. If old and new were paired blindly, B would also meet the
    // unrelated C and raise the NotParentType rule, which the exact list of expected entries would
    // reject.
    ExpectRuleCases(CheckGlobalFuncGenerics,
                    {
                        {"unchanged",
                         Package("public func f<T>(x: T): Unit where T <: A, T <: C {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: A, T <: C {}\n"),
                         Mode::BOTH,
                         {}},
                        {"written in another order",
                         Package("public func f<T>(x: T): Unit where T <: A, T <: C {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: C, T <: A {}\n"),
                         Mode::BOTH,
                         {}},
                        {"one of them changed",
                         Package("public func f<T>(x: T): Unit where T <: B, T <: C {}\n"),
                         Package("public func f<T>(x: T): Unit where T <: A, T <: C {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::FuncGenericConstraintChanged, "f")}},
                    });
}

// Only the rules of the run's modes report: B+4 and B+5 are ABI rules, B+6 is also an API rule.
TEST(GenericRulesTest, Modes)
{
    // The texts are kept in variables because the same pair runs under more than one mode.
    // superOld serves as the old side of two changes, once widened to A and once moved to the
    // unrelated C, so the new bound alone decides which rule applies.
    const std::string deletedOld = Package("public func f<T, U>(x: T): Unit where T <: A, U <: C {}\n");
    const std::string deletedNew = Package("public func f<T, U>(x: T): Unit where T <: A {}\n");
    const std::string superOld = Package("public func f<T>(x: T): Unit where T <: B {}\n");
    const std::string superNew = Package("public func f<T>(x: T): Unit where T <: A {}\n");
    const std::string unrelatedNew = Package("public func f<T>(x: T): Unit where T <: C {}\n");
    // The empty lists carry the point here: under --api the deleted constraint and the widened
    // bound are still differences between the packages, but no rule of that mode covers them. The
    // unrelated bound is reported with --api alone, which shows that its rule does not depend on
    // the ABI mode.
    ExpectRuleCases(
        CheckGlobalFuncGenerics,
        {
            {"constraint deleted, --api", deletedOld, deletedNew, Mode::API, {}},
            {"constraint deleted, --abi",
             deletedOld,
             deletedNew,
             Mode::ABI,
             {Func(RuleId::FuncGenericConstraintDeleted, "f")}},
            {"bound widened, --api", superOld, superNew, Mode::API, {}},
            {"bound widened, --abi", superOld, superNew, Mode::ABI, {Func(RuleId::FuncGenericConstraintChanged, "f")}},
            {"bound unrelated, --api",
             superOld,
             unrelatedNew,
             Mode::API,
             {Func(RuleId::FuncGenericConstraintChangedNotParentType, "f")}},
        });
}

// The rule of each declaration kind, with its own ids.
TEST(GenericRulesTest, EachDeclarationKind)
{
    // The old side of the class case and of two extend cases. The new side picks the rule: C is
    // unrelated to B, and A is its super type. It is a std::string, so that joining it with the
    // literals around it compiles.
    const std::string bounded = "where T <: B";
    // In the second case the struct is public only in the old package, and the added parameter is
    // still reported: for a type, being visible in the old version is enough to be compared. The
    // member function rules behave differently when the owner loses its visibility.
    ExpectRuleCases(CheckStructGenerics,
                    {
                        {"struct",
                         Package("public struct S<T> {}\n"),
                         Package("public struct S<T, U> {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::StructGenericParamAdded, "S")}},
                        {"struct made invisible",
                         Package("public struct S<T> {}\n"),
                         Package("struct S<T, U> {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::StructGenericParamAdded, "S")}},
                    });
    // The body with its one constructor is the same on both sides, so the parameter list is the
    // only difference between the two enums.
    ExpectRuleCases(CheckEnumGenerics,
                    {
                        {"enum",
                         Package("public enum E<T> { | X }\n"),
                         Package("public enum E<T, U> { | X }\n"),
                         Mode::BOTH,
                         {Func(RuleId::EnumGenericParamAdded, "E")}},
                    });
    // B to C is no step to a super type, so the class must report its own NotParentType id and not
    // the plain change.
    ExpectRuleCases(CheckClassGenerics,
                    {
                        {"class",
                         Package("public class K<T> " + bounded + " {}\n"),
                         Package("public class K<T> where T <: C {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::ClassGenericConstraintChangedNotParentType, "K")}},
                    });
    // Both versions have two parameters with the same names, so no count check applies; only the
    // swapped positions can raise the report.
    ExpectRuleCases(CheckInterfaceGenerics,
                    {
                        {"interface",
                         Package("public interface I<T, U> {}\n"),
                         Package("public interface I<U, T> {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::InterfaceGenericParamChanged, "I")}},
                    });
    // The ids of an extend are cut differently from those of the other kinds. A bound moved to an
    // unrelated type gives ExtendGenericConstraintChanged, where a class gives its NotParentType
    // id, and a bound widened to a super type gives ExtendGenericConstraintChangedAbiOnly. An
    // extend has no name, so the report shows the extended type. In the last case the key differs
    // through the file, and the pair is found by the type "Array<T>" on both sides.
    ExpectRuleCases(CheckExtendGenerics,
                    {
                        {"extend",
                         Package("extend<T> Array<T> " + bounded + " {}\n"),
                         Package("extend<T> Array<T> where T <: C {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::ExtendGenericConstraintChanged, "Array<T>")}},
                        {"extend, --abi: B+5 and B+6 share their text",
                         Package("extend<T> Array<T> " + bounded + " {}\n"),
                         Package("extend<T> Array<T> where T <: A {}\n"),
                         Mode::ABI,
                         {Func(RuleId::ExtendGenericConstraintChangedAbiOnly, "Array<T>")}},
                        // Moved to another file: another key, the same extended type.
                        {"extend matched by extended type",
                         Package("#file \"a.qv\"\nextend<T> Array<T> {}\n"),
                         Package("#file \"b.qv\"\nextend<T, U> Array<T> {}\n"),
                         Mode::BOTH,
                         {Func(RuleId::ExtendGenericParamAdded, "Array<T>")}},
                    });
}

// Runs the same change, a second type parameter on m, through the rule of each kind of owner. All
// owners report the function ids, FuncGenericParamAdded here; the kind of owner decides only which
// check looks at the member, as the last case shows by giving a struct to the class rule.
TEST(GenericRulesTest, MemberFunctionsOfEachOwnerKind)
{
    // The value parameter stays Int64 in both texts and does not use T, so the signature apart
    // from the generics is unchanged and the two members pair up directly, without the match by
    // name.
    const std::string before = "public func m<T>(x: Int64): Unit {}";
    const std::string after = "public func m<T, U>(x: Int64): Unit {}";
    const std::vector<Entry> added = {Func(RuleId::FuncGenericParamAdded, "m")};
    // Both the owner and the member have to be visible: a struct that is no longer public silences
    // its members, and so does a private m. The two cases matched by name change the value
    // parameter's type, so the pair is found by name alone. From m<T>(Int64) to m<T>(T) the
    // generic part is the same and nothing is reported; from m(Int64) to m<T>(T) one parameter was
    // added.
    ExpectRuleCases(CheckStructMemberFuncGenerics,
                    {
                        {"struct", Package("public struct S { " + before + " }\n"),
                         Package("public struct S { " + after + " }\n"), Mode::BOTH, added},
                        {"owner no longer visible",
                         Package("public struct S { " + before + " }\n"),
                         Package("struct S { " + after + " }\n"),
                         Mode::BOTH,
                         {}},
                        {"member not visible",
                         Package("public struct S { private func m<T>(x: Int64): Unit {} }\n"),
                         Package("public struct S { private func m<T, U>(x: Int64): Unit {} }\n"),
                         Mode::BOTH,
                         {}},
                        {"matched by name",
                         Package("public struct S { public func m<T>(x: Int64): Unit {} }\n"),
                         Package("public struct S { public func m<T>(x: T): Unit {} }\n"),
                         Mode::BOTH,
                         {}},
                        {"matched by name, changed", Package("public struct S { public func m(x: Int64): Unit {} }\n"),
                         Package("public struct S { public func m<T>(x: T): Unit {} }\n"), Mode::BOTH, added},
                    });
    // The line break after X keeps the constructor apart from the member function that follows it.
    ExpectRuleCases(CheckEnumMemberFuncGenerics,
                    {
                        {"enum", Package("public enum E { | X\n " + before + " }\n"),
                         Package("public enum E { | X\n " + after + " }\n"), Mode::BOTH, added},
                    });
    ExpectRuleCases(CheckClassMemberFuncGenerics,
                    {
                        {"class", Package("public class K { " + before + " }\n"),
                         Package("public class K { " + after + " }\n"), Mode::BOTH, added},
                    });
    // The extend carries no modifier and is not generic itself; its public member is compared all
    // the same, so a missing "public" on an extend does not hide what it holds.
    ExpectRuleCases(CheckExtendMemberFuncGenerics,
                    {
                        {"extend", Package("extend Int64 { " + before + " }\n"),
                         Package("extend Int64 { " + after + " }\n"), Mode::BOTH, added},
                    });
    // The member has neither a modifier nor a body and is still compared, unlike a top-level
    // function without "public", which is skipped. This is why the shared texts above, which have
    // both, are not used here.
    ExpectRuleCases(CheckInterfaceMemberFuncGenerics,
                    {
                        {"interface", Package("public interface I { func m<T>(x: Int64): Unit }\n"),
                         Package("public interface I { func m<T, U>(x: Int64): Unit }\n"), Mode::BOTH, added},
                    });
    // A rule of one owner kind leaves the others alone.
    ExpectRuleCases(CheckClassMemberFuncGenerics,
                    {
                        {"struct under the class rule",
                         Package("public struct S { " + before + " }\n"),
                         Package("public struct S { " + after + " }\n"),
                         Mode::BOTH,
                         {}},
                    });
}

// The two comparisons of generic parts over hand-made ones, for what interface texts cannot
// write: absent parts, constraints without bounds.
class GenericPartsTest : public ::testing::Test {
protected:
    // Makes a generic part with type parameters of the given names, in the given order, and
    // without constraints; names may repeat. The caller owns the result, and a test that needs
    // constraints adds them with Constrain afterwards.
    static Quorvel::OwnedPtr<Generic> Part(const std::vector<std::string>& params)
    {
        auto generic = Quorvel::MakeOwned<Generic>();
        for (const auto& name : params) {
            // Allocated plainly and handed to the list two lines below, which owns it from then
            // on; it must not be deleted here.
            auto* param = new GenericParamDecl();
            param->identifier = QvCompatTest::Id(name);
            generic->typeParameters.emplace_back(param);
        }
        return generic;
    }
    // A constraint on a type of the given text with named bounds.
    static void Constrain(Generic& generic, Ty* constrained, const std::vector<std::string>& bounds)
    {
        // The generic part takes this constraint over at the end of the function. With an empty
        // list of bounds the loop adds nothing, which leaves a constraint without bounds, the form
        // that source text cannot express.
        auto* constraint = new GenericConstraint();
        constraint->type = Quorvel::OwnedPtr<RefType>(new RefType());
        // The node only points at the constrained type and does not own it, so that type has to
        // outlive the generic part. The fixture passes an entry of the static primitive list.
        constraint->type->ty = constrained;
        for (const auto& bound : bounds) {
            // The null first argument leaves the bound without a type. Only its text is left to
            // compare, so equal names still match, but no sub type relation can be found between
            // different ones.
            constraint->upperBounds.push_back(QvCompatTest::TypeNode(nullptr, bound));
        }
        generic.genericConstraints.emplace_back(constraint);
    }

    // Built without any loaded packages behind it, so the tests can reach only those paths of the
    // comparison that do without them.
    Dsl dsl{nullptr, nullptr, true, true};
    // Stands in for the type of a type parameter. Both sides of a comparison are constrained on
    // this same object, so their constraints count as constraints on one parameter and get paired.
    PrimitiveTy* t = Quorvel::TypeManager::GetPrimitiveTy(TypeKind::INT64);
};

// True needs three things: both parts present, the same names on both sides, and some name at
// another position. T, U against U, T meets them at the first position. U, X has another name, and
// U, T, V has one more, which is an addition and no reordering. A missing part on either side or
// on both gives false. The temporary parts live until the end of the full expression, so the
// pointers from get() stay valid during the call.
TEST_F(GenericPartsTest, ReorderedMeansTheSameNamesElsewhere)
{
    EXPECT_TRUE(IsGenericParamReordered(Part({"T", "U"}).get(), Part({"U", "T"}).get()));
    EXPECT_FALSE(IsGenericParamReordered(Part({"T", "U"}).get(), Part({"T", "U"}).get()));
    EXPECT_FALSE(IsGenericParamReordered(Part({"T", "U"}).get(), Part({"U", "X"}).get()));
    EXPECT_FALSE(IsGenericParamReordered(Part({"T", "U"}).get(), Part({"U", "T", "V"}).get()));
    EXPECT_FALSE(IsGenericParamReordered(Part({"T"}).get(), nullptr));
    EXPECT_FALSE(IsGenericParamReordered(nullptr, Part({"T"}).get()));
    EXPECT_FALSE(IsGenericParamReordered(nullptr, nullptr));
    // Duplicate names make equal sets of another size.
    EXPECT_TRUE(IsGenericParamReordered(Part({"T", "T", "U"}).get(), Part({"U", "T", "T"}).get()));
}

// The result carries two answers: unchanged, and notParent for a bound that did not move to a
// super type. Where there is nothing to compare, unchanged is true and notParent false, so that
// the caller reports no changed constraint.
TEST_F(GenericPartsTest, ConstraintsWithoutBoundsOrParts)
{
    auto old = Part({"T"});
    auto now = Part({"T"});
    Constrain(*old, t, {});
    Constrain(*now, t, {});
    GenericConstraintDiff diff = CompareGenericConstraints(old.get(), now.get(), dsl);
    EXPECT_FALSE(diff.notParent);
    EXPECT_TRUE(diff.unchanged);
    // A missing part is what a declaration without generics has. Having nothing on the old side
    // counts as unchanged here, although the new side has a constraint, so the caller must notice
    // an addition in another way.
    diff = CompareGenericConstraints(nullptr, now.get(), dsl);
    EXPECT_TRUE(diff.unchanged);
    // A changed bound whose types are unknown: not a super type.
    auto named = Part({"T"});
    auto renamed = Part({"T"});
    // One bound on each side with different texts, so the pair is compared as a single bound
    // changed from A to B. With no types to relate them, the answer falls to the stricter side:
    // changed, and not to a super type.
    Constrain(*named, t, {"A"});
    Constrain(*renamed, t, {"B"});
    diff = CompareGenericConstraints(named.get(), renamed.get(), dsl);
    EXPECT_TRUE(diff.notParent);
    EXPECT_FALSE(diff.unchanged);
    // Different numbers of bounds are left to the count checks.
    auto two = Part({"T"});
    // One bound against two. The first bound is the same, but the differing number alone keeps the
    // pair out of this comparison. In the rules, the same situation, A turned into A & C, is
    // reported as an added constraint; a change reported here as well would count one edit twice.
    Constrain(*two, t, {"A", "B"});
    diff = CompareGenericConstraints(named.get(), two.get(), dsl);
    EXPECT_FALSE(diff.notParent);
    EXPECT_TRUE(diff.unchanged);
}

} // namespace
