// The member-function comparer over loaded pairs: each row runs CheckMemberFuncs on one kept type
// declaration (by name) and its counterpart of the same name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/member_func_comparer.h"

namespace {

using QvCompatTest::ComparerCase;
using QvCompatTest::Mode;

// Runs CheckMemberFuncs on the rows' type declarations (ComparerCase::oldPath names the type).
void ExpectComparerCases(const std::vector<ComparerCase>& cases)
{
    // The qualified name picks the harness function that takes a callback as well as the rows. The
    // lambda fits CheckMemberFuncs to that callback: its findings travel through `logger` and
    // `result`, so the returned false carries none of them.
    QvCompatTest::ExpectComparerCases(
        [](Dsl& dsl, Logger& logger, const Checker& self, bool& result, const DeclPair& pair) {
            CheckMemberFuncs(dsl, logger, self, result, pair);
            return false;
        },
        cases);
}

std::string Package(const std::string& body)
{
    // The body starts on its own line after the package line, so callers can pass whole
    // declarations, such as the extend row does.
    return "public package p\n" + body;
}

// The closing brace follows `members` directly, so each member text ends with its own newline. An
// empty string gives a type without members, which is how the rows delete everything a type had.
std::string Type(const std::string& head, const std::string& members)
{
    return Package(head + " {\n" + members + "}\n");
}

// The kind of the owner picks the rule: a missing f is StructMemberFuncDeleted in a struct and
// EnumMemberFuncDeleted in an enum. A row counts as deleted only if the old function was visible,
// which a protected one is in an open class but not in a struct. A function that is still there
// but private has a counterpart, so it is no deletion.
TEST(MemberFuncComparerTest, DeletedFunctionsByOwnerKind)
{
    // A function present on both sides, so that a row also shows that the survivor is not
    // reported.
    const std::string keep = "    public func keep(): Unit {}\n";
    const std::string f = "    public func f(): Unit {}\n";
    // Expected nodes are written as side and name. A deletion has only an old node, since there is
    // no new declaration to show.
    const std::vector<std::string> oldF = {"old:f"};
    // Each row gives the old source before the new one, then the type to compare, the mode and the
    // expected entries. Empty braces at the end mean that the comparer must stay silent.
    // Constructors appear under the name init, whatever type they belong to.
    ExpectComparerCases({
        {"struct function",
         Type("public struct S", keep + f),
         Type("public struct S", keep),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::StructMemberFuncDeleted, oldF}}},
        {"struct init",
         Type("public struct S", "    public init(a: Int64) {}\n"),
         Type("public struct S", ""),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::StructInitDeleted, {"old:init"}}}},
        {"enum function",
         Type("public enum E", "    | A\n" + f),
         Type("public enum E", "    | A\n"),
         "E",
         "",
         Mode::BOTH,
         {{RuleId::EnumMemberFuncDeleted, oldF}}},
        {"interface function",
         Type("public interface I", keep + "    func f(): Unit\n"),
         Type("public interface I", keep),
         "I",
         "",
         Mode::BOTH,
         {{RuleId::InterfaceMemberFuncDeleted, oldF}}},
        {"class function",
         Type("public class C", keep + f),
         Type("public class C", keep),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::ClassMemberFuncDeleted, oldF}}},
        {"protected class function",
         Type("public open class C", "    protected func f(): Unit {}\n"),
         Type("public open class C", ""),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::ClassMemberFuncDeleted, oldF}}},
        {"class constructor",
         Type("public class C", "    public init(a: Int64) {}\n"),
         Type("public class C", ""),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::ClassCtorDeleted, {"old:init"}}}},
        {"made private: a kept member, nothing here",
         Type("public struct S", f),
         Type("public struct S", "    private func f(): Unit {}\n"),
         "S",
         "",
         Mode::BOTH,
         {}},
        {"extend: reported by the extend rules",
         Package("extend Int64 {\n" + f + "}\n"),
         Package("extend Int64 {}\n"),
         "Int64",
         "",
         Mode::BOTH,
         {}},
        {"protected struct function is not visible",
         Type("public struct S", "    protected func f(): Unit {}\n"),
         Type("public struct S", ""),
         "S",
         "",
         Mode::BOTH,
         {}},
    });
}

