// The member rules of extends over loaded pairs: functions of kept extends and of deleted x added
// extend pairs, and properties of kept extends, for extends of classes, structs and other types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/member_rules.h"

namespace {

using Quorvel::AST::Attribute;
using QvCompatTest::Entry;
using QvCompatTest::ExpectRuleCases;
using QvCompatTest::LoadedPair;
using QvCompatTest::Mode;

// The extended types: a class, a struct, an enum and an interface, and an interface with a
// default function and a default property.
const std::string TYPES = "public open class K {}\npublic struct S {}\npublic enum E {\n    | A\n}\n"
                          "public interface J {}\n"
                          "public interface I {\n    func d(): Unit {}\n    prop q: Int64 { get() { 0 } }\n}\n";

// Builds one version of the package. Both versions carry the same TYPES, so a pair differs just in
// its extend. The type text is pasted in unchanged and may name an interface too: Extend("S <: I",
// "") gives `extend S <: I {` followed by the closing brace. Members are passed as whole lines
// with their own line ends, because the brace is added straight after them.
std::string Extend(const std::string& type, const std::string& members)
{
    return "public package p\n" + TYPES + "extend " + type + " {\n" + members + "}\n";
}

// Labels for a report that points at both versions of a member, the old one first. A deletion is
// expected with the old label alone and an addition with the new label alone.
const std::vector<std::string> FF = {"old:f", "new:f"};
const std::vector<std::string> PP = {"old:p", "new:p"};

// Makes the new member `S.s` protected instead of public: the front end refuses protected
// members in extends of types that are not classes, the rules still tell them apart.
void MadeProtected(Quorvel::AST::Package&, Quorvel::AST::Package& newPackage)
{
    // The old package stays as loaded, so the edit creates a difference between two versions that
    // were built from the same source.
    auto member = LoadedPair::FindMember(newPackage, "S", "s");
    // Stops before a null member is dereferenced below. A fatal assertion returns from this
    // function alone, which is why the function has to return void.
    ASSERT_TRUE(member);
    // Public is cleared before protected is set, since setting the second attribute alone would
    // leave the member carrying both.
    member->attributes.SetAttr(Attribute::PUBLIC, false);
    member->EnableAttr(Attribute::PROTECTED);
}

// The extended type chooses the rule: an extend of a class has its own deletion rule, while
// extends of structs, primitive types, enums and interfaces share the one named for structs. A
// function missing under its old key is not reported as deleted when the new version has another
// of the same name to compare it with; the differences between the two are reported instead.
TEST(ExtendMemberRulesTest, DeletedFunctions)
{
    const std::string f = "    public func f(): Unit {}\n";
    // A deleted function has no new counterpart, so its report carries the old label alone.
    const std::vector<std::string> oldF = {"old:f"};
    // g's body calls h, so h is visible although not public; g's new body changes (19, ABI only).
    const std::string callsH = "    public const func g(): Int64 { h() }\n";
    // This g keeps its name and signature and drops the call, so h is the one function missing
    // from the new version. The cases that use it run with Mode::API, where the change to g's body
    // adds no report to the expected list.
    const std::string plainG = "    public const func g(): Int64 { 1 }\n";
    // In the case where f(a: Int64) becomes f(a: Bool), the two functions are paired by name, so
    // the result is a parameter type change that labels the parameters as well as the functions.
    // The three cases with h show how much a non-public function counts: its loss is reported for
    // a struct extend, ignored for a primitive type, and reported under the private function rule
    // alone when h is private const. The last three cases reach the const and @Frozen checks
    // through such a pairing by name, not through a function kept under one key.
    ExpectRuleCases(CheckExtendMemberFuncs,
                    {
                        {"class extend",
                         Extend("K", f),
                         Extend("K", ""),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncDeletedForClass, oldF}}},
                        {"class extend, protected",
                         Extend("K", "    protected func f(): Unit {}\n"),
                         Extend("K", ""),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncDeletedForClass, oldF}}},
                        {"struct extend",
                         Extend("S", f),
                         Extend("S", ""),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncDeletedForStruct, oldF}}},
                        {"extend of a primitive type",
                         Extend("Int64", f),
                         Extend("Int64", ""),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncDeletedForStruct, oldF}}},
                        {"extend of an enum",
                         Extend("E", f),
                         Extend("E", ""),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncDeletedForStruct, oldF}}},
                        {"extend of an interface",
                         Extend("J", f),
                         Extend("J", ""),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncDeletedForStruct, oldF}}},
                        {"one of its name added",
                         Extend("S", "    public func f(a: Int64): Unit {}\n"),
                         Extend("S", "    public func f(a: Bool): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::FuncParamTypeChangedNotParentType, {"old:f", "new:f", "old:a", "new:a"}}}},
                        {"visible, not public, struct extend",
                         Extend("S", callsH + "    func h(): Int64 { 1 }\n"),
                         Extend("S", plainG),
                         Mode::API,
                         {{RuleId::ExtendMemberFuncDeletedForStruct, {"old:h"}}}},
                        {"visible, not public, extend of a primitive type",
                         Extend("Int64", callsH + "    func h(): Int64 { 1 }\n"),
                         Extend("Int64", plainG),
                         Mode::API,
                         {}},
                        {"private const: 132 only",
                         Extend("S", callsH + "    private const func h(): Int64 { 1 }\n"),
                         Extend("S", plainG),
                         Mode::API,
                         {{RuleId::ExtendPrivateMemberFuncChanged, {"old:h"}}}},
                        // The second parameter list changes the key, not the signature; the return type is the
                        // function taking the second list, so it changes too (16).
                        {"same signature, other key, const lost",
                         Extend("S", "    public const func f(a: Int64)(b: Int64): Int64 { 1 }\n"),
                         Extend("S", "    public func f(a: Int64)(b: Bool): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncConstDeleted, FF}, {RuleId::FuncReturnTypeChangedNotSubtype, FF}}},
                        {"same signature, other key, const added in a class extend",
                         Extend("K", "    public func f(a: Int64)(b: Int64): Int64 { 1 }\n"),
                         Extend("K", "    public const func f(a: Int64)(b: Bool): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncConstAdded, FF}, {RuleId::FuncReturnTypeChangedNotSubtype, FF}}},
                        {"same signature, other key, @Frozen lost",
                         Extend("S", "    @Frozen\n    public func f(a: Int64)(b: Int64): Unit {}\n"),
                         Extend("S", "    public func f(a: Int64)(b: Bool): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncFrozenDeleted, FF}, {RuleId::FuncReturnTypeChangedNotSubtype, FF}}},
                    });
}

TEST(ExtendMemberRulesTest, AddedFunctions)
{
    // Static and instance functions have separate rules even though both take the name of the same
    // default. The last case repeats the first under Mode::API and expects nothing, which ties the
    // check to ABI comparison.
    ExpectRuleCases(
        CheckExtendMemberFuncs,
        {
            {"instance function shadowing an interface default",
             Extend("S <: I", ""),
             Extend("S <: I", "    public func d(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::ExtendInstanceMemberFuncAdded, {"new:d"}}}},
            {"static function shadowing an interface default",
             Extend("S <: I", ""),
             Extend("S <: I", "    public static func d(): Unit {}\n"),
             Mode::BOTH,
             {{RuleId::ExtendStaticMemberFuncAdded, {"new:d"}}}},
            {"shadowing nothing", Extend("S", ""), Extend("S", "    public func d(): Unit {}\n"), Mode::BOTH, {}},
            {"ABI only", Extend("S <: I", ""), Extend("S <: I", "    public func d(): Unit {}\n"), Mode::API, {}},
        });
}

// The functions here have the same name and parameters in both versions, so they are matched
// directly and the changes lie in modifiers, annotations, return type or body. Which modifier
// changes count depends on the extended type, so several cases come in pairs that make the same
// change to S and to K.
TEST(ExtendMemberRulesTest, KeptFunctions)
{
    // Static, unlike the f of the other cases, because losing public is reported differently: a
    // static function made private falls under the visibility rule, an instance function made
    // private under the rule for a deleted public.
    const std::string s = "    public static func s(): Unit {}\n";
    const std::vector<std::string> ss = {"old:s", "new:s"};
    // Protected still counts as visible for a struct extend but is a visibility change for a class
    // extend. The struct case passes the same source twice and lets MadeProtected alter the new
    // package, so without that last argument the pair would have no difference at all. Gaining mut
    // is reported for S and not for K, and gaining const for K and not for S, while losing const
    // is reported for K here and for S among the deleted functions. Independent changes add up: a
    // static and unsafe f gives two reports, and so does the const f whose return type and body
    // both change.
    ExpectRuleCases(CheckExtendMemberFuncs,
                    {
                        {"public static made private",
                         Extend("S", s),
                         Extend("S", "    private static func s(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncVisibilityChanged, ss}}},
                        {"public static made protected: still visible",
                         Extend("S", s),
                         Extend("S", s),
                         Mode::BOTH,
                         {},
                         MadeProtected},
                        {"public static made protected in a class extend",
                         Extend("K", s),
                         Extend("K", "    protected static func s(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncVisibilityChanged, ss}}},
                        {"public instance function made private",
                         Extend("S", "    public func f(): Unit {}\n"),
                         Extend("S", "    private func f(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncPublicDeleted, FF}}},
                        {"mut gained, struct extend",
                         Extend("S", "    public func f(): Unit {}\n"),
                         Extend("S", "    public mut func f(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncMutAdded, FF}}},
                        {"mut lost, struct extend",
                         Extend("S", "    public mut func f(): Unit {}\n"),
                         Extend("S", "    public func f(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncMutDeleted, FF}}},
                        {"mut gained, class extend: nothing",
                         Extend("K", "    public func f(): Unit {}\n"),
                         Extend("K", "    public mut func f(): Unit {}\n"),
                         Mode::BOTH,
                         {}},
                        {"static added, unsafe added",
                         Extend("S", "    public func f(): Unit {}\n"),
                         Extend("S", "    public static unsafe func f(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncStaticAdded, FF}, {RuleId::ExtendMemberFuncUnsafeAdded, FF}}},
                        {"const lost in a class extend",
                         Extend("K", "    public const func f(): Int64 { 1 }\n"),
                         Extend("K", "    public func f(): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncConstDeleted, FF}}},
                        {"const gained in a class extend",
                         Extend("K", "    public func f(): Int64 { 1 }\n"),
                         Extend("K", "    public const func f(): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncConstAdded, FF}}},
                        {"const gained in a struct extend: ABI rule of class extends only",
                         Extend("S", "    public func f(): Int64 { 1 }\n"),
                         Extend("S", "    public const func f(): Int64 { 1 }\n"),
                         Mode::BOTH,
                         {}},
                        {"strict deprecation added",
                         Extend("S", "    public func f(): Unit {}\n"),
                         Extend("S", "    @Deprecated[strict: true]\n    public func f(): Unit {}\n"),
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncDeprecatedChanged, FF}}},
                        {"return type changed, then the body of a const function",
                         Extend("S", "    public const func f(): Int64 { 1 }\n"),
                         Extend("S", "    public const func f(): Bool { true }\n"),
                         Mode::BOTH,
                         {{RuleId::FuncReturnTypeChangedNotSubtype, FF}, {RuleId::ConstOrFrozenFuncBodyChanged, FF}}},
                    });
}

// Extends that find no counterpart under their own key are still compared when one was deleted and
// one added for the same type. The #file lines put the extends into different files, which is what
// makes an otherwise equal extend count as deleted in one version and added in the other. Each
// deleted extend meets each added one of its type, so one deletion against two additions makes two
// comparisons.
TEST(ExtendMemberRulesTest, DeletedAndAddedExtends)
{
    // The shared types stand before the first #file line, so moving an extend between files leaves
    // them where they were. Extend() writes no file marker, which is why these sources are put
    // together by hand.
    const std::string types = "public package p\n" + TYPES;
    // In the first case f goes from one parameter to two, and the report of a changed count, in
    // place of a deletion, shows that the two extends were paired. In the last case the old extend
    // is of S and the new one of K, so there is no pair, and this check reports nothing although
    // the f of S is gone.
    ExpectRuleCases(CheckExtendMemberFuncs,
                    {
                        {"an extend moved to another file",
                         types + "#file \"a.qv\"\nextend S {\n    public func f(a: Int64): Unit {}\n}\n",
                         types + "#file \"b.qv\"\nextend S {\n    public func f(a: Int64, b: Int64): Unit {}\n}\n",
                         Mode::BOTH,
                         {{RuleId::FuncParamCountChanged, FF}}},
                        // Both added extends are compared with the one deleted extend, whose member diff unites
                        // the two comparisons: f is kept by the first and deleted by the second, and reported as
                        // deleted for each pair.
                        {"split into two extends",
                         types + "#file \"a.qv\"\nextend S {\n    public func f(): Unit {}\n}\n",
                         types + "#file \"b.qv\"\nextend S {\n    public func f(): Unit {}\n}\n" +
                             "#file \"c.qv\"\nextend S {\n    public func g(): Unit {}\n}\n",
                         Mode::BOTH,
                         {{RuleId::ExtendMemberFuncDeletedForStruct, {"old:f"}},
                          {RuleId::ExtendMemberFuncDeletedForStruct, {"old:f"}}}},
                        {"of another type: not a pair",
                         types + "#file \"a.qv\"\nextend S {\n    public func f(): Unit {}\n}\n",
                         types + "#file \"b.qv\"\nextend K {\n    public func f(a: Int64): Unit {}\n}\n",
                         Mode::BOTH,
                         {}},
                    });
}

// Properties follow the pattern of functions, with some differences in the outcome. Gaining mut is
// exempt for a class extend but reported for a struct extend, whereas losing it is reported even
// for a class. A public property with no access modifier in the new version is reported as having
// lost public, while one made protected or private is reported as a visibility change.
TEST(ExtendMemberRulesTest, Properties)
{
    // Completes a property declaration after its type. It returns an integer, so it fits Int64
    // properties; the case that changes the type to Bool writes out its own getter.
    const std::string getter = " { get() { 0 } }\n";
    // Used for the mut properties, which declare a setter next to the getter. Gaining or losing
    // mut in these cases therefore changes the accessors as well as the modifier.
    const std::string accessors = " { get() { 0 } set(v) {} }\n";
    // Where both sources are identical, RekeyNewMember gives the new property another key, so the
    // old one finds no match even though the name is still there. For p this is a deletion. For q
    // it is a deletion and nothing more: the new q has the name of a default in I, but a name that
    // a deleted property already had is not reported as an addition. Losing @Frozen is expected
    // twice for a protected property and once for a public one, so the number of entries matters
    // there. Where one case makes two changes, such as static and public both lost, each has its
    // own report.
    ExpectRuleCases(
        CheckExtendMemberProps,
        {
            {"deleted",
             Extend("S", "    public prop p: Int64" + getter),
             Extend("S", ""),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropDeleted, {"old:p"}}}},
            {"deleted while one of its name is added",
             Extend("S", "    public prop p: Int64" + getter),
             Extend("S", "    public prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropDeleted, {"old:p"}}},
             QvCompatTest::RekeyNewMember("S", "p")},
            {"mut gained, class extend: exempt",
             Extend("K", "    public prop p: Int64" + getter),
             Extend("K", "    public mut prop p: Int64" + accessors),
             Mode::BOTH,
             {}},
            {"mut gained, struct extend",
             Extend("S", "    public prop p: Int64" + getter),
             Extend("S", "    public mut prop p: Int64" + accessors),
             Mode::BOTH,
             {{RuleId::ExtendMutPropAdded, PP}}},
            {"mut lost, class extend",
             Extend("K", "    public mut prop p: Int64" + accessors),
             Extend("K", "    public prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMutPropDeleted, PP}}},
            {"protected visible property loses @Frozen: two 153",
             Extend("K", "    @Frozen\n    protected prop p: Int64" + getter),
             Extend("K", "    protected prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropFrozenDeleted, PP}, {RuleId::ExtendMemberPropFrozenDeleted, PP}}},
            {"public property loses @Frozen: one 153",
             Extend("K", "    @Frozen\n    public prop p: Int64" + getter),
             Extend("K", "    public prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropFrozenDeleted, PP}}},
            {"public static made non-public and instance",
             Extend("S", "    public static prop p: Int64" + getter),
             Extend("S", "    prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropPublicDeleted, PP}, {RuleId::ExtendMemberPropStaticDeleted, PP}}},
            {"instance made static",
             Extend("S", "    public prop p: Int64" + getter),
             Extend("S", "    public static prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropStaticAdded, PP}}},
            {"public made protected in a class extend",
             Extend("K", "    public prop p: Int64" + getter),
             Extend("K", "    protected prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropVisibilityChanged, PP}}},
            {"public made private in an extend of a primitive type",
             Extend("Int64", "    public prop p: Int64" + getter),
             Extend("Int64", "    private prop p: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropVisibilityChanged, PP}}},
            {"type changed, strict deprecation added",
             Extend("S", "    public prop p: Int64" + getter),
             Extend("S", "    @Deprecated[strict: true]\n    public prop p: Bool { get() { true } }\n"),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropDeprecatedChanged, PP}, {RuleId::ExtendMemberPropReturnTypeChanged, PP}}},
            {"added, shadowing an interface default",
             Extend("S <: I", ""),
             Extend("S <: I", "    public prop q: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendInstancePropAdded, {"new:q"}}}},
            {"added with a deleted one's name",
             Extend("S <: I", "    public prop q: Int64" + getter),
             Extend("S <: I", "    public prop q: Int64" + getter),
             Mode::BOTH,
             {{RuleId::ExtendMemberPropDeleted, {"old:q"}}},
             QvCompatTest::RekeyNewMember("S", "q")},
        });
}

} // namespace
