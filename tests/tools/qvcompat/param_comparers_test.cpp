// The shared parameter, return-type and accessor comparers over loaded pairs: one table per
// comparer, each row comparing one declaration of the old text with one of the new text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tools/qvcompat/declaration_texts.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/param_comparers.h"

namespace {

using QvCompatTest::Comparer;
using QvCompatTest::Entry;
using QvCompatTest::ExpectComparerCases;
using QvCompatTest::Mode;
using QvCompatTest::Package;
using QvCompatTest::WithTypes;

// The comparer takes the harness's full argument list and its return value means something, so it
// needs no adapter. The answer, whether a reorder was found, is separate from the bool reference
// the comparer may clear, and the harness checks the two independently.
const Comparer PARAM_ORDER = CheckParamOrder;
// The comparer's outcome shows only in the logger and in the result reference. The adapter returns
// a constant false, which matches the default of ComparerCase::answer, so rows in the Params table
// leave that column out.
const Comparer PARAMS = [](Dsl& dsl, Logger& logger, const Checker& self, bool& result, const DeclPair& pair) {
    CheckParams(dsl, logger, self, result, pair);
    return false;
};
// CheckReturnType takes no Checker, so the adapter accepts one unnamed and drops it to keep the
// signature that ExpectComparerCases calls. As with PARAMS, the false it returns is a placeholder
// and not a verdict on the pair.
const Comparer RETURN_TYPE = [](Dsl& dsl, Logger& logger, const Checker&, bool& result, const DeclPair& pair) {
    CheckReturnType(dsl, logger, result, pair);
    return false;
};
// The pair handed in is the property itself. The comparer reaches the getter and setter on its
// own, which is why rows name C.p while the expected entries name get and set.
const Comparer FROZEN_ACCESSORS = [](Dsl& dsl, Logger& logger, const Checker&, bool& result, const DeclPair& pair) {
    CheckFrozenPropAccessors(dsl, logger, result, pair);
    return false;
};

// The suffix is the rule number that the row titles use. A reorder is reported on the two
// functions and not on single parameters, so the entry holds just the function pair, old side
// first.
const std::vector<Entry> FUNC_PAIR_31 = {{RuleId::FuncNamedParamOrderChanged, {"old:f", "new:f"}}};
// Kept as a one-entry vector like its neighbour, so that a row can use it whole or take element 0
// to build a longer list, as the row with both kinds swapped does.
const std::vector<Entry> FUNC_PAIR_30 = {{RuleId::FuncUnnamedParamOrderChanged, {"old:f", "new:f"}}};

// A reorder means that the same parameters, names and types together, stand in other places. Going
// from (a: Int64, b: Bool) to (b: Int64, a: Bool) is none, because position 0 stays Int64 and
// position 1 stays Bool. A rename or a changed parameter count is none either, and those rows
// expect the answer false with no entry.
TEST(ParamComparersTest, ParamOrder)
{
    // Old side of both rows that swap named parameters, and both sides of the unchanged row. An
    // edit here therefore changes three rows at once.
    const std::string namedOld = Package("public func f(a!: Int64, b!: Bool): Unit {}\n");
    // The same two named parameters with their types carried along, so position is all that
    // differs from namedOld.
    const std::string namedNew = Package("public func f(b!: Bool, a!: Int64): Unit {}\n");
    // Detection and reporting are separate. With the gate of rule 31 closed, the swapped named
    // parameters still answer true, yet nothing is logged and the caller's flag must keep its
    // value. Rule 30 is logged in API mode, whereas 31 appears only in the rows run with both
    // modes. When both kinds are swapped, the entry of 31 must come first, since the lists are
    // compared in order.
    ExpectComparerCases(
        PARAM_ORDER,
        {
            {"named parameters swapped", namedOld, namedNew, "f", "", Mode::BOTH, FUNC_PAIR_31, true},
            {"named parameters swapped, the gate of 31 closed", namedOld, namedNew, "f", "", Mode::API, {}, true},
            {"unnamed parameters swapped", Package("public func f(a: Int64, b: Bool): Unit {}\n"),
             Package("public func f(b: Bool, a: Int64): Unit {}\n"), "f", "", Mode::API, FUNC_PAIR_30, true},
            {"both kinds swapped: 31, then 30",
             Package("public func f(a: Int64, b: Bool, c!: Int64, d!: Bool): Unit {}\n"),
             Package("public func f(b: Bool, a: Int64, d!: Bool, c!: Int64): Unit {}\n"),
             "f",
             "",
             Mode::BOTH,
             {FUNC_PAIR_31[0], FUNC_PAIR_30[0]},
             true},
            {"named parameter renamed",
             Package("public func f(a!: Int64): Unit {}\n"),
             Package("public func f(c!: Int64): Unit {}\n"),
             "f",
             "",
             Mode::BOTH,
             {}},
            {"names swapped but types kept in place",
             Package("public func f(a: Int64, b: Bool): Unit {}\n"),
             Package("public func f(b: Int64, a: Bool): Unit {}\n"),
             "f",
             "",
             Mode::BOTH,
             {}},
            {"one parameter more",
             Package("public func f(a: Int64, b: Bool): Unit {}\n"),
             Package("public func f(b: Bool, a: Int64, c: Int64): Unit {}\n"),
             "f",
             "",
             Mode::BOTH,
             {}},
            {"unchanged", namedOld, namedOld, "f", "", Mode::BOTH, {}},
        });
}

// Some differences end the comparison early. A changed parameter count gives its own entry alone,
// although a also went from Int64 to Bool in that row, and a named parameter made unnamed hides
// the same type change. Otherwise the direction of a type change picks the rule: Derived to Base
// is the ABI-only one and vanishes in API mode, while Base to Derived and Int64 to Bool are
// reported as not a parent type.
TEST(ParamComparersTest, Params)
{
    // The change from Int64 to Bool is the one the unrelated-type row makes in a free function.
    // Inside an open class function it must give OpenFuncParamTypeChanged instead, and only that.
    // This text is also both sides of the unchanged row.
    const std::string openOld = Package("public open class C {\n    public open func m(a: Int64): Unit {}\n}\n");
    const std::string openNew = Package("public open class C {\n    public open func m(a: Bool): Unit {}\n}\n");
    // The constructor is written with the class name, but the loaded declaration is called init.
    // The row must therefore look up C.init, and its entry names old:init and new:init.
    const std::string ctorOld = Package("public class C {\n    public C(let x: Int64) {}\n}\n");
    // Only the type of x differs from ctorOld. For this member-variable parameter the expected
    // rule is CtorParamTypeChanged, not one of the function parameter rules.
    const std::string ctorNew = Package("public class C {\n    public C(let x: Bool) {}\n}\n");
    // Nodes are compared in order: the function pair first, then the parameter pair. The list fits
    // only rows where both sides keep the names f and a; the rename row spells out its own because
    // the new parameter is c.
    const std::vector<std::string> fa = {"old:f", "new:f", "old:a", "new:a"};
    // Deleting a default value is reported even for a plain function, but changing or adding one
    // counts only under const or @Frozen. So 1 becoming 2 gives an entry in the const function and
    // none in the plain one, and the constructor rows show the same split for an added default.
    // Those two rules record just the parameter pair, without the functions.
    ExpectComparerCases(PARAMS,
                        {
                            {"named parameter renamed",
                             Package("public func f(a!: Int64): Unit {}\n"),
                             Package("public func f(c!: Int64): Unit {}\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {{RuleId::NamedParamRenamed, {"old:f", "new:f", "old:a", "new:c"}}}},
                            {"named default value deleted",
                             Package("public func f(a!: Int64 = 1): Unit {}\n"),
                             Package("public func f(a!: Int64): Unit {}\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {{RuleId::NamedParamDefaultValueDeleted, fa}}},
                            {"named made unnamed: no type check",
                             Package("public func f(a!: Int64): Unit {}\n"),
                             Package("public func f(a: Bool): Unit {}\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {{RuleId::NamedParamMadeUnnamed, fa}}},
                            {"unnamed made named",
                             Package("public func f(a: Int64): Unit {}\n"),
                             Package("public func f(a!: Int64): Unit {}\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {{RuleId::UnnamedParamMadeNamed, fa}}},
                            {"one parameter more: 14 only",
                             Package("public func f(a: Int64): Unit {}\n"),
                             Package("public func f(a: Bool, b: Int64): Unit {}\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {{RuleId::FuncParamCountChanged, {"old:f", "new:f"}}}},
                            {"type widened to a parent",
                             WithTypes("public func f(a: Derived): Unit {}\n"),
                             WithTypes("public func f(a: Base): Unit {}\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {{RuleId::FuncParamTypeChangedAbiOnly, fa}}},
                            {"type widened, the gate of 28 closed",
                             WithTypes("public func f(a: Derived): Unit {}\n"),
                             WithTypes("public func f(a: Base): Unit {}\n"),
                             "f",
                             "",
                             Mode::API,
                             {}},
                            {"type narrowed",
                             WithTypes("public func f(a: Base): Unit {}\n"),
                             WithTypes("public func f(a: Derived): Unit {}\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {{RuleId::FuncParamTypeChangedNotParentType, fa}}},
                            {"type changed to an unrelated one",
                             Package("public func f(a: Int64): Unit {}\n"),
                             Package("public func f(a: Bool): Unit {}\n"),
                             "f",
                             "",
                             Mode::API,
                             {{RuleId::FuncParamTypeChangedNotParentType, fa}}},
                            {"type changed in an open class function",
                             openOld,
                             openNew,
                             "C.m",
                             "",
                             Mode::BOTH,
                             {{RuleId::OpenFuncParamTypeChanged, {"old:m", "new:m", "old:a", "new:a"}}}},
                            {"type of a member-variable parameter changed",
                             ctorOld,
                             ctorNew,
                             "C.init",
                             "",
                             Mode::BOTH,
                             {{RuleId::CtorParamTypeChanged, {"old:init", "new:init", "old:x", "new:x"}}}},
                            {"default value of a const function changed",
                             Package("public const func f(a!: Int64 = 1): Int64 { a }\n"),
                             Package("public const func f(a!: Int64 = 2): Int64 { a }\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {{RuleId::ConstOrFrozenFuncParamDefaultValueChanged, {"old:a", "new:a"}}}},
                            {"default value of a plain function changed",
                             Package("public func f(a!: Int64 = 1): Int64 { a }\n"),
                             Package("public func f(a!: Int64 = 2): Int64 { a }\n"),
                             "f",
                             "",
                             Mode::BOTH,
                             {}},
                            {"member default added under a @Frozen constructor",
                             Package("public class C {\n    @Frozen\n    public C(let x!: Int64) {}\n}\n"),
                             Package("public class C {\n    @Frozen\n    public C(let x!: Int64 = 1) {}\n}\n"),
                             "C.init",
                             "",
                             Mode::BOTH,
                             {{RuleId::ConstOrFrozenFuncParamDefaultValueAdded, {"old:x", "new:x"}}}},
                            {"member default added under a plain constructor",
                             Package("public class C {\n    public C(let x!: Int64) {}\n}\n"),
                             Package("public class C {\n    public C(let x!: Int64 = 1) {}\n}\n"),
                             "C.init",
                             "",
                             Mode::BOTH,
                             {}},
                            {"unchanged", openOld, openOld, "C.m", "", Mode::BOTH, {}},
                        });
}

// Narrowing the result is accepted from an interface to a class, but from an interface to a struct
// it is reported, and only while the gate of rule 17 is open. An open class function gets its own
// rule in place of the general one, so Int64 to Bool there yields one entry and not two.
TEST(ParamComparersTest, ReturnType)
{
    // New side of two rows that differ only in their mode, so the missing entry in the API row can
    // come only from the closed gate.
    const std::string toStruct = WithTypes("public func f(): Square { Square() }\n");
    // The body already returns a Circle, so in the row that narrows to Circle the declared return
    // type is the sole difference between the texts.
    const std::string fromShape = WithTypes("public func f(): Shape { Circle() }\n");
    // Return type rules record the two functions and no further node.
    const std::vector<std::string> f = {"old:f", "new:f"};
    // The constructor rows compare members of differently named types, so they fill in the new
    // path as well. They expect silence: a constructor of C set against one of D, or of enum E
    // against F, must not count as a changed return type.
    ExpectComparerCases(
        RETURN_TYPE,
        {
            {"narrowed from an interface to a class",
             fromShape,
             WithTypes("public func f(): Circle { Circle() }\n"),
             "f",
             "",
             Mode::BOTH,
             {}},
            {"narrowed from an interface to a struct",
             fromShape,
             toStruct,
             "f",
             "",
             Mode::BOTH,
             {{RuleId::FuncReturnTypeChangedClassOrInterfaceTypes, f}}},
            {"narrowed to a struct, the gate of 17 closed", fromShape, toStruct, "f", "", Mode::API, {}},
            {"changed to an unrelated type",
             Package("public func f(): Int64 { 0 }\n"),
             Package("public func f(): Bool { true }\n"),
             "f",
             "",
             Mode::BOTH,
             {{RuleId::FuncReturnTypeChangedNotSubtype, f}}},
            {"changed in an open class function: 18 only",
             Package("public open class C {\n    public open func m(): Int64 { 0 }\n}\n"),
             Package("public open class C {\n    public open func m(): Bool { true }\n}\n"),
             "C.m",
             "",
             Mode::BOTH,
             {{RuleId::OpenFuncReturnTypeChanged, {"old:m", "new:m"}}}},
            {"constructors of two classes",
             Package("public class C {\n    public init() {}\n}\n"),
             Package("public class D {\n    public init() {}\n}\n"),
             "C.init",
             "D.init",
             Mode::BOTH,
             {}},
            {"enum constructors of two enums",
             Package("public enum E { A(Int64) }\n"),
             Package("public enum F { A(Int64) }\n"),
             "E.A",
             "F.A",
             Mode::BOTH,
             {}},
            {"unchanged", fromShape, fromShape, "f", "", Mode::BOTH, {}},
        });
}

// Each accessor body is compared separately, and a changed one is reported on that accessor.
// @Frozen has to be present on both sides: with it on the old side only, both bodies change and
// nothing is recorded.
TEST(ParamComparersTest, FrozenPropAccessors)
{
    // Everything but the annotation and the two bodies is fixed, so an entry can come only from
    // what a row passes in. The setter's parameter is always x, and v is the one field the bodies
    // can use.
    auto prop = [](const std::string& annotation, const std::string& getter, const std::string& setter) {
        // For the getter "v + 1" and the setter "v = x" this gives get() { v + 1 } and set(x) { v
        // = x }. The parameters must stay std::string, because the chain begins by adding one to a
        // literal, and two plain character pointers cannot be added.
        return Package("public class C {\n    var v: Int64 = 0\n" + annotation +
                       "    public mut prop p: Int64 {\n        get() { " + getter + " }\n        set(x) { " + setter +
                       " }\n    }\n}\n");
    };
    // Carries its own indentation and line end, because prop pastes it directly in front of the
    // property's line.
    const std::string frozen = "    @Frozen\n";
    // When both bodies change, two entries are expected and the getter's must come first. The same
    // two changes give nothing in API mode, so rule 19 depends on the ABI half of the run.
    ExpectComparerCases(
        FROZEN_ACCESSORS,
        {
            {"first getter changed",
             prop(frozen, "v", "v = x"),
             prop(frozen, "v + 1", "v = x"),
             "C.p",
             "",
             Mode::BOTH,
             {{RuleId::ConstOrFrozenFuncBodyChanged, {"old:get", "new:get"}}}},
            {"first setter changed",
             prop(frozen, "v", "v = x"),
             prop(frozen, "v", "v = x + 1"),
             "C.p",
             "",
             Mode::BOTH,
             {{RuleId::ConstOrFrozenFuncBodyChanged, {"old:set", "new:set"}}}},
            {"both changed, getter first",
             prop(frozen, "v", "v = x"),
             prop(frozen, "1", "v = 2"),
             "C.p",
             "",
             Mode::ABI,
             {{RuleId::ConstOrFrozenFuncBodyChanged, {"old:get", "new:get"}},
              {RuleId::ConstOrFrozenFuncBodyChanged, {"old:set", "new:set"}}}},
            {"changed, the gate of 19 closed",
             prop(frozen, "v", "v = x"),
             prop(frozen, "1", "v = 2"),
             "C.p",
             "",
             Mode::API,
             {}},
            {"@Frozen on the old side only",
             prop(frozen, "v", "v = x"),
             prop("", "1", "v = 2"),
             "C.p",
             "",
             Mode::BOTH,
             {}},
            {"unchanged", prop(frozen, "v", "v = x"), prop(frozen, "v", "v = x"), "C.p", "", Mode::BOTH, {}},
        });
}

} // namespace
