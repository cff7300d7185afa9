// The inheritance rules over loaded pairs: the count and text matrix of the four type kinds, super
// classes, interfaces inherited anew with unimplemented members, and the interfaces of extends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/inheritance_rules.h"

namespace {

using namespace QvCompatTest;

// Feeds an old and a new version of a small source text to the inheritance rules and compares the
// entries each rule reports with the expected ones. Pkg puts the same supporting declarations in
// front of each body, so the two versions differ just in the declaration under test, which Text,
// ClassC and Extend build from a list of inherited types. Tables of cases go through
// ExpectRuleCases, while the extend tests also load a pair directly to look into its diff. Losing
// an inherited type and replacing one belong to separate rules, so the same inputs are often run
// through both.
const std::string INTERFACES =
    "public interface I1 {}\npublic interface I2 {}\npublic interface I3 {}\npublic interface I4 {}\n"
    "public open class A {}\npublic open class B {}\n"
    "public interface J {\n    func j(): Unit\n}\n"
    "public interface Defaults {\n    func d(): Unit {}\n}\n";

std::string Pkg(const std::string& body)
{
    return "package p\n" + INTERFACES + body + "\n";
}

// One type kind: its declaration T listing `inherits` (empty: none), and its two rules.
struct TypeKind {
    const char* name;
    std::string head;
    std::string body;
    RuleFunction deleted;
    RuleFunction changed;
    RuleId deletedId;
    RuleId changedId;

