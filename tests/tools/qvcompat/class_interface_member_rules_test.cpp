// The member rules of classes and interfaces over loaded pairs, and the interface's list of cached
// member names over hand-made nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/member_rules.h"

namespace {

using QvCompatTest::Entry;
using QvCompatTest::ExpectRuleCases;
using QvCompatTest::Mode;

// Both versions of a case are wrapped here, so the package line is the same in old and new and
// can't itself be a change.
std::string Package(const std::string& body)
{
    return "public package p\n" + body;
}

// members is pasted as it stands, so each member brings its own indentation and line end. Pass
// head to change the declaration line, as the case with an interface that is not visible does.
std::string Interface(const std::string& members, const std::string& head = "public interface I")
{
    return Package(head + " {\n" + members + "}\n");
}

// The default head is public, because the class rules tried below report nothing for a class that
// is not visible; the cases for that pass "class C".
std::string Class(const std::string& members, const std::string& head = "public open class C")
{
    return Package(head + " {\n" + members + "}\n");
}

// Expected nodes of an entry about a function f found in both versions: the old declaration, then
// the new one. An entry about an addition or a deletion names one side, such as {"new:b"}.
const std::vector<std::string> FF = {"old:f", "new:f"};
const std::vector<std::string> PP = {"old:p", "new:p"};

// The last member of the old interface divides the additions: a new member ahead of it counts as
// inserted, one behind it as appended. With a as the old member, the order b, a gives
// InterfaceMemberFuncWithoutDefaultAdded for an abstract b, while a, b gives the ApiOnly rule,
// which an ABI run leaves out. If the old last member is gone, as when a, z becomes a, b, then b
// counts as inserted although it follows a. An old interface without members makes b appended.
TEST(ClassInterfaceMemberRulesTest, InterfaceMembersAdded)
{
    // A function without a body is abstract; the cases that need a default implementation write {}
    // after it.
    const std::string a = "    func a(): Unit\n";
    const std::string b = "    func b(): Unit\n";
    const std::string abstractJ = "public interface J {\n    func b(): Unit\n}\n";
    // Added properties are reported by this function too, not by CheckInterfaceMemberProps; a
    // default property counts when it is inserted and gives nothing when appended. An added
    // function that shares its name with a deleted one is paired with it, so f(a: Int64) turned
    // into f(a: Bool) gives one parameter type entry instead of a deletion and an addition.
    ExpectRuleCases(
        CheckInterfaceMemberFuncs,
        {
            {"abstract function appended",
             Interface(a),
             Interface(a + b),
             Mode::BOTH,
             {{RuleId::InterfaceMemberFuncWithoutDefaultAddedApiOnly, {"new:b"}}}},
            {"abstract function appended, ABI only: nothing", Interface(a), Interface(a + b), Mode::ABI, {}},
            {"abstract function inserted before the old last member",
             Interface(a),
             Interface(b + a),
             Mode::BOTH,
             {{RuleId::InterfaceMemberFuncWithoutDefaultAdded, {"new:b"}}}},
            {"default function inserted",
             Interface(a),
             Interface("    func b(): Unit {}\n" + a),
             Mode::BOTH,
             {{RuleId::InterfaceMemberFuncAdded, {"new:b"}}}},
            {"default function inserted, implementing an inherited abstract one",
             Package(abstractJ + "public interface I <: J {\n" + a + "}\n"),
             Package(abstractJ + "public interface I <: J {\n    func b(): Unit {}\n" + a + "}\n"),
             Mode::BOTH,
             {{RuleId::InterfaceMemberFuncWithoutDefaultAddedApiOnly, {"new:b"}}}},
            {"static default function hiding an inherited default",
             Package("public interface J {\n    func b(): Unit {}\n}\npublic interface I <: J {\n" + a + "}\n"),
             Package("public interface J {\n    func b(): Unit {}\n}\npublic interface I <: J {\n" + a +
                     "    static func b(): Unit {}\n}\n"),
             Mode::ABI,
             {{RuleId::InterfaceOverridingStaticFuncAdded, {"new:b"}}}},
            {"old last member deleted: every added member is inserted",
             Interface(a + "    func z(): Unit\n"),
             Interface(a + b),
             Mode::BOTH,
             {{RuleId::InterfaceMemberFuncDeleted, {"old:z"}},
              {RuleId::InterfaceMemberFuncWithoutDefaultAdded, {"new:b"}}}},
            {"the old interface had no member",
             Interface(""),
             Interface(b),
             Mode::BOTH,
             {{RuleId::InterfaceMemberFuncWithoutDefaultAddedApiOnly, {"new:b"}}}},
            {"an added function with a deleted one's name: compared instead",
             Interface("    func f(a: Int64): Unit\n"),
             Interface("    func f(a: Bool): Unit\n"),
             Mode::BOTH,
             {{RuleId::FuncParamTypeChangedNotParentType, {"old:f", "new:f", "old:a", "new:a"}}}},
            {"abstract property inserted",
             Interface(a),
             Interface("    prop q: Int64\n" + a),
             Mode::BOTH,
             {{RuleId::InterfaceMemberPropWithoutDefaultAdded, {"new:q"}}}},
            {"default property appended",
             Interface(a),
             Interface(a + "    prop q: Int64 { get() { 0 } }\n"),
             Mode::BOTH,
             {}},
            {"default property inserted",
             Interface(a),
             Interface("    prop q: Int64 { get() { 0 } }\n" + a),
             Mode::BOTH,
             {{RuleId::InterfaceMemberPropAdded, {"new:q"}}}},
            {"functions are placed before properties",
             Interface(a),
             Interface("    prop q: Int64\n" + b + a + "    func c(): Unit\n"),
             Mode::BOTH,
             {{RuleId::InterfaceMemberFuncWithoutDefaultAdded, {"new:b"}},
              {RuleId::InterfaceMemberPropWithoutDefaultAdded, {"new:q"}},
              {RuleId::InterfaceMemberFuncWithoutDefaultAddedApiOnly, {"new:c"}}}},
            {"an interface that is not visible",
             Interface(a, "interface I"),
             Interface(b + a, "interface I"),
             Mode::BOTH,
             {}},
        });
}

// Order is judged on the members that both versions have. Additions and deletions in between don't
// count as reordering; they are reported by their own rules.
TEST(ClassInterfaceMemberRulesTest, InterfaceMemberOrder)
{
    const std::string a = "    func a(): Unit\n";
    const std::string b = "    func b(): Unit\n";
    const std::string c = "    func c(): Unit\n";
    // Going from a, b, c to c, b, a gives one entry that names the old interface, however many
    // members moved. From a, b to a, c, b the survivors are still a, b, so just the addition of c
    // is reported. The order matters to the ABI alone: the same kind of swap in an API run expects
    // nothing.
    ExpectRuleCases(CheckInterfaceMemberFuncs,
                    {
                        {"survivors swapped: one entry for the interface",
                         Interface(a + b + c),
                         Interface(c + b + a),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberOrderChanged, {"old:I"}}}},
                        {"a property moved ahead of a function",
                         Interface(a + "    prop q: Int64\n"),
                         Interface("    prop q: Int64\n" + a),
                         Mode::ABI,
                         {{RuleId::InterfaceMemberOrderChanged, {"old:I"}}}},
                        {"survivors swapped, API only: nothing", Interface(a + b), Interface(b + a), Mode::API, {}},
                        {"a name met twice in an unchanged interface",
                         Interface(a + a),
                         Interface(a + a),
                         Mode::ABI,
                         {{RuleId::InterfaceMemberOrderChanged, {"old:I"}}}},
                        {"a member added between them: no order change",
                         Interface(a + b),
                         Interface(a + c + b),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberFuncWithoutDefaultAdded, {"new:c"}}}},
                        {"a member deleted between them: no order change",
                         Interface(a + c + b),
                         Interface(a + b),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberFuncDeleted, {"old:c"}}}},
                    });
}

