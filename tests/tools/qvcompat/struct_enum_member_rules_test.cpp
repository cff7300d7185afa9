// The member rules of structs and enums over loaded pairs: added overriding members, kept member
// functions and constructors, member properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/member_rules.h"

namespace {

using QvCompatTest::Entry;
using QvCompatTest::ExpectRuleCases;
using QvCompatTest::LoadedPair;
using QvCompatTest::Mode;

// Puts both versions of a program in the same package p. The other builders go through it, so a
// case differs only in the declarations it passes.
std::string Package(const std::string& body)
{
    return "public package p\n" + body;
}

// The closing brace follows the members directly, so a non-empty members text must bring its own
// indentation and final newline. An empty text gives a struct without members, which serves as the
// state before an addition or after a deletion. Passing "struct S" as the head gives a struct that
// is not visible.
std::string Struct(const std::string& members, const std::string& head = "public struct S")
{
    return Package(head + " {\n" + members + "}\n");
}

// Puts the constructor A before the members, so Enum("") is still an enum with one constructor,
// and A is the same on both sides of a case. The members text needs its own final newline, as in
// Struct.
std::string Enum(const std::string& members, const std::string& head = "public enum E")
{
    return Package(head + " {\n    | A\n" + members + "}\n");
}

// An interface with a default function and a default property, for members that hide them.
const std::string DEFAULTS = "public interface I {\n    func f(): Unit {}\n    prop q: Int64 { get() { 0 } }\n}\n";

// Labels for a report on the old and the new declaration of one member. A case that expects two
// reports on the same pair lists the same vector twice.
const std::vector<std::string> MM = {"old:m", "new:m"};
// Constructors are labelled init, whatever type they belong to.
const std::vector<std::string> INITS = {"old:init", "new:init"};
const std::vector<std::string> PP = {"old:p", "new:p"};

// Adding a member to a struct or enum is reported when it hides a default taken from an interface,
// and the report names only the new member, since there is no old one to show. The declarations in
// DEFAULTS are the same on both sides, so the interface itself adds no difference to the cases.
TEST(StructEnumMemberRulesTest, AddedOverridingMembers)
{
    const std::string hidingFunc = "    public static func f(): Unit {}\n";
    // Matches the type of the default q as well as its name; only the getter's value differs, 1
    // instead of 0.
    const std::string hidingProp = "    public prop q: Int64 { get() { 1 } }\n";
    // The two property cases use identical sources. RekeyNewMember gives the new q another key, so
    // the diff shows it as one deleted and one added property; the shared name must still keep it
    // from counting as an addition. Without the rekeying, q is simply a kept member. In the alias
    // case only the second parameter list of g changes, from Int64 to Bool. That is enough for a
    // new key, but the first lists agree, so the added g is taken as the replacement of the
    // deleted one and not as a new overriding member.
    ExpectRuleCases(CheckStructAddedMembers,
                    {
                        {"static function hiding an interface default",
                         Package(DEFAULTS + "public struct S <: I {}\n"),
                         Package(DEFAULTS + "public struct S <: I {\n" + hidingFunc + "}\n"),
                         Mode::BOTH,
                         {{RuleId::StructOverridingStaticFuncAdded, {"new:f"}}}},
                        {"instance property hiding an interface default",
                         Package(DEFAULTS + "public struct S <: I {}\n"),
                         Package(DEFAULTS + "public struct S <: I {\n" + hidingProp + "}\n"),
                         Mode::BOTH,
                         {{RuleId::StructOverridingInstancePropAdded, {"new:q"}}}},
                        {"ABI only",
                         Package(DEFAULTS + "public struct S <: I {}\n"),
                         Package(DEFAULTS + "public struct S <: I {\n" + hidingFunc + "}\n"),
                         Mode::API,
                         {}},
                        {"hiding nothing", Struct(""), Struct(hidingFunc), Mode::BOTH, {}},
                        {"an added property with a deleted one's name is a changed one",
                         Package(DEFAULTS + "public struct S <: I {\n" + hidingProp + "}\n"),
                         Package(DEFAULTS + "public struct S <: I {\n" + hidingProp + "}\n"),
                         Mode::BOTH,
                         {},
                         QvCompatTest::RekeyNewMember("S", "q")},
                        {"the same, without the other key",
                         Package(DEFAULTS + "public struct S <: I {\n" + hidingProp + "}\n"),
                         Package(DEFAULTS + "public struct S <: I {\n" + hidingProp + "}\n"),
                         Mode::BOTH,
                         {}},
                        // The diff keys by every parameter list, the signature test by the first only: the added
                        // function replaces the deleted one, whichever side's type manager reads the alias.
                        {"an added function with a deleted one's signature (alias-typed parameter)",
                         Package(DEFAULTS + "public struct Box<T> {}\npublic type Boxed = Box<Int64>\n" +
                                 "public interface J {\n    func g(a: Boxed): Unit {}\n}\n" +
                                 "public struct S <: J {\n    public func g(a: Boxed)(b: Int64): Unit {}\n}\n"),
                         Package(DEFAULTS + "public struct Box<T> {}\npublic type Boxed = Box<Int64>\n" +
                                 "public interface J {\n    func g(a: Boxed): Unit {}\n}\n" +
                                 "public struct S <: J {\n    public func g(a: Boxed)(b: Bool): Unit {}\n}\n"),
                         Mode::BOTH,
                         {}},
                    });
    // The enum checker reports under its own rule id for the same hiding function. The second case
    // repeats the addition on an enum without public: a type that is not visible is left out
    // together with its members.
    ExpectRuleCases(CheckEnumAddedMembers,
                    {
                        {"static function hiding an interface default",
                         Package(DEFAULTS + "public enum E <: I {\n    | A\n}\n"),
                         Package(DEFAULTS + "public enum E <: I {\n    | A\n" + hidingFunc + "}\n"),
                         Mode::BOTH,
                         {{RuleId::EnumOverridingStaticFuncAdded, {"new:f"}}}},
                        {"an enum that is not visible",
                         Package(DEFAULTS + "enum E <: I {\n    | A\n}\n"),
                         Package(DEFAULTS + "enum E <: I {\n    | A\n" + hidingFunc + "}\n"),
                         Mode::BOTH,
                         {}},
                    });
}

// Dsl::IsSameSignature is called with the new member first; the texts it compares do not depend
// on the type manager that resolves them.
TEST(StructEnumMemberRulesTest, SignatureOrderDoesNotMatterForAliasTypes)
{
    // The alias and the type it stands for are declared in both packages, so each side can resolve
    // Boxed by itself.
    const std::string types = "public struct Box<T> {}\npublic type Boxed = Box<Int64>\n";
    // The first parameter list is written with the alias on the old side and as Box<Int64> on the
    // new side, and has to compare as equal. The second list differs on purpose, Int64 against
    // Bool: it gives the two functions different keys, so that the diff lists them as deleted and
    // added instead of pairing them.
    LoadedPair pair(Package(types + "public struct S {\n    public func g(a: Boxed)(b: Int64): Unit {}\n}\n"),
                    Package(types + "public struct S {\n    public func g(a: Box<Int64>)(b: Bool): Unit {}\n}\n"));
    // Fatal, because the lines below use the diff of the loaded pair.
    ASSERT_TRUE(pair.loaded);
    const auto oldS = pair.Find(true, "S");
    // The member diff is looked up by the old struct. Its deleted members come from the old
    // package and its added ones from the new package.
    const auto members = pair.diff->Members(oldS);
    // Confirms that the second parameter list did split g into two entries. It is also what makes
    // the [0] accesses below valid.
    ASSERT_EQ(members.Deleted().size(), 1u);
    ASSERT_EQ(members.Added().size(), 1u);
    // Holds the type managers of both packages, old one first, so a signature test can meet a
    // declaration from either side in either argument position.
    Dsl dsl(pair.diff->oldTypeManager, pair.diff->newTypeManager, true, true);
    // Old member first, then new member first. Both orders must give true, although each g belongs
    // to a different type manager.
    EXPECT_TRUE(dsl.IsSameSignature(members.Deleted()[0], members.Added()[0]));
    EXPECT_TRUE(dsl.IsSameSignature(members.Added()[0], members.Deleted()[0]));
}

// One checker covers member functions and constructors, with separate rule ids for the two: the
// same edit gives StructMemberFuncModifierChanged on m and StructInitModifierChanged on init.
// Return type and const body changes are reported under the rules that are not specific to
// structs.
TEST(StructEnumMemberRulesTest, StructMemberFunctions)
{
    // Modifier changes are counted one by one. Dropping public and gaining static gives two
    // reports on the same pair, and so does exchanging const for unsafe. The mut modifier depends
    // on direction: losing it has a rule of its own that is silent in API mode, while gaining it
    // is an ordinary modifier change. For deprecation the strict form matters: going from plain to
    // strict counts as added, and removing it is no finding. Visibility is taken from the old
    // side, so m going from public to hidden is compared, but an m that was hidden before is not.
    ExpectRuleCases(
        CheckStructMemberFuncs,
        {
            {"made non-public and static: two 162",
             Struct("    public func m(): Unit {}\n"),
             Struct("    static func m(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::StructMemberFuncModifierChanged, MM}, {RuleId::StructMemberFuncModifierChanged, MM}}},
            {"an init made non-public and static: two 172",
             Struct("    public init(a: Int64) {}\n"),
             Struct("    static init(a: Int64) {}\n"),
             Mode::BOTH,
             {{RuleId::StructInitModifierChanged, INITS}, {RuleId::StructInitModifierChanged, INITS}}},
            {"const deleted, unsafe added: two 162",
             Struct("    public const func m(): Int64 { 1 }\n"),
             Struct("    public unsafe func m(): Int64 { 1 }\n"),
             Mode::BOTH,
             {{RuleId::StructMemberFuncModifierChanged, MM}, {RuleId::StructMemberFuncModifierChanged, MM}}},
            {"mut lost",
             Struct("    public mut func m(): Unit {}\n"),
             Struct("    public func m(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::StructMemberFuncMutDeleted, MM}}},
            {"mut lost, ABI only",
             Struct("    public mut func m(): Unit {}\n"),
             Struct("    public func m(): Unit {}\n"),
             Mode::API,
             {}},
            {"mut gained",
             Struct("    public func m(): Unit {}\n"),
             Struct("    public mut func m(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::StructMemberFuncModifierChanged, MM}}},
            {"strict deprecation added",
             Struct("    public func m(): Unit {}\n"),
             Struct("    @Deprecated[strict: true]\n    public func m(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::StructMemberFuncDeprecatedAdded, MM}}},
            {"deprecation made strict",
             Struct("    @Deprecated\n    public func m(): Unit {}\n"),
             Struct("    @Deprecated[strict: true]\n    public func m(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::StructMemberFuncDeprecatedAdded, MM}}},
            {"deprecation removed",
             Struct("    @Deprecated[strict: true]\n    public func m(): Unit {}\n"),
             Struct("    public func m(): Unit {}\n"),
             Mode::BOTH,
             {}},
            {"@Frozen removed from an init",
             Struct("    @Frozen\n    public init(a: Int64) {}\n"),
             Struct("    public init(a: Int64) {}\n"),
             Mode::BOTH,
             {{RuleId::StructInitFrozenDeleted, INITS}}},
            {"return type changed",
             Struct("    public func m(): Int64 { 0 }\n"),
             Struct("    public func m(): Bool { true }\n"),
             Mode::BOTH,
             {{RuleId::FuncReturnTypeChangedNotSubtype, MM}}},
            {"return type narrowed to a class",
             Package(std::string("public interface Shape {}\npublic class Circle <: Shape {}\n") +
                     "public struct S {\n    public func m(): Shape { Circle() }\n}\n"),
             Package(std::string("public interface Shape {}\npublic class Circle <: Shape {}\n") +
                     "public struct S {\n    public func m(): Circle { Circle() }\n}\n"),
             Mode::BOTH,
             {}},
            {"return type narrowed to a struct",
             Package(
                 std::string("public interface Shape {}\n") +
                 "public struct Square <: Shape {}\npublic struct S {\n    public func m(): Shape { Square() }\n}\n"),
             Package(
                 std::string("public interface Shape {}\n") +
                 "public struct Square <: Shape {}\npublic struct S {\n    public func m(): Square { Square() }\n}\n"),
             Mode::BOTH,
             {{RuleId::FuncReturnTypeChangedClassOrInterfaceTypes, MM}}},
            {"body of a const function changed",
             Struct("    public const func m(): Int64 { 1 }\n"),
             Struct("    public const func m(): Int64 { 2 }\n"),
             Mode::BOTH,
             {{RuleId::ConstOrFrozenFuncBodyChanged, MM}}},
            {"a deleted function, from the comparer",
             Struct("    public func m(): Unit {}\n"),
             Struct(""),
             Mode::BOTH,
             {{RuleId::StructMemberFuncDeleted, {"old:m"}}}},
            {"a struct that is not visible",
             Struct("    public func m(): Unit {}\n", "struct S"),
             Struct("    static func m(): Unit {}\n", "struct S"),
             Mode::BOTH,
             {}},
            {"a function that is not visible",
             Struct("    func m(): Unit {}\n"),
             Struct("    static func m(): Unit {}\n"),
             Mode::BOTH,
             {}},
        });
}

// Much of the struct behaviour is repeated under enum rule ids, with one deliberate difference: a
// lost mut gives no report here, even in BOTH mode, whereas on a struct it has a rule of its own.
TEST(StructEnumMemberRulesTest, EnumMemberFunctions)
{
    // Narrowing the return type from Base to Derived is run in ABI mode and stays silent, since a
    // class replaces a class. The last case expects only old:m, because a deleted function has no
    // new declaration to name.
    ExpectRuleCases(CheckEnumMemberFuncs,
                    {
                        {"made non-public and static: two 191",
                         Enum("    public func m(): Unit {}\n"),
                         Enum("    static func m(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::EnumMemberFuncModifierChanged, MM}, {RuleId::EnumMemberFuncModifierChanged, MM}}},
                        {"mut lost: no check",
                         Enum("    public mut func m(): Unit {}\n"),
                         Enum("    public func m(): Unit {}\n"),
                         Mode::BOTH,
                         {}},
                        {"strict deprecation added",
                         Enum("    public func m(): Unit {}\n"),
                         Enum("    @Deprecated[strict: true]\n    public func m(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::EnumMemberFuncDeprecatedAdded, MM}}},
                        {"@Frozen removed",
                         Enum("    @Frozen\n    public func m(): Unit {}\n"),
                         Enum("    public func m(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::EnumMemberFuncFrozenDeleted, MM}}},
                        {"return type narrowed to a subclass",
                         Package(std::string("public open class Base {}\npublic class Derived <: Base {}\n") +
                                 "public enum E {\n    | A\n    public func m(): Base { Base() }\n}\n"),
                         Package(std::string("public open class Base {}\npublic class Derived <: Base {}\n") +
                                 "public enum E {\n    | A\n    public func m(): Derived { Derived() }\n}\n"),
                         Mode::ABI,
                         {}},
                        {"a deleted function, from the comparer",
                         Enum("    public func m(): Unit {}\n"),
                         Enum(""),
                         Mode::BOTH,
                         {{RuleId::EnumMemberFuncDeleted, {"old:m"}}}},
                    });
}

// Properties are matched by name when their keys differ, so a deleted property counts as gone only
// if no visible added one has its name. Kept properties are then compared for modifiers, type,
// deprecation and @Frozen.
TEST(StructEnumMemberRulesTest, MemberProperties)
{
    // Starts with a space and ends with a newline, so it can be appended directly to a property's
    // type.
    const std::string getter = " { get() { 0 } }\n";
    // The form with a setter, used for the properties declared mut. A case that drops or gains mut
    // therefore changes from one accessor text to the other along with the modifier.
    const std::string accessors = " { get() { 0 } set(v) {} }\n";
    // Two cases rekey the new p so that it arrives as deleted plus added. With a public
    // replacement nothing is reported, not even the change from Int64 to Bool; with a hidden
    // replacement the old p counts as deleted. When the key is left alone, the same hiding shows
    // up as a modifier change instead, and together with a gained mut that makes two reports. A
    // changed body in a @Frozen property is reported on the getter, so the labels there are
    // old:get and new:get rather than the property's name.
    ExpectRuleCases(
        CheckStructMemberProps,
        {
            {"deleted",
             Struct("    public prop p: Int64" + getter),
             Struct(""),
             Mode::BOTH,
             {{RuleId::StructMemberPropDeleted, {"old:p"}}}},
            {"deleted while one of its name is added",
             Struct("    public prop p: Int64" + getter),
             Struct("    public prop p: Bool { get() { true } }\n"),
             Mode::BOTH,
             {},
             QvCompatTest::RekeyNewMember("S", "p")},
            {"deleted while a hidden one of its name is added",
             Struct("    public prop p: Int64" + getter),
             Struct("    prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::StructMemberPropDeleted, {"old:p"}}},
             QvCompatTest::RekeyNewMember("S", "p")},
            {"static property drops mut",
             Struct("    public static mut prop p: Int64" + accessors),
             Struct("    public static prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::StructMemberPropModifierChanged, PP}}},
            {"instance property gains static",
             Struct("    public prop p: Int64" + getter),
             Struct("    public static prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::StructMemberPropModifierChanged, PP}}},
            {"made non-public and mut: two 177",
             Struct("    public prop p: Int64" + getter),
             Struct("    mut prop p: Int64" + accessors),
             Mode::BOTH,
             {{RuleId::StructMemberPropModifierChanged, PP}, {RuleId::StructMemberPropModifierChanged, PP}}},
            {"strict deprecation added",
             Struct("    public prop p: Int64" + getter),
             Struct("    @Deprecated[strict: true]\n    public prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::StructMemberPropDeprecatedAdded, PP}}},
            {"type changed",
             Struct("    public prop p: Int64" + getter),
             Struct("    public prop p: Bool { get() { true } }\n"),
             Mode::BOTH,
             {{RuleId::StructMemberPropReturnTypeChanged, PP}}},
            {"@Frozen removed",
             Struct("    @Frozen\n    public prop p: Int64" + getter),
             Struct("    public prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::StructMemberPropFrozenDeleted, PP}}},
            {"@Frozen getter body changed",
             Struct("    @Frozen\n    public prop p: Int64" + getter),
             Struct("    @Frozen\n    public prop p: Int64 { get() { 1 } }\n"),
             Mode::BOTH,
             {{RuleId::ConstOrFrozenFuncBodyChanged, {"old:get", "new:get"}}}},
        });
    // Gaining and losing static are both modifier changes for an enum property, but dropping mut
    // is not checked, unlike the static struct property above. The @Frozen case runs in API mode
    // and expects silence.
    ExpectRuleCases(CheckEnumMemberProps,
                    {
                        {"deleted",
                         Enum("    public prop p: Int64" + getter),
                         Enum(""),
                         Mode::BOTH,
                         {{RuleId::EnumMemberPropDeleted, {"old:p"}}}},
                        {"gains static",
                         Enum("    public prop p: Int64" + getter),
                         Enum("    public static prop p: Int64" + getter),
                         Mode::BOTH,
                         {{RuleId::EnumMemberPropModifierChanged, PP}}},
                        {"loses static",
                         Enum("    public static prop p: Int64" + getter),
                         Enum("    public prop p: Int64" + getter),
                         Mode::BOTH,
                         {{RuleId::EnumMemberPropModifierChanged, PP}}},
                        {"drops mut: no check",
                         Enum("    public mut prop p: Int64" + accessors),
                         Enum("    public prop p: Int64" + getter),
                         Mode::BOTH,
                         {}},
                        {"type changed",
                         Enum("    public prop p: Int64" + getter),
                         Enum("    public prop p: Bool { get() { true } }\n"),
                         Mode::BOTH,
                         {{RuleId::EnumMemberPropReturnTypeChanged, PP}}},
                        {"@Frozen removed",
                         Enum("    @Frozen\n    public prop p: Int64" + getter),
                         Enum("    public prop p: Int64" + getter),
                         Mode::API,
                         {}},
                    });
}

} // namespace