// A visible function that has no exact counterpart is not reported as deleted when a visible
// function of the same name was added. The two are compared parameter by parameter instead. For
// f(a: Int64) against f(a: Int64, b: Int64) the counts are 1 and 2, which gives
// FuncParamCountChanged and no StructMemberFuncDeleted.
TEST(MemberFuncComparerTest, DeletedFunctionPairedWithAnAddedOne)
{
    // A comparison names both functions, the old one first. Entries about a single parameter add
    // the two parameters after them.
    const std::vector<std::string> ff = {"old:f", "new:f"};
    // In the second row one old function meets two added ones. Against f(a: Bool, b: Int64) the
    // count differs, and against f(a: Bool) the count is equal but Int64 became Bool, so two
    // entries result. In the row with the closed gate the pair is still recognised as reordered,
    // and the check must not fall back to a deletion. The last row has no visible partner for f,
    // so there the deletion stands.
    ExpectComparerCases({
        {"an overload with the same name added: compared, not deleted",
         Type("public struct S", "    public func f(a: Int64): Unit {}\n"),
         Type("public struct S", "    public func f(a: Int64, b: Int64): Unit {}\n"),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::FuncParamCountChanged, ff}}},
        {"compared with every same-named added function",
         Type("public struct S", "    public func f(a: Int64): Unit {}\n"),
         Type("public struct S",
              "    public func f(a: Bool, b: Int64): Unit {}\n    public func f(a: Bool): Unit {}\n"),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::FuncParamCountChanged, ff},
          {RuleId::FuncParamTypeChangedNotParentType, {"old:f", "new:f", "old:a", "new:a"}}}},
        {"named parameters of different types swapped (key changed): 31 only",
         Type("public class C", "    public func f(a!: Int64, b!: Bool): Unit {}\n"),
         Type("public class C", "    public func f(b!: Bool, a!: Int64): Unit {}\n"),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::FuncNamedParamOrderChanged, ff}}},
        {"named parameters of one type swapped (key kept): 31 only",
         Type("public class C", "    public func f(a!: Int64, b!: Int64): Unit {}\n"),
         Type("public class C", "    public func f(b!: Int64, a!: Int64): Unit {}\n"),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::FuncNamedParamOrderChanged, ff}}},
        {"swapped, the gate of 31 closed: still no deletion",
         Type("public class C", "    public func f(a!: Int64, b!: Bool): Unit {}\n"),
         Type("public class C", "    public func f(b!: Bool, a!: Int64): Unit {}\n"),
         "C",
         "",
         Mode::API,
         {}},
        {"a hidden added overload does not count",
         Type("public struct S", "    public func f(a: Int64): Unit {}\n"),
         Type("public struct S", "    func f(a: Bool): Unit {}\n"),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::StructMemberFuncDeleted, {"old:f"}}}},
    });
}

// Rule 32 needs a constructor whose earlier parameters are unchanged and whose one extra parameter
// comes last, is named and has a default: init(a: Int64) to init(a: Int64, b!: Int64 = 0). Such a
// pair is taken out of both the deletion and the parameter comparison.
TEST(MemberFuncComparerTest, ConstructorGainsTrailingDefaultedParameter)
{
    const std::string before = Type("public struct S", "    public init(a: Int64) {}\n");
    const std::string after = Type("public struct S", "    public init(a: Int64, b!: Int64 = 0) {}\n");
    const std::vector<std::string> inits = {"old:init", "new:init"};
    // The second row uses the same sources in API mode: the pair is still matched, so closing the
    // gate gives silence and not a deletion or a count change. The next three rows each break one
    // condition: b is not named, a became c, or the member is a function. All three then fall back
    // to the comparison, where 1 parameter against 2 gives FuncParamCountChanged.
    ExpectComparerCases({
        {"32, no deletion", before, after, "S", "", Mode::BOTH, {{RuleId::CtorTrailingDefaultParamAdded, inits}}},
        {"the gate of 32 closed: nothing at all", before, after, "S", "", Mode::API, {}},
        {"an unnamed last parameter: compared instead",
         before,
         Type("public struct S", "    public init(a: Int64, b: Int64) {}\n"),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::FuncParamCountChanged, inits}}},
        {"an earlier parameter renamed: compared instead",
         before,
         Type("public struct S", "    public init(c: Int64, b!: Int64 = 0) {}\n"),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::FuncParamCountChanged, inits}}},
        {"a function is no constructor",
         Type("public struct S", "    public func f(a: Int64): Unit {}\n"),
         Type("public struct S", "    public func f(a: Int64, b!: Int64 = 0): Unit {}\n"),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::FuncParamCountChanged, {"old:f", "new:f"}}}},
        // Generic parameters are all the same type, so both deleted constructors match the added
        // one; the first in address order takes it, the second is compared with it.
        {"two deleted constructors, one matching added",
         Type("public class G<T, U>", "    public init(a: T) {}\n    public init(a: U) {}\n"),
         Type("public class G<T, U>", "    public init(a: T, b!: Int64 = 0) {}\n"),
         "G",
         "",
         Mode::BOTH,
         {{RuleId::CtorTrailingDefaultParamAdded, inits}, {RuleId::FuncParamCountChanged, inits}}},
    });
}

