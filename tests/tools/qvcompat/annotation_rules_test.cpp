// The annotation and attribute rules over loaded pairs: strict deprecations, the C attribute, the
// calling-convention attributes and @Frozen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/declaration_texts.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/declaration_rules.h"

namespace {

using QvCompatTest::Mode;
using QvCompatTest::Package;

// Compares pairs of small package sources and states which entries each pair must give. A table
// row holds a label, the old text, the new text, the mode and the expected rule ids with their
// entry names; an empty list means that the change must give no entry. Several changes stand in
// two rows that differ only in mode, which pins down where a rule stays silent. The two annotation
// lines below end in a newline so that they can be put straight in front of a declaration.
const std::string STRICT = "@Deprecated[strict: true]\n";
const std::string LENIENT = "@Deprecated[message: \"old\"]\n";

// The deprecation rules have one shape; a row per declaration kind with its rule function, a
// declaration text, its two rules and the entry names.
struct DeprecationKind {
    const char* what;
    RuleFunction rule;
    // Carries no annotation of its own and ends in a newline; the test puts STRICT or LENIENT in
    // front of it to make the other texts.
    std::string decl;
    // Expected when a deprecation was there before and only became strict.
    RuleId changed;
    // Expected when the old declaration had no deprecation and the new one has a strict one.
    RuleId added;
    std::vector<std::string> nodes;
};

// Runs the same five changes for each declaration kind. An entry is expected only where the new
// side is strict and the old side was not; a non-strict deprecation that is added, a strict one
// that is relaxed and a strict one that is removed must all pass without an entry.
TEST(AnnotationRulesTest, Deprecations)
{
    const DeprecationKind kinds[] = {
        {"variable",
         CheckGlobalVarDeprecated,
         "public let v: Int64 = 1\n",
         RuleId::GlobalVarDeprecatedChanged,
         RuleId::GlobalVarDeprecatedAdded,
         {"old:v", "new:v"}},
        {"function",
         CheckGlobalFuncDeprecated,
         "public func f(): Unit {}\n",
         RuleId::GlobalFuncDeprecatedChanged,
         RuleId::GlobalFuncDeprecatedAdded,
         {"old:f", "new:f"}},
        {"struct",
         CheckStructDeprecated,
         "public struct T {}\n",
         RuleId::StructDeprecatedChanged,
         RuleId::StructDeprecatedAdded,
         {"old:T", "new:T"}},
        {"enum",
         CheckEnumDeprecated,
         "public enum T { A }\n",
         RuleId::EnumDeprecatedChanged,
         RuleId::EnumDeprecatedAdded,
         {"old:T", "new:T"}},
        {"class",
         CheckClassDeprecated,
         "public class T {}\n",
         RuleId::ClassDeprecatedChanged,
         RuleId::ClassDeprecatedAdded,
         {"old:T", "new:T"}},
        {"interface",
         CheckInterfaceDeprecated,
         "public interface T {}\n",
         RuleId::InterfaceDeprecatedChanged,
         RuleId::InterfaceDeprecatedAdded,
         {"old:T", "new:T"}},
    };
    for (const DeprecationKind& k : kinds) {
        // The case labels are the same for each kind, so a failure needs the kind's name beside it
        // to be told apart.
        SCOPED_TRACE(k.what);
        const std::string plain = Package(k.decl);
        // For the struct row this is the package with "public struct T {}". Setting it against the
        // same text under the STRICT line must give StructDeprecatedAdded with old:T and new:T;
        // starting from the LENIENT line instead must give StructDeprecatedChanged.
        QvCompatTest::ExpectRuleCases(
            k.rule,
            {
                {"strict deprecation added", plain, Package(STRICT + k.decl), Mode::BOTH, {{k.added, k.nodes}}},
                {"made strict", Package(LENIENT + k.decl), Package(STRICT + k.decl), Mode::API, {{k.changed, k.nodes}}},
                {"non-strict deprecation added", plain, Package(LENIENT + k.decl), Mode::BOTH, {}},
                {"strict made non-strict", Package(STRICT + k.decl), Package(LENIENT + k.decl), Mode::BOTH, {}},
                {"strict deprecation removed", Package(STRICT + k.decl), plain, Mode::BOTH, {}},
            });
    }
}

// Shows how visibility decides whether a new strict deprecation counts, and that the struct and
// function rules differ in this.
TEST(AnnotationRulesTest, DeprecationVisibility)
{
    // For structs the old side decides. S was public and became internal, and the entry is still
    // expected; in the second row S was not visible before, so nothing is expected although the
    // new S is both public and strict.
    QvCompatTest::ExpectRuleCases(CheckStructDeprecated,
                                  {
                                      {"struct: strict deprecation added while it lost visibility",
                                       Package("public struct S {}\n"),
                                       Package(STRICT + "internal struct S {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::StructDeprecatedAdded, {"old:S", "new:S"}}}},
                                      {"struct not visible before",
                                       Package("struct S {}\n"),
                                       Package(STRICT + "public struct S {}\n"),
                                       Mode::BOTH,
                                       {}},
                                  });
    // The same loss of visibility as in the first struct row, with the opposite result: a function
    // that is no longer visible gives no entry. Sharing one visibility check between the two rules
    // would break one of these rows.
    QvCompatTest::ExpectRuleCases(CheckGlobalFuncDeprecated,
                                  {
                                      {"function: strict deprecation added while it lost visibility",
                                       Package("public func f(): Unit {}\n"),
                                       Package(STRICT + "internal func f(): Unit {}\n"),
                                       Mode::BOTH,
                                       {}},
                                  });
}

// Follows the C attribute as it is added and removed, first on functions, where unsafe plays a
// part, then on structs, where it does not appear.
TEST(AnnotationRulesTest, CAttribute)
{
    // An entry names the old declaration first and the new one second.
    const std::vector<std::string> f = {"old:f", "new:f"};
    const std::vector<std::string> s = {"old:S", "new:S"};
    // Adding C gives an entry only when the new function is not also marked unsafe. Removing it is
    // tried on one pair of texts in two modes: an entry under Mode::ABI and none under Mode::API.
    QvCompatTest::ExpectRuleCases(CheckGlobalFuncCAttribute,
                                  {
                                      {"C added without unsafe",
                                       Package("public func f(): Unit {}\n"),
                                       Package("@C\npublic func f(): Unit {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::GlobalFuncCAttributeAdded, f}}},
                                      {"C added with unsafe",
                                       Package("public func f(): Unit {}\n"),
                                       Package("@C\npublic unsafe func f(): Unit {}\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"C removed",
                                       Package("@C\npublic func f(): Unit {}\n"),
                                       Package("public func f(): Unit {}\n"),
                                       Mode::ABI,
                                       {{RuleId::GlobalFuncCAttributeDeleted, f}}},
                                      {"C removed, --api",
                                       Package("@C\npublic func f(): Unit {}\n"),
                                       Package("public func f(): Unit {}\n"),
                                       Mode::API,
                                       {}},
                                  });
    // Both directions give an entry under Mode::BOTH. The last row repeats the addition under
    // Mode::API and expects nothing, unlike a function's missing unsafe, which has no such row
    // here.
    QvCompatTest::ExpectRuleCases(CheckStructCAttribute,
                                  {
                                      {"C added to a struct",
                                       Package("public struct S {}\n"),
                                       Package("@C\npublic struct S {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::StructCAttributeAdded, s}}},
                                      {"C removed from a struct",
                                       Package("@C\npublic struct S {}\n"),
                                       Package("public struct S {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::StructCAttributeDeleted, s}}},
                                      {"C added to a struct, --api",
                                       Package("public struct S {}\n"),
                                       Package("@C\npublic struct S {}\n"),
                                       Mode::API,
                                       {}},
                                  });
}

// Pairs two function rules that watch different marks: one the calling-convention attributes, the
// other the @Frozen annotation.
TEST(AnnotationRulesTest, CallingConventionAndFrozen)
{
    const std::vector<std::string> f = {"old:f", "new:f"};
    // The first two rows set the same bit 47 on a function that is not public. With attribute 21
    // on both sides the change counts; without it the function is not visible to the rule and
    // nothing is expected. The third row shows that C alone changes the convention, even with
    // unsafe present, and the last that clearing bit 47 on a public function is no matter for
    // Mode::API.
    QvCompatTest::ExpectRuleCases(CheckGlobalFuncCallingConv,
                                  {
                                      {"visible only through attribute 21, bit 47 set",
                                       Package("@Attributes[21]\nfunc f(): Unit {}\n"),
                                       Package("@Attributes[21, 47]\nfunc f(): Unit {}\n"),
                                       Mode::BOTH,
                                       {{RuleId::GlobalFuncCallingConvChanged, f}}},
                                      {"not visible, bit 47 set",
                                       Package("func f(): Unit {}\n"),
                                       Package("@Attributes[47]\nfunc f(): Unit {}\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"public, C added",
                                       Package("public func f(): Unit {}\n"),
                                       Package("@C\npublic unsafe func f(): Unit {}\n"),
                                       Mode::ABI,
                                       {{RuleId::GlobalFuncCallingConvChanged, f}}},
                                      {"public, bit 47 cleared, --api",
                                       Package("@Attributes[47]\npublic func f(): Unit {}\n"),
                                       Package("public func f(): Unit {}\n"),
                                       Mode::API,
                                       {}},
                                  });
    // Only the loss of @Frozen gives an entry, and not under Mode::API. The bodies are the same on
    // both sides, so the annotation is the one difference a row can be reporting.
    QvCompatTest::ExpectRuleCases(CheckGlobalFuncFrozen,
                                  {
                                      {"@Frozen removed",
                                       Package("@Frozen\npublic func f(): Int64 { 1 }\n"),
                                       Package("public func f(): Int64 { 1 }\n"),
                                       Mode::BOTH,
                                       {{RuleId::GlobalFuncFrozenDeleted, f}}},
                                      {"@Frozen added",
                                       Package("public func f(): Int64 { 1 }\n"),
                                       Package("@Frozen\npublic func f(): Int64 { 1 }\n"),
                                       Mode::BOTH,
                                       {}},
                                      {"@Frozen removed, --api",
                                       Package("@Frozen\npublic func f(): Int64 { 1 }\n"),
                                       Package("public func f(): Int64 { 1 }\n"),
                                       Mode::API,
                                       {}},
                                  });
}

// Removing C from a function is reported twice, as a removed C attribute and as a changed calling
// convention.
TEST(AnnotationRulesTest, RemovingCGivesTwoEntries)
{
    const std::vector<std::string> f = {"old:f", "new:f"};
    // A null rule function ties the pair to no single rule, so the entries of two rules can be
    // expected together. Both texts keep unsafe, which leaves C as the only change behind the two
    // entries.
    QvCompatTest::ExpectRuleCases(
        nullptr,
        {
            {"C removed",
             Package("@C\npublic unsafe func f(): Unit {}\n"),
             Package("public unsafe func f(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::GlobalFuncCAttributeDeleted, f}, {RuleId::GlobalFuncCallingConvChanged, f}}},
        });
}

} // namespace
