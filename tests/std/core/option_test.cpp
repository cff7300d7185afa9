// Option<T>: the members and their closures, text, hash and equality with the receiver rule,
// and the layouts of the three kinds of T.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "std/core/equatable.h"
#include "std/core/none_value_exception.h"
#include "std/core/option.h"
#include "std/core/string_builder.h"
#include "tests/std/core/thrown.h"

namespace OptionTests {

using namespace Quorvel::Core;

// An element type that logs its equality calls as (receiver, argument).
struct Logged {
    Int64 id;
    static inline std::vector<std::pair<Int64, Int64>> calls;
};

} // namespace OptionTests

template <>
struct Quorvel::Core::EquatableTrait<OptionTests::Logged> : Quorvel::Core::EquatableDefaults<OptionTests::Logged> {
    // Ids are compared by their last digit, so 1 and 11 are equal while the log can still tell
    // which one was the receiver.
    static Bool equals(const OptionTests::Logged& self, const OptionTests::Logged& other)
    {
        OptionTests::Logged::calls.emplace_back(self.id, other.id);
        return self.id % 10 == other.id % 10;
    }
};

template <>
struct Quorvel::Core::HashableTrait<OptionTests::Logged> {
    // Tripling the id keeps the hash apart from the id itself, so a result of 15 for id 5 shows
    // that this function was used.
    static Int64 hashCode(const OptionTests::Logged& self) { return self.id * 3; }
};