TEST(ClassInterfaceMemberRulesTest, InterfaceKeptFunctions)
{
    // Each case keeps everything but the tested property equal, so a second entry would mean that
    // one check sets off another. The cases that add or delete const or @Frozen have the same body
    // on both sides and expect the modifier rule alone; the body rule is tried with const on both
    // sides and 1 changed to 2. Dropping mut and adding unsafe at once expects two entries, so the
    // first finding must not end the comparison.
    ExpectRuleCases(CheckInterfaceMemberFuncs,
                    {
                        {"return type changed",
                         Interface("    func f(): Int64\n"),
                         Interface("    func f(): Bool\n"),
                         Mode::BOTH,
                         {{RuleId::FuncReturnTypeChanged, FF}}},
                        {"static deleted",
                         Interface("    static func f(): Unit {}\n"),
                         Interface("    func f(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberStaticDeleted, FF}}},
                        {"static added",
                         Interface("    func f(): Unit {}\n"),
                         Interface("    static func f(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberStaticAdded, FF}}},
                        {"mut deleted, unsafe added",
                         Interface("    mut func f(): Unit\n"),
                         Interface("    unsafe func f(): Unit\n"),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberMutDeleted, FF}, {RuleId::InterfaceMemberFuncUnsafeAdded, FF}}},
                        {"mut added",
                         Interface("    func f(): Unit\n"),
                         Interface("    mut func f(): Unit\n"),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberFuncMutAdded, FF}}},
                        {"const deleted",
                         Interface("    const func f(): Int64 { 1 }\n"),
                         Interface("    func f(): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberFuncConstDeleted, FF}}},
                        {"const added",
                         Interface("    func f(): Int64 { 1 }\n"),
                         Interface("    const func f(): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberFuncConstAdded, FF}}},
                        {"@Frozen deleted",
                         Interface("    @Frozen\n    func f(): Int64 { 1 }\n"),
                         Interface("    func f(): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberFuncFrozenDeleted, FF}}},
                        {"strict deprecation added",
                         Interface("    func f(): Unit\n"),
                         Interface("    @Deprecated[strict: true]\n    func f(): Unit\n"),
                         Mode::BOTH,
                         {{RuleId::InterfaceMemberFuncDeprecatedChanged, FF}}},
                        {"body of a const function changed",
                         Interface("    const func f(): Int64 { 1 }\n"),
                         Interface("    const func f(): Int64 { 2 }\n"),
                         Mode::BOTH,
                         {{RuleId::ConstOrFrozenFuncBodyChanged, FF}}},
                    });
}

// Covers deleted and kept properties. Added ones are tested in InterfaceMembersAdded, because
// CheckInterfaceMemberFuncs reports them.
TEST(ClassInterfaceMemberRulesTest, InterfaceProperties)
{
    const std::string p = "    prop p: Int64\n";
    // The case with a deleted property and an added one of its name loads the same source twice
    // and relies on its last argument, RekeyNewMember, to keep the two p from being matched.
    // Unlike functions of one name, they are not compared instead: the deletion is reported. A
    // changed @Frozen getter is reported on the accessor, with nodes named get, and not on the
    // property p.
    ExpectRuleCases(
        CheckInterfaceMemberProps,
        {
            {"deleted", Interface(p), Interface(""), Mode::BOTH, {{RuleId::InterfaceMemberPropDeleted, {"old:p"}}}},
            {"deleted while one of its name is added",
             Interface(p),
             Interface(p),
             Mode::BOTH,
             {{RuleId::InterfaceMemberPropDeleted, {"old:p"}}},
             QvCompatTest::RekeyNewMember("I", "p")},
            {"static added",
             Interface("    prop p: Int64 { get() { 0 } }\n"),
             Interface("    static prop p: Int64 { get() { 0 } }\n"),
             Mode::BOTH,
             {{RuleId::InterfaceMemberStaticAdded, PP}}},
            {"mut added",
             Interface(p),
             Interface("    mut prop p: Int64\n"),
             Mode::BOTH,
             {{RuleId::InterfaceMemberPropMutAdded, PP}}},
            {"mut deleted",
             Interface("    mut prop p: Int64\n"),
             Interface(p),
             Mode::BOTH,
             {{RuleId::InterfaceMemberMutDeleted, PP}}},
            {"type changed",
             Interface(p),
             Interface("    prop p: Bool\n"),
             Mode::BOTH,
             {{RuleId::InterfaceMemberPropReturnTypeChanged, PP}}},
            {"strict deprecation added, @Frozen deleted",
             Interface("    @Frozen\n    prop p: Int64 { get() { 0 } }\n"),
             Interface("    @Deprecated[strict: true]\n    prop p: Int64 { get() { 0 } }\n"),
             Mode::BOTH,
             {{RuleId::InterfaceMemberPropDeprecatedChanged, PP}, {RuleId::InterfaceMemberPropFrozenDeleted, PP}}},
            {"@Frozen getter body changed",
             Interface("    @Frozen\n    prop p: Int64 { get() { 0 } }\n"),
             Interface("    @Frozen\n    prop p: Int64 { get() { 1 } }\n"),
             Mode::BOTH,
             {{RuleId::ConstOrFrozenFuncBodyChanged, {"old:get", "new:get"}}}},
        });
}

TEST(ClassInterfaceMemberRulesTest, ClassMembers)
{
    // Put in front of both versions, so these types are no change themselves. Derived is a
    // subclass of Base, which the case with a narrowed return type needs.
    const std::string types = "public open class Base {}\npublic class Derived <: Base {}\npublic struct Point {}\n";
    // For a function that is not open, Int64 to Bool is reported, but Base to Derived is not,
    // because a subtype still fits where the old type was expected. An open function gets
    // OpenFuncReturnTypeChanged for the same change and no second entry from the subtype rule. The
    // constructor case shows that deletions of init are also reported through this function.
    // Private functions and classes that are not visible expect nothing, even with a changed
    // return type.
    ExpectRuleCases(CheckClassMemberFuncs,
                    {
                        {"return type changed",
                         Class("    public func f(): Int64 { 0 }\n"),
                         Class("    public func f(): Bool { true }\n"),
                         Mode::BOTH,
                         {{RuleId::FuncReturnTypeChangedNotSubtype, FF}}},
                        {"return type narrowed to a class",
                         Package(types + "public class C {\n    public func f(): Base { Base() }\n}\n"),
                         Package(types + "public class C {\n    public func f(): Derived { Derived() }\n}\n"),
                         Mode::BOTH,
                         {}},
                        {"open function: 18 only",
                         Class("    public open func f(): Int64 { 0 }\n"),
                         Class("    public open func f(): Bool { true }\n"),
                         Mode::BOTH,
                         {{RuleId::OpenFuncReturnTypeChanged, FF}}},
                        {"static function: 16",
                         Class("    public static func f(): Int64 { 0 }\n"),
                         Class("    public static func f(): Bool { true }\n"),
                         Mode::API,
                         {{RuleId::FuncReturnTypeChangedNotSubtype, FF}}},
                        {"body of a @Frozen function changed",
                         Class("    @Frozen\n    public func f(): Int64 { 0 }\n"),
                         Class("    @Frozen\n    public func f(): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {{RuleId::ConstOrFrozenFuncBodyChanged, FF}}},
                        {"a deleted constructor, from the comparer",
                         Class("    public init(a: Int64) {}\n"),
                         Class(""),
                         Mode::BOTH,
                         {{RuleId::ClassCtorDeleted, {"old:init"}}}},
                        {"a private function",
                         Class("    private func f(): Int64 { 0 }\n"),
                         Class("    private func f(): Bool { true }\n"),
                         Mode::BOTH,
                         {}},
                        {"a class that is not visible",
                         Class("    public func f(): Int64 { 0 }\n", "class C"),
                         Class("    public func f(): Bool { true }\n", "class C"),
                         Mode::BOTH,
                         {}},
                    });
    // Changing the type also changes the getter body from 0 to true, but that property is not
    // @Frozen, so the type entry stands alone. In the setter case both getters are equal and just
    // set is reported, again on the accessor. A protected property is checked like a public one; a
    // private one is left out.
    ExpectRuleCases(CheckClassMemberProps,
                    {
                        {"type changed",
                         Class("    public prop p: Int64 { get() { 0 } }\n"),
                         Class("    public prop p: Bool { get() { true } }\n"),
                         Mode::BOTH,
                         {{RuleId::ClassMemberPropReturnTypeChanged, PP}}},
                        {"@Frozen setter body changed",
                         Class("    @Frozen\n    public mut prop p: Int64 { get() { 0 } set(v) {} }\n"),
                         Class("    @Frozen\n    public mut prop p: Int64 { get() { 0 } set(v) { let w = v } }\n"),
                         Mode::BOTH,
                         {{RuleId::ConstOrFrozenFuncBodyChanged, {"old:set", "new:set"}}}},
                        {"a protected property",
                         Class("    protected prop p: Int64 { get() { 0 } }\n"),
                         Class("    protected prop p: Bool { get() { true } }\n"),
                         Mode::BOTH,
                         {{RuleId::ClassMemberPropReturnTypeChanged, PP}}},
                        {"a private property",
                         Class("    private prop p: Int64 { get() { 0 } }\n"),
                         Class("    private prop p: Bool { get() { true } }\n"),
                         Mode::BOTH,
                         {}},
                    });
}

TEST(ClassInterfaceMemberRulesTest, CachedMemberNames)
{
    QvCompatTest::World world;
    auto* func = QvCompatTest::World::MemberFunc("f", {});
    // Set by hand to a text that no mangler was asked for, so finding it in the result shows that
    // the stored field was read.
    func->mangledName = "$f";
    // Its mangledName stays empty, to show what the list holds for a member whose name has not
    // been computed.
    auto* prop = QvCompatTest::Named(new Quorvel::AST::PropDecl(), "p");
    auto* var = QvCompatTest::Named(new Quorvel::AST::VarDecl(), "v");
    // The variable gets a stored name as well, so its absence from the result comes from its kind
    // and not from an empty field.
    var->mangledName = "$v";
    // A function behind the variable shows that the scan skips that member and goes on, instead of
    // ending there.
    auto* later = QvCompatTest::World::MemberFunc("g", {});
    later->mangledName = "$g";
    auto& iface = world.Interface("I", {func, prop, var, later});
    // Only functions and properties, as cached: nothing is computed for the property.
    EXPECT_EQ(CollectCachedMemberMangledNames(&iface), (std::vector<std::string>{"$f", "", "$g"}));
    // Reading the list must not fill in the name as a side effect; the empty second element above
    // is the field as it was.
    EXPECT_TRUE(prop->mangledName.empty());
    // The null member comes after a valid one, so the scan has to reach it. It must throw there,
    // neither skipping the gap nor returning the names found so far.
    auto& holed = world.Interface("H", {QvCompatTest::World::MemberFunc("f", {}), nullptr});
    EXPECT_THROW(CollectCachedMemberMangledNames(&holed), Quorvel::NullPointerException);
}

} // namespace