// Renaming the named parameter a to c leaves f the same function, so it is compared as kept and
// not as deleted and added. Being visible on one side is enough: a hidden f made public is
// compared too. Only the row where both sides are hidden stays silent.
TEST(MemberFuncComparerTest, KeptFunctionParameters)
{
    ExpectComparerCases({
        {"a visible kept function",
         Type("public struct S", "    public func f(a!: Int64): Unit {}\n"),
         Type("public struct S", "    public func f(c!: Int64): Unit {}\n"),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::NamedParamRenamed, {"old:f", "new:f", "old:a", "new:c"}}}},
        {"made public: the new one is visible",
         Type("public struct S", "    func f(a!: Int64): Unit {}\n"),
         Type("public struct S", "    public func f(c!: Int64): Unit {}\n"),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::NamedParamRenamed, {"old:f", "new:f", "old:a", "new:c"}}}},
        {"hidden on both sides",
         Type("public struct S", "    func f(a!: Int64): Unit {}\n"),
         Type("public struct S", "    func f(c!: Int64): Unit {}\n"),
         "S",
         "",
         Mode::BOTH,
         {}},
    });
}

// Losing a non-public constructor matters here only if it declared member variables. If all of
// those were private, the private-only rule is used; one that is not private, such as `let y`,
// moves the case to NonPublicPrimaryCtorDeleted. The report is dropped when a constructor was
// added or when the variable lives on as a plain member. A public one follows the ordinary
// deletion path and gives ClassCtorDeleted.
TEST(MemberFuncComparerTest, PrimaryConstructors)
{
    // Shared by the rows that lose a constructor. The node is named init although the source
    // writes C or S.
    const std::vector<std::string> oldInit = {"old:init"};
    // The last four rows look at the other direction. An added primary constructor gives
    // PrimaryCtorAdded, also when its parameter takes the name of a former plain variable. If a
    // deleted constructor can be paired with it, as C(x) with C(x, y), the pair is compared and
    // only the count change, 1 to 2, is reported. In API mode the addition is silent.
    ExpectComparerCases({
        // The primary constructor itself is no function: only its init is looked at, once.
        {"non-public, all member-variable parameters private",
         Type("public class C", "    C(private let x: Int64) {}\n"),
         Type("public class C", ""),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::NonPublicPrimaryCtorWithPrivateParamDeleted, oldInit}}},
        {"non-public, one member-variable parameter not private",
         Type("public class C", "    C(private let x: Int64, let y: Int64) {}\n"),
         Type("public class C", ""),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::NonPublicPrimaryCtorDeleted, oldInit}}},
        {"in a struct",
         Type("public struct S", "    S(let x: Int64) {}\n"),
         Type("public struct S", ""),
         "S",
         "",
         Mode::BOTH,
         {{RuleId::NonPublicPrimaryCtorDeleted, oldInit}}},
        {"the private-only rule is ABI only",
         Type("public class C", "    C(private let x: Int64) {}\n"),
         Type("public class C", ""),
         "C",
         "",
         Mode::API,
         {}},
        {"any constructor added",
         Type("public class C", "    C(let x: Int64) {}\n"),
         Type("public class C", "    public let x: Int64 = 0\n    public init() {}\n"),
         "C",
         "",
         Mode::BOTH,
         {}},
        {"its member variable kept as a plain one",
         Type("public class C", "    C(let x: Int64) {}\n"),
         Type("public class C", "    let x: Int64 = 0\n"),
         "C",
         "",
         Mode::BOTH,
         {}},
        {"without member-variable parameters: nothing",
         Type("public class C", "    init(a: Int64) {}\n"),
         Type("public class C", ""),
         "C",
         "",
         Mode::BOTH,
         {}},
        {"a public primary constructor: a deletion instead",
         Type("public class C", "    public C(let x: Int64) {}\n"),
         Type("public class C", ""),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::ClassCtorDeleted, oldInit}}},
        {"added, replacing nothing",
         Type("public class C", "    public let z: Int64 = 0\n"),
         Type("public class C", "    public let z: Int64 = 0\n    public C(let x: Int64) {}\n"),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::PrimaryCtorAdded, {"new:init"}}}},
        {"added, naming a plain member variable",
         Type("public class C", "    public let x: Int64 = 0\n"),
         Type("public class C", "    public C(let x: Int64) {}\n"),
         "C",
         "",
         Mode::ABI,
         {{RuleId::PrimaryCtorAdded, {"new:init"}}}},
        {"added, replacing a deleted constructor",
         Type("public class C", "    public C(let x: Int64) {}\n"),
         Type("public class C", "    public C(let x: Int64, let y: Int64) {}\n"),
         "C",
         "",
         Mode::BOTH,
         {{RuleId::FuncParamCountChanged, {"old:init", "new:init"}}}},
        {"added, the gate of 252 closed",
         Type("public class C", ""),
         Type("public class C", "    C(let x: Int64) {}\n"),
         "C",
         "",
         Mode::API,
         {}},
    });
}

} // namespace