namespace OptionTests {
namespace {

using StdCoreTests::ThrownBy;

// Never<Signature>::Closure(): a closure that fails the test when it is called.
template <typename Signature>
struct Never;

// The partial specialisation splits a signature such as Int64(Int64) into result and parameters,
// so one definition serves closures of different shapes.
template <typename R, typename... Args>
struct Never<R(Args...)> {
    static R Call(Object*, Args...)
    {
        ADD_FAILURE() << "closure called in the branch that must not call it";
        // The failure is already recorded, and a value-initialised result merely lets the caller
        // go on. R must therefore be value-initialisable; for Exception* it gives null.
        return R{};
    }
    // The environment can be null because Call ignores its Object* parameter.
    static Quorvel::Core::Closure<R(Args...)> Closure() { return {&Call, nullptr}; }
};

std::string Text(const String& s)
{
    return std::string(s.View());
}

TEST(Option, MembersTakeTheBranchOfTheTag)
{
    const auto some = Option<Int64>::Some(4);
    const auto none = Option<Int64>::None();
    EXPECT_TRUE(some.isSome());
    EXPECT_FALSE(some.isNone());
    EXPECT_TRUE(none.isNone());
    EXPECT_EQ(some.getOrThrow(), 4);
    // Passing a closure that must not run checks that the fallback is evaluated lazily, only for
    // None.
    EXPECT_EQ(some.getOrThrow(Never<Exception*()>::Closure()), 4);
    EXPECT_EQ(some.getOrDefault(Never<Int64()>::Closure()), 4);
    EXPECT_EQ(none.getOrDefault(Closure<Int64()>{[](Object*) -> Int64 { return 9; }, nullptr}), 9);

    // A closure is a function pointer plus an environment, so the lambda must capture nothing in
    // order to convert. Its first parameter receives the environment, which is null here.
    const Closure<Int64(Int64)> twice = {[](Object*, Int64 v) { return 2 * v; }, nullptr};
    EXPECT_EQ(some.map(twice).getOrThrow(), 8);
    EXPECT_TRUE(none.map(Never<Int64(Int64)>::Closure()).isNone());

    const Closure<Bool(Int64)> even = {[](Object*, Int64 v) { return v % 2 == 0; }, nullptr};
    const Closure<Bool(Int64)> odd = {[](Object*, Int64 v) { return v % 2 != 0; }, nullptr};
    EXPECT_EQ(some.filter(even).getOrThrow(), 4);
    EXPECT_TRUE(some.filter(odd).isNone());
    EXPECT_TRUE(none.filter(Never<Bool(Int64)>::Closure()).isNone());

    // The closure itself returns an option, which flatMap hands on without another wrapping: 4
    // gives Some(2), and 3 gives None.
    const Closure<Option<Int64>(Int64)> halfIfEven = {
        [](Object*, Int64 v) { return v % 2 == 0 ? Option<Int64>::Some(v / 2) : Option<Int64>::None(); }, nullptr};
    EXPECT_EQ(some.flatMap(halfIfEven).getOrThrow(), 2);
    EXPECT_TRUE(Option<Int64>::Some(3).flatMap(halfIfEven).isNone());
    EXPECT_TRUE(none.flatMap(Never<Option<Int64>(Int64)>::Closure()).isNone());

    // It is static so that lambdas without captures can write to it, and it is reset because a
    // static keeps its value if the test is repeated in the same process.
    static Int64 seen;
    seen = 0;
    ifSome(some,
           Closure<Unit(Int64)>{[](Object*, Int64 v) {
                                    seen = v;
                                    return Unit{};
                                },
                                nullptr});
    EXPECT_EQ(seen, 4);
    ifSome(none, Never<Unit(Int64)>::Closure());
    ifNone(some, Never<Unit()>::Closure());
    ifNone(none,
           Closure<Unit()>{[](Object*) {
                               seen = -1;
                               return Unit{};
                           },
                           nullptr});
    // The value went from 4 to -1, so the closure for None ran after the one for Some.
    EXPECT_EQ(seen, -1);
}

TEST(Option, GetOrThrowOfNone)
{
    EXPECT_EQ(ThrownBy([] { (void)Option<Int64>::None().getOrThrow(); }),
              (StdCoreTests::Thrown{"NoneValueException", ""}));

    // It is static because the factory lambda cannot capture. Comparing pointers later shows that
    // the closure's own object is thrown, not a copy or a new exception.
    static Exception* made;
    made = New<NoneValueException>(QV_STR("mine"));
    const Closure<Exception*()> factory = {[](Object*) { return made; }, nullptr};
    Exception* caught = nullptr;
    try {
        (void)Option<String>::None().getOrThrow(factory);
    } catch (Exception* e) {
        caught = e;
    }
    EXPECT_EQ(caught, made) << "the closure's object, unchanged";
}

TEST(Option, FlattenTakesTheInnerOption)
{
    using Inner = Option<Int64>;
    EXPECT_EQ(Option<Inner>::Some(Inner::Some(1)).flatten().getOrThrow(), 1);
    // An outer Some around an inner None and an outer None both flatten to None, so the result no
    // longer tells them apart.
    EXPECT_TRUE(Option<Inner>::Some(Inner::None()).flatten().isNone());
    EXPECT_TRUE(Option<Inner>::None().flatten().isNone());
}

TEST(Option, TextOfSomeAndNone)
{
    using Inner = Option<Int64>;
    EXPECT_EQ(Text(toString(Inner::Some(1))), "Some(1)");
    EXPECT_EQ(Text(toString(Inner::None())), "None");
    EXPECT_EQ(Text(toString(Option<Inner>::Some(Inner::Some(1)))), "Some(Some(1))");
    EXPECT_EQ(Text(toString(Option<Inner>::Some(Inner::None()))), "Some(None)");
    EXPECT_EQ(Text(toString(Option<String>::Some(QV_STR("abc")))), "Some(abc)");
    StringBuilder* builder = New<StringBuilder>(QV_STR("xy"));
    // The contained value supplies its own text, so the builder appears by its contents.
    EXPECT_EQ(Text(toString(Option<StringBuilder*>::Some(builder))), "Some(xy)");
    EXPECT_EQ(Text(toString(Option<StringBuilder*>::None())), "None");
}

TEST(Option, HashIsTheValuesOrZero)
{
    EXPECT_EQ(HashableTrait<Option<Logged>>::hashCode(Option<Logged>::Some({5})), 15);
    // A value that hashes to 0 collides with None, so equal hashes do not imply equal options.
    EXPECT_EQ(HashableTrait<Option<Logged>>::hashCode(Option<Logged>::Some({0})), 0);
    EXPECT_EQ(HashableTrait<Option<Logged>>::hashCode(Option<Logged>::None()), 0);
    // The hash passes unchanged through both layers: 2 * 3 = 6.
    EXPECT_EQ(HashableTrait<Option<Option<Logged>>>::hashCode(Option<Option<Logged>>::Some(Option<Logged>::Some({2}))),
              6);
}

TEST(Option, EqualityCallsTheValuesWithThisOptionAsReceiver)
{
    using O = Option<Logged>;
    const struct {
        O a, b;
        bool equal;
        // The expected log holds (receiver, argument) pairs, so swapping the operands must swap
        // the pair. It is empty when either side is None, because the tags alone then decide.
        std::vector<std::pair<Int64, Int64>> calls;
    } cases[] = {
        {O::Some({1}), O::Some({11}), true, {{1, 11}}}, {O::Some({11}), O::Some({1}), true, {{11, 1}}},
        {O::Some({1}), O::Some({2}), false, {{1, 2}}},  {O::Some({1}), O::None(), false, {}},
        {O::None(), O::Some({1}), false, {}},           {O::None(), O::None(), true, {}},
    };
    for (const auto& c : cases) {
        // The log is static and shared by all cases. It is cleared before == and checked before
        // !=, since that second comparison may add entries of its own.
        Logged::calls.clear();
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(Logged::calls, c.calls);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(Option, LayoutsOfTheThreeKinds)
{
    const auto some = Option<Int64>::Some(-2);
    // The tag is true for None and false for Some, the reverse of what isSome returns.
    EXPECT_FALSE(some.tag);
    EXPECT_EQ(some.value, -2);
    EXPECT_TRUE(Option<Int64>::None().tag);

    StringBuilder* object = New<StringBuilder>();
    EXPECT_EQ(Option<StringBuilder*>::Some(object).value, object);
    // An option of an object reference marks None by a null pointer in value.
    EXPECT_EQ(Option<StringBuilder*>::None().value, nullptr);

    // The lambda ignores its environment; the object is there only as a recognisable pointer to
    // find again in the stored closure.
    const Closure<Unit()> action = {[](Object*) { return Unit{}; }, object};
    const auto someClosure = Option<Closure<Unit()>>::Some(action);
    EXPECT_TRUE(someClosure.isSome());
    EXPECT_EQ(someClosure.value.environment, object);
    // For a closure, the null function pointer marks None. The environment could not do so, as a
    // valid closure may have a null one.
    EXPECT_EQ(Option<Closure<Unit()>>::None().value.function, nullptr);
    EXPECT_TRUE(Option<Closure<Unit()>>::None().isNone());

    const auto nested = Option<Option<Int64>>::Some(Option<Int64>::None());
    EXPECT_FALSE(nested.tag) << "a nested option keeps its own tag";
    EXPECT_TRUE(nested.value.tag);
}

} // namespace
} // namespace OptionTests
