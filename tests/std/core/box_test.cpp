// Box<T>: its content's hash, text and comparisons through the box's method tables, which exist
// only for the conformances T meets; compare from T's < and >, the operators T's own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "std/core/box.h"
#include "std/core/string.h"

namespace BoxTests {

using namespace Quorvel::Core;

// A content type whose compare and six operators each log their name.
QV_STRUCT_FORWARD(Logged, "tests:BoxLogged");
// Holds one plain integer and no object reference, so its list of reference slots is empty.
struct Logged {
    Int64 v;
    static constexpr ReferenceSlots qvReferenceSlots() { return {}; }
    // One log shared by every Logged value, so a test clears it before each call it measures;
    // otherwise entries of earlier calls would stay in front.
    static inline std::string log;
};
QV_DEFINE_STRUCT(Logged);

} // namespace BoxTests

// Stands outside BoxTests because a specialization has to be declared in a namespace enclosing its
// primary template. It must also come before the first use that would instantiate ComparableTrait
// for Logged, such as the tables of Box<Logged>.
template <>
struct Quorvel::Core::ComparableTrait<BoxTests::Logged> {
    using L = BoxTests::Logged;
    // Hands the result back unchanged, so an operator can log and answer in one expression. The
    // trailing space keeps calls apart: less followed by greater reads "< > ".
    static Bool note(const char* name, bool result)
    {
        L::log += name;
        L::log += ' ';
        return result;
    }
    static Ordering compare(const L& a, const L& b)
    {
        // No expected log contains this word, so a box that called the content's compare instead
        // of its operators would fail the test.
        note("compare", true);
        return a.v < b.v ? Ordering::LT : (a.v > b.v ? Ordering::GT : Ordering::EQ);
    }
    static Bool equals(const L& a, const L& b) { return note("==", a.v == b.v); }
    static Bool notEquals(const L& a, const L& b) { return note("!=", a.v != b.v); }
    static Bool greater(const L& a, const L& b) { return note(">", a.v > b.v); }
    static Bool greaterOrEqual(const L& a, const L& b) { return note(">=", a.v >= b.v); }
    static Bool less(const L& a, const L& b) { return note("<", a.v < b.v); }
    static Bool lessOrEqual(const L& a, const L& b) { return note("<=", a.v <= b.v); }
};

