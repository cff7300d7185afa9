// The modifier rules over loaded pairs: let, var and const, access, unsafe and const of functions,
// sealed, abstract and open of classes, sealed and public of interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/declaration_texts.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/declaration_rules.h"

namespace {

using QvCompatTest::Mode;
using QvCompatTest::Package;

// Runs tables of small declaration changes through the modifier checks and states which rule
// reports each one should give. A case holds a label, the old source, the new source, the mode and
// the expected reports, each a rule id with the declarations it names. An empty list of reports is
// an expectation too: the change must stay silent. The number in a label such as "213 only"
// belongs to the rule id expected in that row, while a number after "not" or "never" marks a rule
// that must stay out. The name lists below are shared by the tests and put the old declaration
// before the new one.
const std::vector<std::string> V = {"old:v", "new:v"};
// These names have to match the declarations in the sources: renaming f in a function case without
// changing this list would break its expectation.
const std::vector<std::string> F = {"old:f", "new:f"};
const std::vector<std::string> C = {"old:C", "new:C"};
const std::vector<std::string> I = {"old:I", "new:I"};

// The starting modifier decides the rule. Going to const from var expects
// GlobalVarNonAccessModifierChanged, but going to const from let expects GlobalVarLetToConst, and
// let to var expects nothing.
TEST(ModifierRulesTest, GlobalVariables)
{
    // The three texts differ only in the keyword, so a report from pairing them can come only from
    // the change of modifier, not from the type, the value or the access.
    const std::string var = Package("public var v: Int64 = 1\n");
    const std::string let = Package("public let v: Int64 = 1\n");
    const std::string constant = Package("public const v: Int64 = 1\n");
    // The let to const pair appears twice to pin down the mode: it is reported under BOTH and
    // silent under API alone, so the report depends on the ABI side being compared. In "not
    // visible", var becomes let just as in the first row, but neither side is public, so nothing
    // is expected.
    QvCompatTest::ExpectRuleCases(
        CheckGlobalVarModifiers,
        {
            {"var to let", var, let, Mode::BOTH, {{RuleId::GlobalVarNonAccessModifierChanged, V}}},
            {"var to const", var, constant, Mode::BOTH, {{RuleId::GlobalVarNonAccessModifierChanged, V}}},
            {"const to let", constant, let, Mode::BOTH, {{RuleId::GlobalVarNonAccessModifierChanged, V}}},
            {"let to const: 213 only", let, constant, Mode::BOTH, {{RuleId::GlobalVarLetToConst, V}}},
            {"let to const, --api", let, constant, Mode::API, {}},
            {"let to var", let, var, Mode::BOTH, {}},
            {"made internal",
             var,
             Package("internal var v: Int64 = 1\n"),
             Mode::BOTH,
             {{RuleId::GlobalVarMadeProtectedOrInternal, V}}},
            {"not visible", Package("var v: Int64 = 1\n"), Package("let v: Int64 = 1\n"), Mode::BOTH, {}},
            {"unchanged", var, var, Mode::BOTH, {}},
        });
}

// Loss of access takes precedence over the other modifiers, and a function that was not public
// before has no modifier changes to report.
TEST(ModifierRulesTest, GlobalFunctions)
{
    // The first row changes three things at once: public becomes internal, const goes and unsafe
    // comes. Only the access rule is expected, although const removed and unsafe added each have a
    // row of their own where they are reported. The last row also adds unsafe, but the old
    // function was internal, so it stays silent.
    QvCompatTest::ExpectRuleCases(CheckGlobalFuncModifiers,
                                  {
                                      {"const function made internal: 215 only",
                                       Package("public const func f(): Int64 { 1 }\n"),
                                       Package("internal unsafe func f(): Int64 { 1 }\n"),
                                       Mode::BOTH,
                                       {{RuleId::GlobalFuncMadeProtectedOrInternal, F}}},
                                      {"made unsafe",
                                       Package("public func f(): Unit {}\n"),
                                       Package("public unsafe func f(): Unit {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::GlobalFuncUnsafeAdded, F}}},
                                      {"unsafe removed",
                                       Package("public unsafe func f(): Unit {}\n"),
                                       Package("public func f(): Unit {}\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"const removed",
                                       Package("public const func f(): Int64 { 1 }\n"),
                                       Package("public func f(): Int64 { 1 }\n"),
                                       Mode::BOTH,
                                       {{RuleId::GlobalFuncConstDeleted, F}}},
                                      {"made public",
                                       Package("internal func f(): Unit {}\n"),
                                       Package("public unsafe func f(): Unit {}\n"),
                                       Mode::BOTH,
                                       {}},
                                  });
}

// Structs and enums have separate check functions, so each needs its own table.
TEST(ModifierRulesTest, StructsAndEnums)
{
    // The two rows show that direction matters: losing public is reported, gaining it is not.
    QvCompatTest::ExpectRuleCases(
        CheckStructAccess,
        {
            {"struct made internal",
             Package("public struct S {}\n"),
             Package("internal struct S {}\n"),
             Mode::BOTH,
             {{RuleId::StructMadeProtectedOrInternal, {"old:S", "new:S"}}}},
            {"struct made public", Package("struct S {}\n"), Package("public struct S {}\n"), Mode::BOTH, {}},
        });
    QvCompatTest::ExpectRuleCases(CheckEnumAccess,
                                  {
                                      {"enum made internal",
                                       Package("public enum E { A }\n"),
                                       Package("internal enum E { A }\n"),
                                       Mode::BOTH,
                                       {{RuleId::EnumMadeProtectedOrInternal, {"old:E", "new:E"}}}},
                                  });
}

// Sealed counts as public here, whether or not public is written, so dropping it can also take
// away visibility. The rows fix which single rule then speaks.
TEST(ModifierRulesTest, Classes)
{
    // Compare rows that share a change. Losing sealed is reported when the new class has no
    // modifiers, but not when it is still public. Adding sealed is reported for a plain public
    // class, but not for one that is open before and after; likewise, losing open is silent if the
    // class is sealed on both sides. In the last two rows C becomes abstract without being public:
    // with a public D below it C is visible and the change is reported, without D it is not.
    QvCompatTest::ExpectRuleCases(
        CheckClassModifiers,
        {
            {"sealed and public lost: 224, not 223",
             Package("public sealed class C {}\n"),
             Package("class C {}\n"),
             Mode::BOTH,
             {{RuleId::ClassSealedDeleted, C}}},
            {"sealed (so public) and public lost",
             Package("sealed class C {}\n"),
             Package("class C {}\n"),
             Mode::BOTH,
             {{RuleId::ClassSealedDeleted, C}}},
            {"sealed lost, still public",
             Package("sealed class C {}\n"),
             Package("public class C {}\n"),
             Mode::BOTH,
             {}},
            {"made internal: 223, never 220",
             Package("public class C {}\n"),
             Package("internal class C {}\n"),
             Mode::BOTH,
             {{RuleId::ClassPublicDeleted, C}}},
            {"abstract added",
             Package("public class C {}\n"),
             Package("public abstract class C {}\n"),
             Mode::BOTH,
             {{RuleId::ClassAbstractAdded, C}}},
            {"abstract removed",
             Package("public abstract class C {}\n"),
             Package("public class C {}\n"),
             Mode::BOTH,
             {{RuleId::ClassAbstractDeleted, C}}},
            {"made sealed",
             Package("public class C {}\n"),
             Package("public sealed class C {}\n"),
             Mode::BOTH,
             {{RuleId::ClassSealedAdded, C}}},
            {"made sealed while open",
             Package("public open class C {}\n"),
             Package("public sealed open class C {}\n"),
             Mode::BOTH,
             {}},
            {"open removed",
             Package("public open class C {}\n"),
             Package("public class C {}\n"),
             Mode::BOTH,
             {{RuleId::ClassOpenDeleted, C}}},
            {"open removed from a sealed class",
             Package("public sealed open class C {}\n"),
             Package("public sealed class C {}\n"),
             Mode::BOTH,
             {}},
            {"a class without modifiers, visible as a super class, made abstract",
             Package("class C {}\npublic class D <: C {}\n"),
             Package("abstract class C {}\npublic class D <: C {}\n"),
             Mode::BOTH,
             {{RuleId::ClassAbstractAdded, C}}},
            {"not visible", Package("class C {}\n"), Package("abstract class C {}\n"), Mode::BOTH, {}},
        });
}

// As with classes, a sealed interface counts as public without the word being written, so the
// sources here use sealed alone.
TEST(ModifierRulesTest, Interfaces)
{
    // The first and third rows are the same change in opposite directions: public to sealed is
    // reported, sealed to public is not. The second and fourth both end without public access, and
    // the old modifier picks the rule: from sealed it is NonPublicInterfaceSealedDeleted, from
    // public it is InterfacePublicDeleted.
    QvCompatTest::ExpectRuleCases(CheckInterfaceModifiers,
                                  {
                                      {"made sealed",
                                       Package("public interface I {}\n"),
                                       Package("sealed interface I {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::InterfaceSealedAdded, I}}},
                                      {"sealed and public lost: 229, not 230",
                                       Package("sealed interface I {}\n"),
                                       Package("interface I {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::NonPublicInterfaceSealedDeleted, I}}},
                                      {"sealed lost, public kept",
                                       Package("sealed interface I {}\n"),
                                       Package("public interface I {}\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"made internal: 230, never 227",
                                       Package("public interface I {}\n"),
                                       Package("internal interface I {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::InterfacePublicDeleted, I}}},
                                  });
}

} // namespace
