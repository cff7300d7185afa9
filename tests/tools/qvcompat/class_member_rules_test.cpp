// The class-member rules over loaded pairs: one table per rule group, each row a change of one
// class and the entries it must give in its mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/class_member_rules.h"

namespace {

using namespace QvCompatTest;

// A package holding `body`.
std::string Pkg(const std::string& body)
{
    // The package line must come first, so callers pass declarations only. The newline at the end
    // closes the last line, because ClassC and Derived both end their text in a bare brace.
    return "package p\n" + body + "\n";
}

// A public open class C with these members (one a line).
std::string ClassC(const std::string& members, const std::string& head = "public open class C")
{
    // Nothing is put between the members and the closing brace, so each member passed in has to
    // bring its own newline. An empty string gives an empty class body, which the tables use for a
    // side that lacks the member. The head can be replaced to vary the class's own modifiers, as
    // when a row needs an abstract class or one that is not public.
    return Pkg(head + " {\n" + members + "}");
}

// Parent classes for the overriding rows. Base offers a static and an open member of each kind,
// function and property, all with bodies. The members of Shape have no body, so they are abstract
// and a subclass that declares them implements them. A row picks its parent to choose between
// overriding and implementing.
const std::string BASE = "public open class Base {\n"
                         "    public static func s(): Unit {}\n"
                         "    public static prop sp: Int64 { get() { 0 } }\n"
                         "    public open func f(): Unit {}\n"
                         "    public open prop fp: Int64 { get() { 0 } }\n"
                         "}\n"
                         "public abstract class Shape {\n"
                         "    public func area(): Int64\n"
                         "    public prop side: Int64\n"
                         "}\n";

// D is abstract so that it may leave area and side of Shape unimplemented, which the old side of
// the Shape rows does by passing no members.
std::string Derived(const std::string& members, const std::string& super = "Base")
{
    // BASE is repeated unchanged on both sides of a pair, so the member text of D is the only
    // difference a row introduces.
    return Pkg(BASE + "public abstract class D <: " + super + " {\n" + members + "}");
}

// Every row starts from an empty D and adds one member on the new side, hence the entries that
// name new declarations. What the member matches in the parent decides the rule: a static or open
// member with a body gives an overriding entry, while a bodiless one gives a WithoutDefault entry
// instead, never both.
TEST(ClassMemberRulesTest, AddedOverridingMembers)
{
    // The mode rows split the rules two ways. The static overriding entry disappears under API,
    // and the entry for implementing an abstract function disappears under ABI, so a BOTH row
    // alone does not show which mode an entry belongs to. The last two rows cover members that
    // pair with nothing in the parent, a fresh function and a constructor, and give no entry.
    ExpectRuleCases(
        CheckClassMemberOverridingAdded,
        {
            {"static function overriding a static one",
             Derived(""),
             Derived("    public static func s(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::ClassOverridingStaticFuncAdded, {"new:s"}}}},
            {"static property overriding a static one",
             Derived(""),
             Derived("    public static prop sp: Int64 { get() { 1 } }\n"),
             Mode::BOTH,
             {{RuleId::ClassOverridingStaticPropAdded, {"new:sp"}}}},
            {"static overriding is ABI only",
             Derived(""),
             Derived("    public static func s(): Unit {}\n"),
             Mode::API,
             {}},
            {"instance function overriding an open one",
             Derived(""),
             Derived("    public func f(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::ClassOverridingInstanceFuncAdded, {"new:f"}}}},
            {"instance property overriding an open one",
             Derived(""),
             Derived("    public prop fp: Int64 { get() { 1 } }\n"),
             Mode::BOTH,
             {{RuleId::ClassOverridingInstancePropAdded, {"new:fp"}}}},
            {"abstract function implemented: 242, not 244",
             Derived("", "Shape"),
             Derived("    public func area(): Int64 { 1 }\n", "Shape"),
             Mode::BOTH,
             {{RuleId::ClassMemberFuncWithoutDefaultAdded, {"new:area"}}}},
            {"abstract property implemented: 243, not 245",
             Derived("", "Shape"),
             Derived("    public prop side: Int64 { get() { 1 } }\n", "Shape"),
             Mode::BOTH,
             {{RuleId::ClassMemberPropWithoutDefaultAdded, {"new:side"}}}},
            {"implementing an abstract member is API only",
             Derived("", "Shape"),
             Derived("    public func area(): Int64 { 1 }\n", "Shape"),
             Mode::ABI,
             {}},
            {"a new member matching nothing", Derived(""), Derived("    public func g(): Unit {}\n"), Mode::BOTH, {}},
            {"a constructor is not looked at", Derived(""), Derived("    public init() {}\n"), Mode::BOTH, {}},
        });
}

// Position decides here: an added open member is reported only when a kept open member follows it.
// With a and q kept, the new order n, a, q puts n ahead of both and gives an entry, while a, q, n
// puts it behind both and gives none.
TEST(ClassMemberRulesTest, AddedOpenMembersBeforeTheLastKeptOne)
{
    // One function and one property are kept, so an added member of either kind stands before, or
    // after, a kept member of its own kind as well as the other kind. The expected entries
    // therefore hold whether positions are counted per kind or over all open members.
    const std::string kept = "    public open func a(): Unit {}\n    public open prop q: Int64 { get() { 0 } }\n";
    // In the row with no kept open member, the function a stays but is not open, so n has nothing
    // to come before and is not reported. The abstract row shows that a function without a body
    // counts as open though it lacks the open modifier; its class head is made abstract on both
    // sides so that the head does not change as well.
    ExpectRuleCases(CheckClassOpenMemberAdded,
                    {
                        {"open function added before the last kept one",
                         ClassC(kept),
                         ClassC("    public open func n(): Unit {}\n" + kept),
                         Mode::BOTH,
                         {{RuleId::ClassOpenMemberFuncAdded, {"new:n"}}}},
                        {"open property added before the last kept one",
                         ClassC(kept),
                         ClassC("    public open prop r: Int64 { get() { 0 } }\n" + kept),
                         Mode::BOTH,
                         {{RuleId::ClassOpenMemberPropAdded, {"new:r"}}}},
                        {"added after every kept open member",
                         ClassC(kept),
                         ClassC(kept + "    public open func n(): Unit {}\n"),
                         Mode::BOTH,
                         {}},
                        {"no kept open member",
                         ClassC("    public func a(): Unit {}\n"),
                         ClassC("    public open func n(): Unit {}\n    public func a(): Unit {}\n"),
                         Mode::BOTH,
                         {}},
                        {"an added member that is not open",
                         ClassC(kept),
                         ClassC("    public func n(): Unit {}\n" + kept),
                         Mode::BOTH,
                         {}},
                        {"an abstract member counts as open",
                         ClassC(kept, "public abstract class C"),
                         ClassC("    public func n(): Unit\n" + kept, "public abstract class C"),
                         Mode::BOTH,
                         {{RuleId::ClassOpenMemberFuncAdded, {"new:n"}}}},
                        {"ABI only", ClassC(kept), ClassC("    public open func n(): Unit {}\n" + kept), Mode::API, {}},
                    });
}

// The lists of open members are compared position by position, and only when they have the same
// length. The first differing position is passed over and each later one gives an entry. For a, b,
// c, d against b, a, d, c all four positions differ, so positions 1, 2 and 3 give three entries.
// For a, b, c against c, b, a position 0 is passed over, position 1 agrees and position 2 gives
// the single entry.
TEST(ClassMemberRulesTest, OrderOfOpenMembers)
{
    // Builds C with one open function per name, in the order given. The functions are alike except
    // for their names, so two lists differ only in which names they hold and where.
    auto funcs = [](const std::vector<std::string>& names) {
        std::string members;
        for (const auto& name : names) {
            members += "    public open func " + name + "(): Unit {}\n";
        }
        return ClassC(members);
    };
    // The entry names the old class and not the member that moved, so all reported positions in
    // one class give identical entries. The four-function row lists it three times because repeats
    // are kept and not merged.
    const Entry funcOrder{RuleId::ClassOpenMemberFuncOrderChanged, {"old:C"}};
    // The row from a, b to a, c shows that what is skipped is the first difference, not position
    // 0: position 0 agrees, position 1 is the first to differ, and nothing is left to report. In
    // the row with x, that function moves from second to first place, but it is not open, so the
    // compared list is a, b on both sides.
    ExpectRuleCases(
        CheckClassOpenMemberOrder,
        {
            {"[a, b, c] to [b, a, c]: one entry, at position 1",
             funcs({"a", "b", "c"}),
             funcs({"b", "a", "c"}),
             Mode::BOTH,
             {funcOrder}},
            {"[a, b, c] to [c, b, a]: the last position only",
             funcs({"a", "b", "c"}),
             funcs({"c", "b", "a"}),
             Mode::BOTH,
             {funcOrder}},
            {"[a, b, c, d] to [b, a, d, c]: every later differing position",
             funcs({"a", "b", "c", "d"}),
             funcs({"b", "a", "d", "c"}),
             Mode::BOTH,
             {funcOrder, funcOrder, funcOrder}},
            {"[a, b] to [b, a]: the second position", funcs({"a", "b"}), funcs({"b", "a"}), Mode::BOTH, {funcOrder}},
            {"[a, b] to [a, c]: the first difference is not reported",
             funcs({"a", "b"}),
             funcs({"a", "c"}),
             Mode::BOTH,
             {}},
            {"[a, b] to [a, b, c]: lengths differ", funcs({"a", "b"}), funcs({"a", "b", "c"}), Mode::BOTH, {}},
            {"[a, b] to [c, a, b]: lengths differ, whatever the order",
             funcs({"a", "b"}),
             funcs({"c", "a", "b"}),
             Mode::BOTH,
             {}},
            {"properties",
             ClassC("    public open prop a: Int64 { get() { 0 } }\n    public open prop b: Int64 { get() { 0 } }\n"),
             ClassC("    public open prop b: Int64 { get() { 0 } }\n    public open prop a: Int64 { get() { 0 } }\n"),
             Mode::BOTH,
             {{RuleId::ClassOpenMemberPropOrderChanged, {"old:C"}}}},
            {"members that are not open do not count",
             ClassC("    public open func a(): Unit {}\n    public func x(): Unit {}\n    public open func b(): "
                    "Unit {}\n"),
             ClassC("    public func x(): Unit {}\n    public open func a(): Unit {}\n    public open func b(): "
                    "Unit {}\n"),
             Mode::BOTH,
             {}},
            {"ABI only", funcs({"a", "b", "c"}), funcs({"b", "a", "c"}), Mode::API, {}},
        });
}

// The new side keeps C and drops its member, so the outcome depends on the property's old
// modifiers. Public properties are reported, static or not, and protected ones only when they are
// instance properties; private ones never are. The last row leaves public off the new class head,
// and then the loss of a public property gives no entry, because the class itself is no longer
// visible on the new side.
TEST(ClassMemberRulesTest, DeletedProperties)
{
    // The deleted function row keeps this rule to properties: a public function that vanishes in
    // the same way gives nothing here.
    ExpectRuleCases(
        CheckClassMemberPropDeleted,
        {
            {"protected static property",
             ClassC("    protected static prop p: Int64 { get() { 0 } }\n"),
             ClassC(""),
             Mode::BOTH,
             {}},
            {"protected instance property",
             ClassC("    protected prop p: Int64 { get() { 0 } }\n"),
             ClassC(""),
             Mode::BOTH,
             {{RuleId::ClassMemberPropDeleted, {"old:p"}}}},
            {"public static property",
             ClassC("    public static prop p: Int64 { get() { 0 } }\n"),
             ClassC(""),
             Mode::BOTH,
             {{RuleId::ClassMemberPropDeleted, {"old:p"}}}},
            {"private property", ClassC("    private prop p: Int64 { get() { 0 } }\n"), ClassC(""), Mode::BOTH, {}},
            {"deleted function", ClassC("    public func f(): Unit {}\n"), ClassC(""), Mode::BOTH, {}},
            {"class not global-visible on the new side",
             ClassC("    public prop p: Int64 { get() { 0 } }\n"),
             ClassC("", "open class C"),
             Mode::BOTH,
             {}},
        });
}

// A class C with one member `member` before and `after` after.
RuleCase Kept(const char* what, const std::string& before, const std::string& after, Mode mode,
              std::vector<Entry> expected)
{
    // The four spaces indent only the first line of the member, so a member with an annotation has
    // to carry its own line break and indent for the declaration below it. Both sides use the
    // default class head, which leaves the member as the only change. The two texts should declare
    // the same kind and name, otherwise the row describes a deletion and an addition and not a
    // kept member.
    return {what, ClassC("    " + before + "\n"), ClassC("    " + after + "\n"), mode, std::move(expected)};
}

// Only narrowing is reported: public to protected, protected to private and public to internal
// give entries, and private to public gives none. Functions, constructors and properties each have
// their own rule id. The entries name the old declaration alone, unlike those of the modifier and
// annotation rules below, which name both.
TEST(ClassMemberRulesTest, KeptMemberVisibility)
{
    ExpectRuleCases(
        CheckClassMemberVisibilityChanged,
        {
            Kept("public function made protected", "public func f(): Unit {}", "protected func f(): Unit {}",
                 Mode::BOTH, {{RuleId::ClassMemberFuncVisibilityChanged, {"old:f"}}}),
            Kept("protected function made private", "protected func f(): Unit {}", "private func f(): Unit {}",
                 Mode::BOTH, {{RuleId::ClassMemberFuncVisibilityChanged, {"old:f"}}}),
            Kept("private function made public", "private func f(): Unit {}", "public func f(): Unit {}", Mode::BOTH,
                 {}),
            Kept("public constructor made internal", "public init() {}", "internal init() {}", Mode::BOTH,
                 {{RuleId::ClassCtorVisibilityChanged, {"old:init"}}}),
            Kept("public property made protected", "public prop p: Int64 { get() { 0 } }",
                 "protected prop p: Int64 { get() { 0 } }", Mode::BOTH,
                 {{RuleId::ClassMemberPropVisibilityChanged, {"old:p"}}}),
            // PUBLIC and PROTECTED on one member read as public made protected, unchanged or not.
            Kept("unchanged member both public and protected", "@Attributes[12]\n    public func f(): Unit {}",
                 "@Attributes[12]\n    public func f(): Unit {}", Mode::BOTH,
                 {{RuleId::ClassMemberFuncVisibilityChanged, {"old:f"}}}),
        });
    // Functions (pass 1) come before properties (pass 2), whatever the member order.
    ExpectRuleCases(CheckClassMemberVisibilityChanged,
                    {{"functions first",
                      ClassC("    public prop p: Int64 { get() { 0 } }\n    public func f(): Unit {}\n"),
                      ClassC("    private prop p: Int64 { get() { 0 } }\n    private func f(): Unit {}\n"),
                      Mode::BOTH,
                      {{RuleId::ClassMemberFuncVisibilityChanged, {"old:f"}},
                       {RuleId::ClassMemberPropVisibilityChanged, {"old:p"}}}}});
}

// Each table covers one check over a member present on both sides, and each entry lists the old
// declaration first and then the new one. Most of these checks look at one direction of change or
// leave some kinds of member out, so the rows with no entries mark those limits and matter as much
// as the others.
TEST(ClassMemberRulesTest, KeptMemberModifiers)
{
    // Both directions count for static, each under its own rule id, and a function that is static
    // on both sides gives nothing.
    ExpectRuleCases(
        CheckClassMemberFuncStaticChanged,
        {
            Kept("function made static", "public func f(): Unit {}", "public static func f(): Unit {}", Mode::BOTH,
                 {{RuleId::ClassMemberFuncStaticAdded, {"old:f", "new:f"}}}),
            Kept("function no longer static", "public static func f(): Unit {}", "public func f(): Unit {}", Mode::BOTH,
                 {{RuleId::ClassMemberFuncStaticDeleted, {"old:f", "new:f"}}}),
            Kept("static kept", "public static func f(): Unit {}", "public static func f(): Unit {}", Mode::BOTH, {}),
        });
    // Both directions are reported here too, but gaining open produces no entry under API: the
    // first two rows have the same change and differ only in mode.
    ExpectRuleCases(
        CheckClassMemberFuncOpenChanged,
        {
            Kept("function made open", "public func f(): Unit {}", "public open func f(): Unit {}", Mode::BOTH,
                 {{RuleId::ClassMemberFuncOpenAdded, {"old:f", "new:f"}}}),
            Kept("made open is ABI only", "public func f(): Unit {}", "public open func f(): Unit {}", Mode::API, {}),
            Kept("function no longer open", "public open func f(): Unit {}", "public func f(): Unit {}", Mode::BOTH,
                 {{RuleId::ClassMemberFuncOpenDeleted, {"old:f", "new:f"}}}),
        });
    // The protected row differs from the deletion rule, where a protected static property is
    // exempt: losing static is still reported here. In the last row the property becomes static
    // and private at once, and this check stays silent, so a new declaration that has turned
    // private gets no static entry.
    ExpectRuleCases(CheckClassMemberPropStaticChanged,
                    {
                        Kept("property made static", "public prop p: Int64 { get() { 0 } }",
                             "public static prop p: Int64 { get() { 0 } }", Mode::BOTH,
                             {{RuleId::ClassMemberPropStaticAdded, {"old:p", "new:p"}}}),
                        Kept("property no longer static", "protected static prop p: Int64 { get() { 0 } }",
                             "protected prop p: Int64 { get() { 0 } }", Mode::BOTH,
                             {{RuleId::ClassMemberPropStaticDeleted, {"old:p", "new:p"}}}),
                        Kept("made private as well", "public prop p: Int64 { get() { 0 } }",
                             "private static prop p: Int64 { get() { 0 } }", Mode::BOTH, {}),
                    });
    // A mut property is written with a setter and a plain one without, so each row changes the
    // modifier and the setter together. Only the loss of mut is reported.
    ExpectRuleCases(CheckClassMemberPropMutDeleted,
                    {
                        Kept("mut deleted", "public mut prop p: Int64 { get() { 0 } set(v) {} }",
                             "public prop p: Int64 { get() { 0 } }", Mode::BOTH,
                             {{RuleId::ClassMemberPropMutDeleted, {"old:p", "new:p"}}}),
                        Kept("mut added", "public prop p: Int64 { get() { 0 } }",
                             "public mut prop p: Int64 { get() { 0 } set(v) {} }", Mode::BOTH, {}),
                    });
    // Only gaining unsafe counts, and only for functions; a constructor that gains it gives no
    // entry.
    ExpectRuleCases(
        CheckClassMemberUnsafeAdded,
        {
            Kept("unsafe added", "public func f(): Unit {}", "public unsafe func f(): Unit {}", Mode::BOTH,
                 {{RuleId::ClassMemberFuncUnsafeAdded, {"old:f", "new:f"}}}),
            Kept("unsafe deleted", "public unsafe func f(): Unit {}", "public func f(): Unit {}", Mode::BOTH, {}),
            Kept("unsafe constructor", "public init() {}", "public unsafe init() {}", Mode::BOTH, {}),
        });
    // Gaining const is reported for an instance function, but not for a static function or a
    // constructor, and not under API. The first and last rows make the same change and differ only
    // in mode.
    ExpectRuleCases(
        CheckClassMemberConstAdded,
        {
            Kept("const added", "public func f(): Int64 { 1 }", "public const func f(): Int64 { 1 }", Mode::BOTH,
                 {{RuleId::ClassMemberFuncConstAdded, {"old:f", "new:f"}}}),
            Kept("const added to a static function", "public static func f(): Int64 { 1 }",
                 "public static const func f(): Int64 { 1 }", Mode::BOTH, {}),
            Kept("const added to a constructor", "public init() {}", "public const init() {}", Mode::BOTH, {}),
            Kept("const added is ABI only", "public func f(): Int64 { 1 }", "public const func f(): Int64 { 1 }",
                 Mode::API, {}),
        });
    // Constructors are treated differently in the two directions: gaining const gives nothing in
    // the table above, while losing it is reported here under a constructor id of its own.
    ExpectRuleCases(CheckClassMemberConstDeleted,
                    {
                        Kept("const deleted", "public const func f(): Int64 { 1 }", "public func f(): Int64 { 1 }",
                             Mode::BOTH, {{RuleId::ClassMemberFuncConstDeleted, {"old:f", "new:f"}}}),
                        Kept("const constructor no longer const", "public const init() {}", "public init() {}",
                             Mode::BOTH, {{RuleId::ClassCtorConstDeleted, {"old:init", "new:init"}}}),
                    });
}

// Annotations are written on the line above the member, inside the text handed to Kept, so the
// annotation is the only thing that changes in a row.
TEST(ClassMemberRulesTest, KeptMemberAnnotations)
{
    // Losing @Frozen is reported for all three kinds of member, each under its own id. Gaining it
    // gives nothing, and under API the loss gives nothing either.
    ExpectRuleCases(
        CheckClassMemberFrozenDeleted,
        {
            Kept("constructor loses @Frozen", "@Frozen\n    public init() {}", "public init() {}", Mode::BOTH,
                 {{RuleId::ClassCtorFrozenDeleted, {"old:init", "new:init"}}}),
            Kept("function loses @Frozen", "@Frozen\n    public func f(): Unit {}", "public func f(): Unit {}",
                 Mode::BOTH, {{RuleId::ClassMemberFuncFrozenDeleted, {"old:f", "new:f"}}}),
            Kept("property loses @Frozen", "@Frozen\n    public prop p: Int64 { get() { 0 } }",
                 "public prop p: Int64 { get() { 0 } }", Mode::BOTH,
                 {{RuleId::ClassMemberPropFrozenDeleted, {"old:p", "new:p"}}}),
            Kept("@Frozen added", "public func f(): Unit {}", "@Frozen\n    public func f(): Unit {}", Mode::BOTH, {}),
            Kept("ABI only", "@Frozen\n    public init() {}", "public init() {}", Mode::API, {}),
        });
    // The prefix ends in a line break and four spaces, so the declaration joined to it starts on
    // its own line at the same indent that Kept gives the annotation.
    const std::string strict = "@Deprecated[strict: true]\n    ";
    // With no strict argument the annotation counts as not strict: gaining it gives no entry, and
    // going from it to the strict form is reported as a change and not as an addition.
    const std::string loose = "@Deprecated\n    ";
    // What counts is arriving at strict. From no annotation to strict gives an Added entry, from
    // loose to strict a Changed entry, and from none to loose or from strict to loose nothing.
    // Constructors carry an extra condition: the protected one that gains the strict form is not
    // reported, while the public one is.
    ExpectRuleCases(
        CheckClassMemberDeprecatedChanged,
        {
            Kept("public constructor gains a strict @Deprecated", "public init() {}", strict + "public init() {}",
                 Mode::BOTH, {{RuleId::ClassCtorDeprecatedAdded, {"old:init", "new:init"}}}),
            Kept("non-public constructor gains a strict @Deprecated", "protected init() {}",
                 strict + "protected init() {}", Mode::BOTH, {}),
            Kept("function gains a strict @Deprecated", "public func f(): Unit {}", strict + "public func f(): Unit {}",
                 Mode::BOTH, {{RuleId::ClassMemberFuncDeprecatedAdded, {"old:f", "new:f"}}}),
            Kept("function's @Deprecated made strict", loose + "public func f(): Unit {}",
                 strict + "public func f(): Unit {}", Mode::BOTH,
                 {{RuleId::ClassMemberFuncDeprecatedChanged, {"old:f", "new:f"}}}),
            Kept("property's @Deprecated made strict", loose + "public prop p: Int64 { get() { 0 } }",
                 strict + "public prop p: Int64 { get() { 0 } }", Mode::BOTH,
                 {{RuleId::ClassMemberPropDeprecatedChanged, {"old:p", "new:p"}}}),
            Kept("property gains a strict @Deprecated", "public prop p: Int64 { get() { 0 } }",
                 strict + "public prop p: Int64 { get() { 0 } }", Mode::BOTH,
                 {{RuleId::ClassMemberPropDeprecatedAdded, {"old:p", "new:p"}}}),
            Kept("public constructor's @Deprecated made strict", loose + "public init() {}",
                 strict + "public init() {}", Mode::BOTH,
                 {{RuleId::ClassCtorDeprecatedChanged, {"old:init", "new:init"}}}),
            Kept("@Deprecated without strict", "public func f(): Unit {}", loose + "public func f(): Unit {}",
                 Mode::BOTH, {}),
            Kept("strict dropped", strict + "public func f(): Unit {}", loose + "public func f(): Unit {}", Mode::BOTH,
                 {}),
        });
}

// Calls the helper behind the order check directly, to pin down which members it picks for each
// kind and in what form it returns them.
TEST(ClassMemberRulesTest, OrderCheckListsMangledNamesOfOpenMembers)
{
    // The old class mixes an open function, a function that is not open, an open property and a
    // constructor, so each filter has something to leave out. C is abstract here, yet b has a body
    // and no open modifier and so must stay out of the list. The new side is there only because a
    // pair needs two packages; nothing below looks up its class.
    LoadedPair pair(ClassC("    public open func a(): Unit {}\n    public func b(): Unit {}\n"
                           "    public open prop p: Int64 { get() { 0 } }\n    public init() {}\n",
                           "public abstract class C"),
                    ClassC(""));
    // The assertion ends the test if either package failed to load, before the lines below reach
    // through pair.diff.
    ASSERT_TRUE(pair.loaded);
    // The type managers belong to the loaded pair. Locals are destroyed in reverse order, so dsl
    // goes away before the pair it was built from.
    Dsl dsl(pair.diff->oldTypeManager, pair.diff->newTypeManager, true, true);
    // The true argument selects the old side, the only one whose C has members.
    auto oldClass = pair.Find(true, "C");
    using ClassMemberRules::CollectMemberMangledNames;
    using ClassMemberRules::IsOrderedOpenMember;
    // The indexes below rely on source order: a is 0, b is 1, p is 2 and init is 3. Adding or
    // moving a member in the old class text means changing them too.
    const auto members = oldClass->GetMemberDeclPtrs();
    // With true the filter takes open functions, so only a remains. The expected name comes from
    // the same GetMangledName call, so the test fixes which members are chosen and not how a
    // mangled name is spelled.
    EXPECT_EQ(CollectMemberMangledNames(oldClass, dsl, IsOrderedOpenMember(true)),
              std::vector<std::string>{dsl.GetMangledName(*members[0])});
    // With false the filter takes open properties, which leaves p alone.
    EXPECT_EQ(CollectMemberMangledNames(oldClass, dsl, IsOrderedOpenMember(false)),
              std::vector<std::string>{dsl.GetMangledName(*members[2])});
    // A null class is accepted and gives an empty list, so a caller whose lookup found no class
    // can pass the result straight on.
    EXPECT_TRUE(CollectMemberMangledNames(nullptr, dsl, IsOrderedOpenMember(true)).empty());
}

} // namespace