namespace BoxTests {
namespace {

// T is deduced from the argument, so callers write Int64{1} rather than 1 to choose the content
// type. Each call makes a new box, which lets tests tell equal contents from the same object.
template <typename T>
Box<T>* BoxOf(T value)
{
    return New<Box<T>>(value);
}

// The instance of a comparison interface template for Box<T>.
template <typename T>
TypeInfo* InterfaceFor(TypeTemplate* typeTemplate)
{
    // The interface is instantiated over the box type Box<T>*, not over T: the tables compare two
    // boxes, and a lookup with T as argument would ask for a different interface.
    TypeInfo* arguments[] = {TypeInfoOf<Box<T>*>()};
    return QV_VCC_GetOrCreateTypeInfo(typeTemplate, 1, arguments);
}

// Looks the table up by the box's runtime type info, the way generic code reaches it. The lookup
// gives null where T lacks the conformance, as for Unit below, so callers that go on to use op
// need a comparable T.
template <typename T>
const OperatorMethods<Box<T>*>* Operator(Object* box, TypeTemplate* typeTemplate)
{
    return static_cast<const OperatorMethods<Box<T>*>*>(
        static_cast<const void*>(QV_VCC_GetMTable(box->typeInfo, InterfaceFor<T>(typeTemplate))));
}

template <typename T>
Ordering CompareThroughTable(Box<T>* a, Box<T>* b)
{
    auto* methods = static_cast<const CompareMethods<Box<T>*>*>(
        static_cast<const void*>(QV_VCC_GetMTable(a->typeInfo, InterfaceFor<T>(&ComparableInterface_qvTemplate))));
    return methods->compare(a, b);
}

TEST(BoxValue, EqualValuesInDistinctBoxesCompareAndHashAlike)
{
    Box<Int64>* one = BoxOf(Int64{1});
    Box<Int64>* two = BoxOf(Int64{2});
    Box<Int64>* twoAgain = BoxOf(Int64{2});
    // The two boxes are different objects, so EQ can only come from their contents.
    EXPECT_EQ(CompareThroughTable(two, twoAgain), Ordering::EQ);
    EXPECT_EQ(CompareThroughTable(two, one), Ordering::GT);
    EXPECT_EQ(CompareThroughTable(one, two), Ordering::LT);
    EXPECT_TRUE(Operator<Int64>(two, &EqualInterface_qvTemplate)->op(two, twoAgain));
    EXPECT_TRUE(Operator<Int64>(two, &GreaterInterface_qvTemplate)->op(two, one));
    EXPECT_FALSE(Operator<Int64>(two, &LessOrEqualInterface_qvTemplate)->op(two, one));
    EXPECT_EQ(Hashable::hashCode(two), Hashable::hashCode(twoAgain));
    // An Int64 hashes to its own value and the box adds no mixing of its own, so 2 gives 2.
    EXPECT_EQ(Hashable::hashCode(two), 2);
    EXPECT_EQ(ToString::toString(BoxOf(Int64{5})).View(), "5");
    EXPECT_EQ(Hashable::hashCode(BoxOf(QV_STR("abc"))), -490330207908981162);
    EXPECT_EQ(ToString::toString(BoxOf(QV_STR("abc"))).View(), "abc");
}

TEST(BoxValue, EachOperatorIsOneCallOfTheContentsOwnAndCompareUsesLessThenGreater)
{
    // Equal contents make compare go through both of its questions before it can answer EQ.
    Box<Logged>* a = BoxOf(Logged{1});
    Box<Logged>* b = BoxOf(Logged{1});
    struct Case {
        TypeTemplate* typeTemplate;
        const char* log;
    };
    const Case cases[] = {{&EqualInterface_qvTemplate, "== "},  {&NotEqualInterface_qvTemplate, "!= "},
                          {&GreaterInterface_qvTemplate, "> "}, {&GreaterOrEqualInterface_qvTemplate, ">= "},
                          {&LessInterface_qvTemplate, "< "},    {&LessOrEqualInterface_qvTemplate, "<= "}};
    for (const Case& c : cases) {
        Logged::log.clear();
        (void)Operator<Logged>(a, c.typeTemplate)->op(a, b);
        EXPECT_EQ(Logged::log, c.log);
    }
    Logged::log.clear();
    EXPECT_EQ(CompareThroughTable(a, b), Ordering::EQ);
    // 1 < 1 is false, then 1 > 1 is false, and what remains is EQ.
    EXPECT_EQ(Logged::log, "< > ");
    Logged::log.clear();
    EXPECT_EQ(CompareThroughTable(a, BoxOf(Logged{2})), Ordering::LT);
    // 1 < 2 already settles LT, so the content's > is not called.
    EXPECT_EQ(Logged::log, "< ");
}

// With NaN both < and > are false, so compare falls through to EQ, while == keeps the
// floating-point answer, false. That >= is false as well shows it is the content's own operator
// and not the negation of <.
TEST(BoxValue, NaNBoxesCompareEqButAreNotEqual)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Box<Float64>* a = BoxOf(nan);
    Box<Float64>* b = BoxOf(nan);
    EXPECT_EQ(CompareThroughTable(a, b), Ordering::EQ);
    EXPECT_FALSE(Operator<Float64>(a, &EqualInterface_qvTemplate)->op(a, b));
    EXPECT_TRUE(Operator<Float64>(a, &NotEqualInterface_qvTemplate)->op(a, b));
    EXPECT_FALSE(Operator<Float64>(a, &LessInterface_qvTemplate)->op(a, b));
    EXPECT_FALSE(Operator<Float64>(a, &GreaterOrEqualInterface_qvTemplate)->op(a, b));
    // The trait used by direct calls has to agree with the tables reached through the type info.
    EXPECT_EQ(ComparableTrait<Box<Float64>*>::compare(a, b), Ordering::EQ);
    EXPECT_FALSE(ComparableTrait<Box<Float64>*>::equals(a, b));
    EXPECT_TRUE(ComparableTrait<Box<Float64>*>::notEquals(a, b));
}

// Tables in the order hashCode, compare, Equatable, ==, !=, >, >=, <, <=, toString.
TEST(BoxValue, TablesOnlyForTheConformancesOfTheContent)
{
    // The extensions form an array of table pointers ended by a null entry.
    auto* entries = static_cast<const MTableEntry* const*>(TypeInfoOf<Box<Int64>*>()->extensions);
    TypeTemplate* const order[] = {&ComparableInterface_qvTemplate, &EquatableInterface_qvTemplate,
                                   &EqualInterface_qvTemplate,      &NotEqualInterface_qvTemplate,
                                   &GreaterInterface_qvTemplate,    &GreaterOrEqualInterface_qvTemplate,
                                   &LessInterface_qvTemplate,       &LessOrEqualInterface_qvTemplate};
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries[0]->interfaceType, TypeInfoOfClass<Hashable>());
    // Index 0 is Hashable, so the eight comparison tables take indices 1 to 8 and ToString comes
    // at 9.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(entries[1 + i]->interfaceType, InterfaceFor<Int64>(order[i])) << i;
        EXPECT_EQ(entries[1 + i]->extendedType, TypeInfoOf<Box<Int64>*>());
    }
    EXPECT_EQ(entries[2]->functionCount, 0) << "Equatable has no slot of its own";
    EXPECT_EQ(entries[9]->interfaceType, TypeInfoOfClass<ToString>());
    EXPECT_EQ(entries[10], nullptr);

    // A box of a class that is neither hashable, comparable nor printable: no tables.
    using Plain = Box<Object*>;
    // The content is in fact a Box<Unit>, which can be hashed and printed, but the tables follow
    // the declared content type Object*, which has none of these conformances.
    Plain* plain = New<Plain>(static_cast<Object*>(BoxOf(Unit{})));
    auto* none = static_cast<const MTableEntry* const*>(plain->typeInfo->extensions);
    EXPECT_TRUE(none == nullptr || none[0] == nullptr);
    EXPECT_FALSE(IsInstance<Hashable>(plain));
    EXPECT_FALSE(IsInstance<ToString>(plain));

    // A box of a box of Int64 is all three, as its content is.
    Box<Box<Int64>*>* nested = BoxOf(BoxOf(Int64{4}));
    // The outer box asks the inner box, which asks its Int64, so 4 comes through two levels
    // unchanged.
    EXPECT_EQ(Hashable::hashCode(nested), 4);
    EXPECT_EQ(ToString::toString(nested).View(), "4");
    EXPECT_NE(QV_VCC_GetMTable(nested->typeInfo, InterfaceFor<Box<Int64>*>(&ComparableInterface_qvTemplate)), nullptr);

    // Box<Unit>: Hashable and ToString, not Comparable.
    Box<Unit>* unit = BoxOf(Unit{});
    EXPECT_EQ(Hashable::hashCode(unit), 0);
    EXPECT_EQ(ToString::toString(unit).View(), "()");
    EXPECT_EQ(QV_VCC_GetMTable(unit->typeInfo, InterfaceFor<Unit>(&ComparableInterface_qvTemplate)), nullptr);
}