    std::string Text(const std::string& inherits) const
    {
        // With the struct kind, "I1 & I2" gives "public struct T <: I1 & I2 {}" and an empty list
        // gives "public struct T {}". The " <: " has to go together with the list, since it would
        // otherwise stand before the body with no type after it.
        return Pkg(head + (inherits.empty() ? "" : " <: " + inherits) + " " + body);
    }
};

// The rows are filled by position, and both rules share one type, as do both ids. Swapping the
// deleted and the changed one would still compile and only show up as failing cases.
const std::vector<TypeKind> KINDS = {
    {"struct", "public struct T", "{}", CheckStructInterfacesDeleted, CheckStructInterfacesChanged,
     RuleId::StructInterfacesDeleted, RuleId::StructInterfacesChanged},
    {"enum", "public enum T", "{\n    | E\n}", CheckEnumInterfacesDeleted, CheckEnumInterfacesChanged,
     RuleId::EnumInterfacesDeleted, RuleId::EnumInterfacesChanged},
    {"interface", "public interface T", "{}", CheckInterfaceSuperInterfacesDeleted,
     CheckInterfaceSuperInterfacesChanged, RuleId::InterfaceSuperInterfacesDeleted,
     RuleId::InterfaceSuperInterfacesChanged},
    {"class", "public open class T", "{}", CheckClassInterfacesDeleted, CheckClassInterfacesChanged,
     RuleId::ClassInterfacesDeleted, RuleId::ClassInterfacesChanged},
};

TEST(InheritanceRulesTest, InterfacesByCountAndByText)
{
    for (const TypeKind& kind : KINDS) {
        SCOPED_TRACE(kind.name);
        // A lost interface is reported against the old declaration alone, a replaced one against
        // both the old and the new declaration.
        const Entry deleted{kind.deletedId, {"old:T"}};
        const Entry changed{kind.changedId, {"old:T", "new:T"}};
        // Each case holds a label, the old text, the new text, the mode and the expected entries.
        // This rule goes by the number of interfaces: 2 to 1 and 1 to 0 are reported, while I1 &
        // I2 becoming I1 & I3 stays at 2 and passes.
        ExpectRuleCases(kind.deleted,
                        {
                            {"one of two lost", kind.Text("I1 & I2"), kind.Text("I1"), Mode::BOTH, {deleted}},
                            {"all lost", kind.Text("I1"), kind.Text(""), Mode::BOTH, {deleted}},
                            {"one replaced", kind.Text("I1 & I2"), kind.Text("I1 & I3"), Mode::BOTH, {}},
                            {"one added", kind.Text("I1"), kind.Text("I1 & I2"), Mode::BOTH, {}},
                            {"none before", kind.Text(""), kind.Text("I1"), Mode::BOTH, {}},
                        });
        // This rule goes by the interface texts, with one entry for each old text that is gone
        // from the new list, provided the count did not fall. I1 & I2 becoming I1 & I3 & I4 misses
        // just I2 and gives one entry; becoming I3 alone falls from 2 to 1 and gives none here.
        // Order does not matter.
        ExpectRuleCases(
            kind.changed,
            {
                {"one replaced: one entry", kind.Text("I1 & I2"), kind.Text("I1 & I3"), Mode::BOTH, {changed}},
                {"two replaced: two identical entries",
                 kind.Text("I1 & I2"),
                 kind.Text("I3 & I4"),
                 Mode::BOTH,
                 {changed, changed}},
                {"one replaced, one added", kind.Text("I1 & I2"), kind.Text("I1 & I3 & I4"), Mode::BOTH, {changed}},
                {"one lost: left to the count rule", kind.Text("I1 & I2"), kind.Text("I3"), Mode::BOTH, {}},
                {"only added", kind.Text("I1"), kind.Text("I1 & I2"), Mode::BOTH, {}},
                {"none before", kind.Text(""), kind.Text("I1"), Mode::BOTH, {}},
                {"reordered", kind.Text("I1 & I2"), kind.Text("I2 & I1"), Mode::BOTH, {}},
            });
    }
}

TEST(InheritanceRulesTest, TypesThatAreNotGlobalVisibleOrKeptAreNotExamined)
{
    // I1 is gone from T in both cases, so an examined pair would have to be reported. An empty
    // result shows that T was left out because of its visibility or its kind.
    ExpectRuleCases(CheckClassInterfacesDeleted,
                    {
                        {"not visible in the new version",
                         Pkg("public class T <: I1 {}"),
                         Pkg("internal class T {}"),
                         Mode::BOTH,
                         {}},
                        {"kind changed", Pkg("public class T <: I1 {}"), Pkg("public struct T {}"), Mode::BOTH, {}},
                    });
}

std::string ClassC(const std::string& inherits, const std::string& head = "public open class C")
{
    // Super class and interfaces share one list in the source, so "A & I1" gives class C the super
    // class A and the interface I1. The rules have to tell the two apart themselves.
    return Pkg(head + (inherits.empty() ? "" : " <: " + inherits) + " {}");
}

TEST(InheritanceRulesTest, SuperClasses)
{
    const Entry deleted{RuleId::ClassSuperClassDeleted, {"old:C"}};
    const Entry added{RuleId::ClassSuperClassAdded, {"old:C"}};
    // One rule reports both directions, each against the old class only. Replacing A by B is
    // neither a loss nor a gain, and an interface joining A must not count as a super class. The
    // gain is expected in BOTH mode but not in API mode.
    ExpectRuleCases(CheckClassSuperClassesDeletedOrAdded,
                    {
                        {"super class changed", ClassC("A"), ClassC("B"), Mode::BOTH, {}},
                        {"super class lost", ClassC("A"), ClassC(""), Mode::BOTH, {deleted}},
                        {"super class gained", ClassC(""), ClassC("A"), Mode::BOTH, {added}},
                        {"gained is ABI only", ClassC(""), ClassC("A"), Mode::API, {}},
                        {"the root class is never counted", ClassC("Object"), ClassC(""), Mode::BOTH, {}},
                        {"an interface added", ClassC("A"), ClassC("A & I1"), Mode::BOTH, {}},
                    });
    // The counterpart of the cases above: only A becoming B, with a super class on both sides,
    // gives an entry. A loss or a gain is left to the other rule.
    ExpectRuleCases(CheckClassSuperClassesChanged,
                    {
                        {"super class changed",
                         ClassC("A"),
                         ClassC("B"),
                         Mode::BOTH,
                         {{RuleId::ClassSuperClassChanged, {"old:C", "new:C"}}}},
                        {"super class lost", ClassC("A"), ClassC(""), Mode::BOTH, {}},
                        {"super class gained", ClassC(""), ClassC("A"), Mode::BOTH, {}},
                        {"an interface added", ClassC("A"), ClassC("A & I1"), Mode::BOTH, {}},
                    });
}

TEST(InheritanceRulesTest, InterfacesInheritedAnewWithUnimplementedMembers)
{
    const Entry abstractClass{RuleId::AbstractClassUnimplementedInterfaceAdded, {"old:C", "new:C"}};
    // The new interface matters through its members without a body: J has the abstract j and is
    // reported, Defaults has only d with a body and is not. An abstract class is reported even
    // when it defines j itself, while the plain open class doing the same is not. ABI mode reports
    // nothing.
    ExpectRuleCases(
        CheckAbstractClassAddsUnimplementedInterface,
        {
            {"abstract class",
             ClassC("", "public abstract class C"),
             ClassC("J", "public abstract class C"),
             Mode::BOTH,
             {abstractClass}},
            {"abstract class defining the member itself",
             ClassC("", "public abstract class C"),
             Pkg("public abstract class C <: J {\n    public func j(): Unit {}\n}"),
             Mode::BOTH,
             {abstractClass}},
            {"plain class",
             ClassC(""),
             Pkg("public open class C <: J {\n    public func j(): Unit {}\n}"),
             Mode::BOTH,
             {}},
            {"interface with defaults only",
             ClassC("", "public abstract class C"),
             ClassC("Defaults", "public abstract class C"),
             Mode::BOTH,
             {}},
            {"API only", ClassC("", "public abstract class C"), ClassC("J", "public abstract class C"), Mode::ABI, {}},
            {"API mode",
             ClassC("", "public abstract class C"),
             ClassC("J", "public abstract class C"),
             Mode::API,
             {abstractClass}},
        });
    // The same distinction for an interface K, plus the case where J was already inherited before:
    // only a newly inherited interface counts, not each one with abstract members.
    ExpectRuleCases(CheckInterfaceAddsUnimplementedInterface,
                    {
                        {"super interface with an abstract member",
                         Pkg("public interface K {}"),
                         Pkg("public interface K <: J {}"),
                         Mode::BOTH,
                         {{RuleId::InterfaceUnimplementedInterfaceAdded, {"old:K", "new:K"}}}},
                        {"super interface with defaults only",
                         Pkg("public interface K {}"),
                         Pkg("public interface K <: Defaults {}"),
                         Mode::BOTH,
                         {}},
                        {"the same super interface as before",
                         Pkg("public interface K <: J {}"),
                         Pkg("public interface K <: J {}"),
                         Mode::BOTH,
                         {}},
                    });
}

// An extend of Int64 in the section `file` adding `inherits`, with one member.
std::string Extend(const std::string& file, const std::string& inherits)
{
    // Extend("a.qv", "I1") opens the section a.qv and declares "extend Int64 <: I1" with the
    // member f. As the text starts its own section, several results can be joined in one Pkg body,
    // each staying in its own file.
    return "#file \"" + file + "\"\nextend Int64" + (inherits.empty() ? "" : " <: " + inherits) +
        " {\n    public func f(): Unit {}\n}\n";
}

TEST(InheritanceRulesTest, ExtendInterfaces)
{
    const Entry deleted{RuleId::ExtendInterfacesDeleted, {"old:Int64", "new:Int64"}};
    const Entry changed{RuleId::ExtendInterfacesChanged, {"old:Int64", "new:Int64"}};
    // Extends of one type share a key in one section when they add the same interfaces: the pairs
    // these rules compare are in other sections, or add other interfaces.
    const std::string oneDeleted = Pkg(Extend("a.qv", "I1"));
    // One deleted extend now faces two added ones, giving the comparisons I1 with I1 and I1 with
    // I2.
    const std::string twoAdded = Pkg(Extend("b.qv", "I1") + Extend("c.qv", "I2"));
    // Starts as false so that the check below passes only if the rule run really sets it to true.
    bool result = false;
    {
        LoadedPair pair(oneDeleted, twoAdded);
        ASSERT_TRUE(pair.loaded);
        EXPECT_EQ(RunRule(CheckExtendInterfacesDeleted, *pair.diff, Mode::BOTH, &result), std::vector<Entry>{});
        EXPECT_TRUE(result) << "both pairs pass";
        // I1 with I1 gives nothing and I1 with I2 gives one entry, so the matching extend in b.qv
        // does not keep the one in c.qv from being compared as well.
        EXPECT_EQ(RunRule(CheckExtendInterfacesChanged, *pair.diff, Mode::BOTH), std::vector<Entry>{changed});
    }
    // The count decides here too: 1 to 0 and 2 to 1 are reported, 1 to 1 is not, whichever section
    // the extend is in. With no added extend of Int64 there is nothing to compare with, and no
    // entry is made.
    ExpectRuleCases(
        CheckExtendInterfacesDeleted,
        {
            {"interface dropped in place", Pkg(Extend("a.qv", "I1")), Pkg(Extend("a.qv", "")), Mode::BOTH, {deleted}},
            {"interface dropped, other section",
             Pkg(Extend("a.qv", "I1 & I2")),
             Pkg(Extend("b.qv", "I2")),
             Mode::BOTH,
             {deleted}},
            {"interface replaced in place", Pkg(Extend("a.qv", "I1")), Pkg(Extend("a.qv", "I2")), Mode::BOTH, {}},
            {"interface added in place", Pkg(Extend("a.qv", "")), Pkg(Extend("a.qv", "I1")), Mode::BOTH, {}},
            {"unchanged", Pkg(Extend("a.qv", "I1")), Pkg(Extend("a.qv", "I1")), Mode::BOTH, {}},
            {"no added extend of the type", Pkg(Extend("a.qv", "I1")), Pkg(""), Mode::BOTH, {}},
        });
    ExpectRuleCases(
        CheckExtendInterfacesChanged,
        {
            {"interface replaced in place",
             Pkg(Extend("a.qv", "I1")),
             Pkg(Extend("a.qv", "I2")),
             Mode::BOTH,
             {changed}},
            {"two replaced: two identical entries",
             Pkg(Extend("a.qv", "I1 & I2")),
             Pkg(Extend("a.qv", "I3 & I4")),
             Mode::BOTH,
             {changed, changed}},
            {"interface dropped: left to 205", Pkg(Extend("a.qv", "I1")), Pkg(Extend("a.qv", "")), Mode::BOTH, {}},
            {"interface added in place", Pkg(Extend("a.qv", "")), Pkg(Extend("a.qv", "I1")), Mode::BOTH, {}},
            {"reordered in place", Pkg(Extend("a.qv", "I1 & I2")), Pkg(Extend("a.qv", "I2 & I1")), Mode::BOTH, {}},
        });
}

// An extend that drops or replaces its interface in place becomes a deleted and an added one; its
// members keep their keys and pair across the two.
TEST(InheritanceRulesTest, AnExtendThatChangedItsInterfacesKeepsItsMembersPaired)
{
    // The new extend loses I1, replaces it by I2, or keeps it and gains I2. In each case its
    // interface list differs from the old one.
    for (const char* after : {"", "I2", "I1 & I2"}) {
        SCOPED_TRACE(after);
        LoadedPair pair(Pkg(Extend("a.qv", "I1")), Pkg(Extend("a.qv", after)));
        ASSERT_TRUE(pair.loaded);
        auto oldExtend = pair.Find(true, "Int64");
        auto newExtend = pair.Find(false, "Int64");
        // The extend counts as deleted on the old side and added on the new side, although both
        // stand in the same section.
        EXPECT_EQ(pair.diff->deletedDecls.count(oldExtend), 1u);
        EXPECT_EQ(pair.diff->addedDecls.count(newExtend), 1u);
        // Members are asked for through the old extend, which is itself in deletedDecls, and must
        // still be matched with those of the new one.
        MemberDiffView members = pair.diff->Members(oldExtend);
        EXPECT_TRUE(members.Deleted().empty());
        EXPECT_TRUE(members.Added().empty());
        // Has to stop the test on failure, because the next lines index the first pair. The one
        // pair is f, the only member Extend writes.
        ASSERT_EQ(members.KeptPairs().size(), 1u);
        EXPECT_EQ(members.KeptPairs()[0].second, newExtend->GetMemberDeclPtrs()[0]);
        // Equal mangled names on both sides show that the name of f does not depend on the
        // interfaces its extend lists.
        EXPECT_EQ(members.KeptPairs()[0].first->mangledName, members.KeptPairs()[0].second->mangledName);
    }
}

} // namespace
