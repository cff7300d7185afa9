// The worked example of docs/package-code.md, compiled and checked.
#include <gtest/gtest.h>

#include "std/core/checked.h"

namespace ExamplePackage {

using namespace Quorvel::Core;

// Builds a small class hierarchy with one interface and runs it. Implementations are static
// functions whose addresses fill Methods tables, and the class definitions attach those tables to
// the type infos. Calls go through QV_CALL, so the object's own class decides which function runs.
QV_INTERFACE_FORWARD(Resettable, "tests.example:Resettable");
struct Resettable {
    struct Methods {
        Unit (*reset)(Object* self);
    };
    static Unit reset(Object* self) { return QV_CALL(Resettable, reset, self); }
};

QV_CLASS_FORWARD(Counter, "tests.example:Counter");
struct Counter : Object {
    Int64 count;

    struct Methods {
        Int64 (*step)(Counter* self);
    };
    Int64 step() { return QV_CALL(Counter, step, this); }
    // The checked add throws before the assignment, so count keeps its old value on overflow.
    void increment() { count = add(count, step()); }

    void init(Int64 start) { count = start; }
    static Int64 stepImpl(Counter*) { return 1; }
    static Unit resetImpl(Object* self)
    {
        static_cast<Counter*>(self)->count = 0;
        return {};
    }
};
QV_ASSERT_OFFSET(Counter, count, 8)

QV_CLASS_FORWARD(DoubleCounter, "tests.example:DoubleCounter");
struct DoubleCounter : Counter {
    // The parameter stays Counter* because the function has to fit the slot in Counter::Methods.
    static Int64 stepImpl(Counter*) { return 2; }
};

namespace {
constexpr Counter::Methods kCounterAsCounter = {&Counter::stepImpl};
constexpr Counter::Methods kDoubleAsCounter = {&DoubleCounter::stepImpl};
constexpr Resettable::Methods kCounterAsResettable = {&Counter::resetImpl};
} // namespace

QV_DEFINE_INTERFACE(Resettable);
QV_DEFINE_CLASS(Counter, Object, QV_MTABLE(Counter, Counter, kCounterAsCounter),
                QV_MTABLE(Counter, Resettable, kCounterAsResettable));
// There is no Resettable table here: reset reaches Counter's through the super class.
QV_DEFINE_CLASS(DoubleCounter, Counter, QV_MTABLE(DoubleCounter, Counter, kDoubleAsCounter));

namespace {

TEST(WorkedExample, CounterAndDoubleCounter)
{
    // The inherited increment picks up the override: 5 + 2 = 7.
    Counter* c = New<DoubleCounter>(Int64{5});
    c->increment();
    EXPECT_EQ(c->count, 7);
    Resettable::reset(c);
    EXPECT_EQ(c->count, 0);
    EXPECT_TRUE(IsInstance<Resettable>(c));
    Counter* plain = New<Counter>(Int64{INT64_MAX});
    try {
        plain->increment();
        ADD_FAILURE() << "no overflow";
    } catch (OverflowException* e) {
        EXPECT_EQ(e->detailMessage.View(), "add");
    }
}

} // namespace
} // namespace ExamplePackage