// Checks by pointer which of several equal boxes is returned. Between the first two arguments a
// tie goes to the second; an element of the array replaces the current choice only when strictly
// better, so the earliest of equal elements stays.
TEST(BoxValue, ExtremesKeepTheRightBoxAmongEqualValues)
{
    Box<Int64>* x1 = BoxOf(Int64{5});
    Box<Int64>* x2 = BoxOf(Int64{5});
    Box<Int64>* y = BoxOf(Int64{1});
    Box<Int64>* z = BoxOf(Int64{2});
    auto boxes = [](std::initializer_list<Box<Int64>*> items) {
        Array<Box<Int64>*> a = Array<Box<Int64>*>::make(static_cast<Int64>(items.size()), nullptr);
        Int64 i = 0;
        for (Box<Int64>* b : items) {
            a.set(i++, b);
        }
        return a;
    };
    EXPECT_EQ(max(x1, x2, boxes({})), x2);
    EXPECT_EQ(max(y, x1, boxes({x2})), x1);
    // 2 beats 1, then x1 with 5 beats 2, and x2 with an equal 5 does not displace x1.
    EXPECT_EQ(max(y, z, boxes({x1, x2})), x1);
    Box<Int64>* y2 = BoxOf(Int64{1});
    EXPECT_EQ(min(y, y2, boxes({})), y2);
    EXPECT_EQ(min(x1, z, boxes({y, y2})), y);
}

} // namespace
} // namespace BoxTests
