// The member-variable rules of structs and classes over loaded pairs, and the checks they share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/member_var_checks.h"
#include "tools/qvcompat/rules/member_var_rules.h"

namespace {

using namespace Quorvel::AST;
using QvCompatTest::Entry;
using QvCompatTest::ExpectRuleCases;
using QvCompatTest::Mode;

// A package with a small hierarchy (Base <: Root, both open classes; Shape an interface that the
// struct Dot implements) and a public struct S with the members `body`.
std::string WithStruct(const std::string& body)
{
    // The types before S are the same on both sides of a row, so a difference can come only from
    // `body`. Base under Root and Dot under Shape serve the rows that narrow or widen a type. The
    // closing brace follows `body` directly, so its last member must end with a newline.
    return "public package p\npublic open class Root {}\npublic open class Base <: Root {}\n"
           "public interface Shape {}\npublic struct Dot <: Shape {}\npublic struct S {\n" +
        body + "}\n";
}

// The same with a public class K (the modifiers before `class` given).
std::string WithClass(const std::string& modifiers, const std::string& body)
{
    // `modifiers` stands at the start of the class line. An empty string therefore leaves a plain
    // class that is not visible outside the module, which one row uses to hide K.
    return "public package p\npublic open class Root {}\npublic open class Base <: Root {}\n" + modifiers +
        " class K {\n" + body + "}\n";
}

// An entry for a variable found on both sides. Two names are needed for order changes, where the
// old variable at a position is paired with a different new one: Pair(rule, "a", "b") expects
// old:a and new:b.
Entry Pair(RuleId rule, const std::string& oldName, const std::string& newName)
{
    return {rule, {"old:" + oldName, "new:" + newName}};
}

// The usual case: the variable kept its name, and something else about it changed.
Entry Pair(RuleId rule, const std::string& name)
{
    return Pair(rule, name, name);
}

// For deletions, where no new declaration exists to be listed.
Entry Old(RuleId rule, const std::string& name)
{
    return {rule, {"old:" + name}};
}

// For additions, the mirror case of Old.
Entry New(RuleId rule, const std::string& name)
{
    return {rule, {"new:" + name}};
}

// Order and type are told apart by position and name. With a and b both Int64, a swap puts b at
// position 0 and a at position 1, so old a is paired with new b and old b with new a. If the types
// stay in place while the names swap, positions 0 and 1 still hold Int64 and Bool, but a is now
// Bool and b is now Int64. That is reported as two type changes and no order change.
TEST(StructMemberVarRulesTest, InstanceVariables)
{
    // Only the given check runs, so a row says nothing about the other rules. The row that puts c
    // before a is silent for that reason: additions belong to CheckStructMemberVarsAddedOrDeleted,
    // and the order is not compared once the variables differ in number. Going from var to let is
    // reported for a visible variable only, and let to var is accepted. A new initial value, 1 to
    // 2, counts only if both sides have a @Frozen or const constructor; with @Frozen on the old
    // side alone nothing is reported.
    ExpectRuleCases(
        CheckStructMemberVars,
        {
            {"swapped, types kept",
             WithStruct("public var a: Int64 = 0\npublic var b: Int64 = 0\n"),
             WithStruct("public var b: Int64 = 0\npublic var a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::StructMemberVarOrderChanged, "a", "b"),
              Pair(RuleId::StructMemberVarOrderChanged, "b", "a")}},
            {"swapped, --api",
             WithStruct("public var a: Int64 = 0\npublic var b: Int64 = 0\n"),
             WithStruct("public var b: Int64 = 0\npublic var a: Int64 = 0\n"),
             Mode::API,
             {}},
            {"swapped with the types",
             WithStruct("public var a: Int64 = 0\npublic var b: Bool = false\n"),
             WithStruct("public var b: Int64 = 0\npublic var a: Bool = false\n"),
             Mode::BOTH,
             {Pair(RuleId::StructMemberVarTypeChanged, "a"), Pair(RuleId::StructMemberVarTypeChanged, "b")}},
            {"private type changed",
             WithStruct("private var a: Int64 = 0\n"),
             WithStruct("private var a: Bool = false\n"),
             Mode::BOTH,
             {Pair(RuleId::StructNonPublicMemberVarTypeChanged, "a")}},
            {"added: no order check",
             WithStruct("public var a: Int64 = 0\n"),
             WithStruct("public var c: Int64 = 0\npublic var a: Int64 = 0\n"),
             Mode::BOTH,
             {}},
            {"static made instance in place",
             WithStruct("public static var a: Int64 = 0\npublic var b: Int64 = 0\n"),
             WithStruct("public var a: Int64 = 0\npublic var b: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::StructMemberVarStaticDeleted, "a")}},
            {"public made private",
             WithStruct("public var a: Int64 = 0\n"),
             WithStruct("private var a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::StructPublicMemberVarHidden, "a")}},
            {"var made let",
             WithStruct("public var a: Int64 = 0\n"),
             WithStruct("public let a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::StructMemberVarNonAccessModifierChanged, "a")}},
            {"let made var",
             WithStruct("public let a: Int64 = 0\n"),
             WithStruct("public var a: Int64 = 0\n"),
             Mode::BOTH,
             {}},
            {"var made let, not visible",
             WithStruct("private var a: Int64 = 0\n"),
             WithStruct("private let a: Int64 = 0\n"),
             Mode::BOTH,
             {}},
            {"initial value with a @Frozen constructor",
             WithStruct("public var a: Int64 = 1\n@Frozen\npublic init() {}\n"),
             WithStruct("public var a: Int64 = 2\n@Frozen\npublic init() {}\n"),
             Mode::BOTH,
             {Pair(RuleId::MemberVarInitialValueChanged, "a")}},
            {"initial value with a const constructor",
             WithStruct("public var a: Int64 = 1\npublic const init() {}\n"),
             WithStruct("public var a: Int64 = 2\npublic const init() {}\n"),
             Mode::BOTH,
             {Pair(RuleId::MemberVarInitialValueChanged, "a")}},
            {"initial value without such a constructor",
             WithStruct("public var a: Int64 = 1\npublic init() {}\n"),
             WithStruct("public var a: Int64 = 2\npublic init() {}\n"),
             Mode::BOTH,
             {}},
            {"initial value, @Frozen on the old side only",
             WithStruct("public var a: Int64 = 1\n@Frozen\npublic init() {}\n"),
             WithStruct("public var a: Int64 = 2\npublic init() {}\n"),
             Mode::BOTH,
             {}},
        });
}

// An alias written out where it stands as a type argument is the same type; so is one inside a
// function type.
TEST(StructMemberVarRulesTest, AliasesWrittenOutAreTheSameType)
{
    // Both sides declare Id and Box in the same way, so the sources differ only in how the type of
    // `a` is spelled.
    auto text = [](const std::string& members) {
        return "public package p\npublic type Id = Int64\npublic class Box<T> {}\npublic struct S {\n" + members +
            "}\n";
    };
    // The alias is placed as a type argument, as parameter and result of a function type, and two
    // generic levels deep, so the comparison has to resolve it at each depth and not only at the
    // top. The last row is the counter-check: Box<Id> against Box<Bool> is Int64 against Bool
    // after resolving, and must still be reported. Without it, a comparison that ignored type
    // arguments would pass as well.
    ExpectRuleCases(CheckStructMemberVars,
                    {
                        {"type argument",
                         text("public var a: Box<Id> = Box<Id>()\n"),
                         text("public var a: Box<Int64> = Box<Int64>()\n"),
                         Mode::BOTH,
                         {}},
                        {"function type",
                         text("public var a: (Id) -> Id = f\n"),
                         text("public var a: (Int64) -> Int64 = f\n"),
                         Mode::BOTH,
                         {}},
                        {"nested generic",
                         text("public var a: Box<Box<(Id) -> Unit>> = x\n"),
                         text("public var a: Box<Box<(Int64) -> Unit>> = x\n"),
                         Mode::BOTH,
                         {}},
                        {"another type argument",
                         text("public var a: Box<Id> = Box<Id>()\n"),
                         text("public var a: Box<Bool> = Box<Bool>()\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructMemberVarTypeChanged, "a")}},
                    });
}

// A struct whose layout changed: deleted and added variables.
TEST(StructMemberVarRulesTest, AddedOrDeleted)
{
    // Instance variables are reported even when hidden, as the added `var c` shows, because they
    // change the layout; this addition is silent in API mode. Statics take no part in the layout:
    // adding one is silent, and deleting one counts only if it was visible. Deleted instance
    // variables are split into a public and a non-public rule. When S itself is no longer public
    // nothing is reported, though b is gone. That row writes out its new source, since WithStruct
    // makes S public.
    ExpectRuleCases(CheckStructMemberVarsAddedOrDeleted,
                    {
                        {"added",
                         WithStruct("public var a: Int64 = 0\n"),
                         WithStruct("public var a: Int64 = 0\nvar c: Int64 = 0\n"),
                         Mode::BOTH,
                         {New(RuleId::StructMemberVarAdded, "c")}},
                        {"added, --api",
                         WithStruct("public var a: Int64 = 0\n"),
                         WithStruct("public var a: Int64 = 0\nvar c: Int64 = 0\n"),
                         Mode::API,
                         {}},
                        {"static added",
                         WithStruct("public var a: Int64 = 0\n"),
                         WithStruct("public var a: Int64 = 0\npublic static var c: Int64 = 0\n"),
                         Mode::BOTH,
                         {}},
                        {"private deleted",
                         WithStruct("public var a: Int64 = 0\nprivate var b: Int64 = 0\n"),
                         WithStruct("public var a: Int64 = 0\n"),
                         Mode::BOTH,
                         {Old(RuleId::StructNonPublicMemberVarDeleted, "b")}},
                        {"public deleted",
                         WithStruct("public var a: Int64 = 0\npublic var b: Int64 = 0\n"),
                         WithStruct("public var a: Int64 = 0\n"),
                         Mode::BOTH,
                         {Old(RuleId::StructPublicMemberVarDeleted, "b")}},
                        {"visible static deleted",
                         WithStruct("public var a: Int64 = 0\npublic static var b: Int64 = 0\n"),
                         WithStruct("public var a: Int64 = 0\n"),
                         Mode::BOTH,
                         {Old(RuleId::StructStaticVarDeleted, "b")}},
                        {"private static deleted",
                         WithStruct("public var a: Int64 = 0\nprivate static var b: Int64 = 0\n"),
                         WithStruct("public var a: Int64 = 0\n"),
                         Mode::BOTH,
                         {}},
                        // Each side keeps its number of variables of one type in place: the layout stayed.
                        {"private variable renamed in place",
                         WithStruct("private var a: Int64 = 0\n"),
                         WithStruct("private var b: Int64 = 0\n"),
                         Mode::BOTH,
                         {}},
                        {"struct made invisible",
                         WithStruct("public var a: Int64 = 0\npublic var b: Int64 = 0\n"),
                         "public package p\nstruct S {\npublic var a: Int64 = 0\n}\n",
                         Mode::BOTH,
                         {}},
                    });
}

// A primary constructor's private variable given another name: neither added nor deleted when
// the first kept constructor with member-variable parameters keeps their number.
TEST(StructMemberVarRulesTest, PrimaryConstructorKeptDecides)
{
    // An extra variable that makes the two layouts differ. Without it, a renamed to b would leave
    // one Int64 on each side, the layout would count as kept, and the rows would be silent
    // whatever the constructor rule did.
    const std::string layoutChange = "public var z: Int64 = 0\n";
    // In the first row the constructor has one member-variable parameter before and after, so a
    // and b are taken as one renamed variable and only z is new. The same rename of a public
    // variable is not forgiven: b and z are added and a is deleted. When a becomes a plain
    // parameter the number falls from 1 to 0, so a is deleted. In the fourth row c is found by
    // name on both sides and so stays out of the entries. In the fifth the first constructor keeps
    // its one variable, and even b, which is no longer a variable, is not reported.
    ExpectRuleCases(
        CheckStructMemberVarsAddedOrDeleted,
        {
            {"renamed private parameter",
             WithStruct("public S(private let a: Int64) {}\n"),
             WithStruct("public S(private let b: Int64) {}\n" + layoutChange),
             Mode::BOTH,
             {New(RuleId::StructMemberVarAdded, "z")}},
            {"renamed public parameter",
             WithStruct("public S(public let a: Int64) {}\n"),
             WithStruct("public S(public let b: Int64) {}\n" + layoutChange),
             Mode::BOTH,
             {New(RuleId::StructMemberVarAdded, "b"), New(RuleId::StructMemberVarAdded, "z"),
              Old(RuleId::StructPublicMemberVarDeleted, "a")}},
            {"parameter no longer a variable",
             WithStruct("public S(private let a: Int64) {}\n"),
             WithStruct("public S(a: Int64) {}\n"),
             Mode::BOTH,
             {Old(RuleId::StructNonPublicMemberVarDeleted, "a")}},
            // The first constructor lost its variable, the second kept its two: the first decides.
            {"two constructors, the first decides",
             WithStruct("public S(private let a: Int64) {}\npublic S(private let b: Bool, private let c: Int64) {}\n"),
             WithStruct("public S(a: Int64) {}\npublic S(private let d: Bool, private let c: Int64) {}\n"),
             Mode::BOTH,
             {New(RuleId::StructMemberVarAdded, "d"), Old(RuleId::StructNonPublicMemberVarDeleted, "a"),
              Old(RuleId::StructNonPublicMemberVarDeleted, "b")}},
            {"two constructors, the first keeps its variable",
             WithStruct("public S(private let a: Int64) {}\npublic S(private let b: Bool, private let c: Int64) {}\n"),
             WithStruct("public S(private let e: Int64) {}\npublic S(b: Bool, private let c: Int64) {}\n"),
             Mode::BOTH,
             {}},
            // The second constructor decides: a counts as renamed there too.
            {"an invisible constructor does not decide",
             WithStruct("private S(private let a: Int64) {}\npublic S(private let b: Bool, private let c: Int64) {}\n"),
             WithStruct("private S(a: Int64) {}\npublic S(private let d: Bool, private let c: Int64) {}\n"),
             Mode::BOTH,
             {}},
        });
}

// Each change between var, let and const that is listed here has a rule of its own, unlike
// instance variables, which share StructMemberVarNonAccessModifierChanged. The change from let to
// const is silent in API mode. A const is also compared by value, 1 against 2, while a var may get
// another initial value without a report, as the row from Root() to Base() shows.
TEST(StructMemberVarRulesTest, StaticVariables)
{
    // The type rows depend on direction. Root to Base goes to a subclass and is accepted. Shape to
    // Dot also goes to a subtype, but Dot is a struct and not a class or interface, so it has its
    // own rule. Base to Root goes the wrong way and gives NotSubtype. In the last row c changes
    // both from var to let and from Int64 to Bool, yet it is an instance variable, and this check
    // passes over those.
    ExpectRuleCases(CheckStructMemberVarModifiers,
                    {
                        {"const value changed",
                         WithStruct("public static const c: Int64 = 1\n"),
                         WithStruct("public static const c: Int64 = 2\n"),
                         Mode::BOTH,
                         {Pair(RuleId::ConstVarInitialValueChanged, "c")}},
                        {"var made let",
                         WithStruct("public static var c: Int64 = 1\n"),
                         WithStruct("public static let c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructMemberVarVarToLet, "c")}},
                        {"var made const",
                         WithStruct("public static var c: Int64 = 1\n"),
                         WithStruct("public static const c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructMemberVarVarToConst, "c")}},
                        {"const made let",
                         WithStruct("public static const c: Int64 = 1\n"),
                         WithStruct("public static let c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructMemberVarConstToLet, "c")}},
                        {"const made var",
                         WithStruct("public static const c: Int64 = 1\n"),
                         WithStruct("public static var c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructMemberVarConstToVar, "c")}},
                        {"let made const",
                         WithStruct("public static let c: Int64 = 1\n"),
                         WithStruct("public static const c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructMemberVarLetToConst, "c")}},
                        {"let made const, --api",
                         WithStruct("public static let c: Int64 = 1\n"),
                         WithStruct("public static const c: Int64 = 1\n"),
                         Mode::API,
                         {}},
                        {"public deleted",
                         WithStruct("public static var c: Int64 = 1\n"),
                         WithStruct("static var c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructStaticVarPublicDeleted, "c")}},
                        {"narrowed to a subclass",
                         WithStruct("public static var c: Root = Root()\n"),
                         WithStruct("public static var c: Base = Base()\n"),
                         Mode::BOTH,
                         {}},
                        {"narrowed to a struct of the interface",
                         WithStruct("public static var c: Shape = Dot()\n"),
                         WithStruct("public static var c: Dot = Dot()\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructStaticVarTypeChangedClassOrInterfaceTypes, "c")}},
                        {"widened",
                         WithStruct("public static var c: Base = Base()\n"),
                         WithStruct("public static var c: Root = Root()\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructStaticVarTypeChangedNotSubtype, "c")}},
                        {"instance variables are not looked at",
                         WithStruct("public var c: Int64 = 1\n"),
                         WithStruct("public let c: Bool = true\n"),
                         Mode::BOTH,
                         {}},
                    });
}

// What counts is becoming strict, not being deprecated. The old side picks the rule: with an
// earlier @Deprecated it is the changed rule, without one it is the added rule. A plain
// @Deprecated added to a is silent.
TEST(StructMemberVarRulesTest, Deprecation)
{
    // The annotation stands on its own line before the variable, inside the member text. The last
    // row repeats the first with a private variable, which users outside the module cannot name,
    // and expects nothing.
    ExpectRuleCases(CheckStructMemberVarDeprecated,
                    {
                        {"made strict",
                         WithStruct("@Deprecated\npublic var a: Int64 = 0\n"),
                         WithStruct("@Deprecated[strict: true]\npublic var a: Int64 = 0\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructMemberVarDeprecatedChanged, "a")}},
                        {"added strict",
                         WithStruct("public var a: Int64 = 0\n"),
                         WithStruct("@Deprecated[strict: true]\npublic var a: Int64 = 0\n"),
                         Mode::BOTH,
                         {Pair(RuleId::StructMemberVarDeprecatedAdded, "a")}},
                        {"added, not strict",
                         WithStruct("public var a: Int64 = 0\n"),
                         WithStruct("@Deprecated\npublic var a: Int64 = 0\n"),
                         Mode::BOTH,
                         {}},
                        {"made strict, private",
                         WithStruct("@Deprecated\nprivate var a: Int64 = 0\n"),
                         WithStruct("@Deprecated[strict: true]\nprivate var a: Int64 = 0\n"),
                         Mode::BOTH,
                         {}},
                    });
}

// For classes the place of an added variable matters. Appending c after a leaves a at position 0
// and is reported only for an open class, not for a sealed one or one without a modifier.
// Inserting c before a moves a from position 0 to 1, which is reported even though the class is
// not open.
TEST(ClassMemberVarRulesTest, AddedOrDeleted)
{
    // The variable that stays in most rows. Joining text before or after it decides whether c is
    // inserted or appended, so the order in these expressions is part of the test.
    const std::string a = "public var a: Int64 = 0\n";
    // Deletions are grouped by access: private with internal, and public with protected. A deleted
    // static is reported only if it was visible, under its own rule. The last two rows replace b
    // by a private Int64 in the same place, so the layout stays and c is not reported as added.
    // The loss of a public b is still reported, because code outside could name it, while the loss
    // of a private b is not.
    ExpectRuleCases(CheckClassMemberVarsAddedOrDeleted,
                    {
                        {"appended to an open class",
                         WithClass("public open", a),
                         WithClass("public open", a + "var c: Int64 = 0\n"),
                         Mode::BOTH,
                         {New(RuleId::ClassMemberVarAdded, "c")}},
                        {"appended to a class that is not open",
                         WithClass("public", a),
                         WithClass("public", a + "var c: Int64 = 0\n"),
                         Mode::BOTH,
                         {}},
                        {"inserted in a class that is not open",
                         WithClass("public", a),
                         WithClass("public", "var c: Int64 = 0\n" + a),
                         Mode::BOTH,
                         {New(RuleId::ClassMemberVarAdded, "c")}},
                        {"appended to a sealed class",
                         WithClass("public sealed", a),
                         WithClass("public sealed", a + "var c: Int64 = 0\n"),
                         Mode::BOTH,
                         {}},
                        {"private deleted",
                         WithClass("public", a + "private var b: Int64 = 0\n"),
                         WithClass("public", a),
                         Mode::BOTH,
                         {Old(RuleId::ClassPrivateOrInternalMemberVarDeleted, "b")}},
                        {"internal deleted",
                         WithClass("public", a + "internal var b: Int64 = 0\n"),
                         WithClass("public", a),
                         Mode::BOTH,
                         {Old(RuleId::ClassPrivateOrInternalMemberVarDeleted, "b")}},
                        {"private static deleted",
                         WithClass("public", a + "private static var b: Int64 = 0\n"),
                         WithClass("public", a),
                         Mode::BOTH,
                         {}},
                        {"public deleted",
                         WithClass("public", a + "public var b: Int64 = 0\n"),
                         WithClass("public", a),
                         Mode::BOTH,
                         {Old(RuleId::ClassPublicOrProtectedMemberVarDeleted, "b")}},
                        {"protected deleted",
                         WithClass("public", a + "protected var b: Int64 = 0\n"),
                         WithClass("public", a),
                         Mode::BOTH,
                         {Old(RuleId::ClassPublicOrProtectedMemberVarDeleted, "b")}},
                        {"public static deleted",
                         WithClass("public", a + "public static var b: Int64 = 0\n"),
                         WithClass("public", a),
                         Mode::BOTH,
                         {Old(RuleId::ClassPublicStaticVarDeleted, "b")}},
                        // A private variable of the same type in its place: the layout is the same.
                        {"public deleted, layout kept",
                         WithClass("public", "public var b: Int64 = 0\n"),
                         WithClass("public", "private var c: Int64 = 0\n"),
                         Mode::BOTH,
                         {Old(RuleId::ClassPublicOrProtectedMemberVarDeleted, "b")}},
                        {"private deleted, layout kept",
                         WithClass("public", "private var b: Int64 = 0\n"),
                         WithClass("public", "private var c: Int64 = 0\n"),
                         Mode::BOTH,
                         {}},
                    });
}

// One check covers access, modifiers, order, type, initial value and deprecation for classes,
// where structs have a separate check for deprecation. Access is compared by direction: protected
// to internal or public to private is reported, protected to public is not. A type changed in
// place has one rule for visible variables and one for private or internal ones.
TEST(ClassMemberVarRulesTest, InstanceVariables)
{
    // The initial value of a private variable counts too, because a @Frozen constructor is present
    // on both sides: 1 became 2. In the row with g the modifier of a is private on both sides. The
    // old g reads a, which makes it visible, and the new g returns 0, so a is treated as hidden,
    // just like a public variable made private. In the last row var became let as well, but K is
    // no longer visible, so its members are not compared.
    ExpectRuleCases(
        CheckClassMemberVars,
        {
            {"protected made internal",
             WithClass("public open", "protected var a: Int64 = 0\n"),
             WithClass("public open", "internal var a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassMemberVarMadeInternalOrPrivate, "a")}},
            {"protected made public",
             WithClass("public open", "protected var a: Int64 = 0\n"),
             WithClass("public open", "public var a: Int64 = 0\n"),
             Mode::BOTH,
             {}},
            {"public made private",
             WithClass("public", "public var a: Int64 = 0\n"),
             WithClass("public", "private var a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassMemberVarMadeInternalOrPrivate, "a")}},
            {"var made let",
             WithClass("public", "public var a: Int64 = 0\n"),
             WithClass("public", "public let a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassMemberVarNonAccessModifierChanged, "a")}},
            {"swapped",
             WithClass("public", "public var a: Int64 = 0\npublic var b: Int64 = 0\n"),
             WithClass("public", "public var b: Int64 = 0\npublic var a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassMemberVarOrderChanged, "a", "b"), Pair(RuleId::ClassMemberVarOrderChanged, "b", "a")}},
            {"type changed in place",
             WithClass("public", "public var a: Int64 = 0\n"),
             WithClass("public", "public var a: Bool = false\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassMemberVarTypeChanged, "a")}},
            {"private type changed in place",
             WithClass("public", "private var a: Int64 = 0\n"),
             WithClass("public", "private var a: Bool = false\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassPrivateOrInternalMemberVarTypeChanged, "a")}},
            {"initial value with a @Frozen constructor",
             WithClass("public", "private var a: Int64 = 1\n@Frozen\npublic init() {}\n"),
             WithClass("public", "private var a: Int64 = 2\n@Frozen\npublic init() {}\n"),
             Mode::BOTH,
             {Pair(RuleId::MemberVarInitialValueChanged, "a")}},
            {"made strict",
             WithClass("public", "@Deprecated\npublic var a: Int64 = 0\n"),
             WithClass("public", "@Deprecated[strict: true]\npublic var a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassMemberVarDeprecatedChanged, "a")}},
            {"added strict to a protected one",
             WithClass("public open", "protected var a: Int64 = 0\n"),
             WithClass("public open", "@Deprecated[strict: true]\nprotected var a: Int64 = 0\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassMemberVarDeprecatedAdded, "a")}},
            // Read by a @Frozen function, the private variable is visible outside the module.
            {"a private variable no @Frozen function reads any more",
             WithClass("public", "private var a: Int64 = 0\n@Frozen\npublic func g(): Int64 { a }\n"),
             WithClass("public", "private var a: Int64 = 0\n@Frozen\npublic func g(): Int64 { 0 }\n"),
             Mode::BOTH,
             {Pair(RuleId::ClassMemberVarMadeInternalOrPrivate, "a")}},
            {"class made invisible",
             WithClass("public", "public var a: Int64 = 0\n"),
             WithClass("", "public let a: Int64 = 0\n"),
             Mode::BOTH,
             {}},
        });
}

// Statics of classes have fewer modifier rules than those of structs: let to const has its own,
// and var to let falls under the general modifier rule. A static that became an instance variable
// is still found by its name, so the entry names both sides and is no deletion.
TEST(ClassMemberVarRulesTest, StaticVariables)
{
    // Type changes follow the same direction as for structs: Root to Base is accepted and Base to
    // Root is reported. Access does too, since public to protected is reported while private to
    // public is silent.
    ExpectRuleCases(CheckClassStaticMemberVars,
                    {
                        {"let made const",
                         WithClass("public", "public static let c: Int64 = 1\n"),
                         WithClass("public", "public static const c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::ClassStaticVarLetToConst, "c")}},
                        {"var made let",
                         WithClass("public", "public static var c: Int64 = 1\n"),
                         WithClass("public", "public static let c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::ClassStaticVarNonAccessModifierChanged, "c")}},
                        {"const value changed",
                         WithClass("public", "public static const c: Int64 = 1\n"),
                         WithClass("public", "public static const c: Int64 = 2\n"),
                         Mode::BOTH,
                         {Pair(RuleId::ClassStaticConstVarValueChanged, "c")}},
                        {"public made protected",
                         WithClass("public open", "public static var c: Int64 = 1\n"),
                         WithClass("public open", "protected static var c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::ClassStaticVarMadeProtectedOrInternal, "c")}},
                        {"static deleted",
                         WithClass("public", "public static var c: Int64 = 1\n"),
                         WithClass("public", "public var c: Int64 = 1\n"),
                         Mode::BOTH,
                         {Pair(RuleId::ClassStaticVarStaticDeleted, "c")}},
                        {"widened",
                         WithClass("public", "public static var c: Base = Base()\n"),
                         WithClass("public", "public static var c: Root = Root()\n"),
                         Mode::BOTH,
                         {Pair(RuleId::ClassStaticVarTypeChangedNotSubtype, "c")}},
                        {"narrowed",
                         WithClass("public", "public static var c: Root = Root()\n"),
                         WithClass("public", "public static var c: Base = Base()\n"),
                         Mode::BOTH,
                         {}},
                        {"private made public",
                         WithClass("public", "private static var c: Int64 = 1\n"),
                         WithClass("public", "public static var c: Int64 = 1\n"),
                         Mode::BOTH,
                         {}},
                    });
}

// A change is compatible if the kind stays the same or if let becomes var, since code that only
// read the variable can go on reading it. Other changes of kind are not, and neither is a change
// to something that is no variable.
TEST(MemberVarChecksTest, ModifierCompatibility)
{
    // A variable with neither isVar nor isConst set counts as let, so this one needs no further
    // setup. The others set exactly one flag.
    VarDecl let;
    VarDecl var;
    var.isVar = true;
    VarDecl constant;
    constant.isConst = true;
    FuncDecl func;
    struct Row {
        // The old side is held as a variable, while the new side is any declaration, so that a row
        // can put a function there.
        const VarDecl* before;
        const Decl* after;
        bool compatible;
    };
    // The first nine rows are all pairs of the three kinds, and four of them are compatible: let
    // to let, let to var, var to var and const to const. The tenth replaces a let by a function.
    // The rows hold addresses of the locals above, which outlive the loop.
    for (const Row& row : std::vector<Row>{{&let, &let, true},
                                           {&let, &var, true},
                                           {&let, &constant, false},
                                           {&var, &var, true},
                                           {&var, &let, false},
                                           {&var, &constant, false},
                                           {&constant, &constant, true},
                                           {&constant, &let, false},
                                           {&constant, &var, false},
                                           {&let, &func, false}}) {
        // The rows have no names, so a failure prints the two kinds as numbers to show which pair
        // it was.
        EXPECT_EQ(AreVarModifiersCompatible(row.before, row.after), row.compatible)
            << static_cast<int>(VarKindOf(row.before)) << " to " << static_cast<int>(VarKindOf(row.after));
    }
    // A function as the old side does not fit into Row, so it is checked apart. Even the same
    // declaration on both sides is incompatible when it is no variable.
    EXPECT_FALSE(AreVarModifiersCompatible(&func, &func));
}

TEST(MemberVarChecksTest, CollectMemberVarsKeepsDeclarationOrder)
{
    // The old struct mixes an instance variable, a static, a property and a primary constructor
    // with a member-variable parameter. The new side is empty because a pair needs two sources,
    // and nothing is read from it.
    QvCompatTest::LoadedPair pair(WithStruct("public var a: Int64 = 0\npublic static var s: Int64 = 0\n"
                                             "public prop p: Int64 { get() { 0 } }\npublic S(let b: Int64) {}\n"),
                                  WithStruct(""));
    // This has to stop the test at once: the lines below look up S in the loaded packages and
    // would have nothing to work on.
    ASSERT_TRUE(pair.loaded);
    auto names = [](const std::vector<Quorvel::Ptr<Decl>>& vars) {
        std::vector<std::string> out;
        for (const auto& var : vars) {
            out.push_back(var->identifier.Val());
        }
        return out;
    };
    // The flag true asks for the old side. The new S has no members, so the lists below could not
    // come from it.
    Quorvel::Ptr<Decl> s = pair.Find(true, "S");
    // The property p is left out, while b, declared only as a parameter of the constructor, is
    // included. It comes last because the constructor does.
    EXPECT_EQ(names(CollectMemberVars(s, false)), (std::vector<std::string>{"a", "s", "b"}));
    // With true the static s is dropped, and the remaining variables keep their order.
    EXPECT_EQ(names(CollectMemberVars(s, true)), (std::vector<std::string>{"a", "b"}));
    // A null declaration gives an empty list, so a caller need not test for it first.
    EXPECT_TRUE(CollectMemberVars(nullptr, false).empty());
}

} // namespace
