// The entry points std.core exports to the runtime and the compiled checks: what each throws or
// returns, the implicit-exception raiser by kind (also through the native-to-managed stub and
// from a failed allocation), and the traces the real stack decoder gives package classes.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/vcc_test_control.h"
#include "std/core/runtime_call_throw_exception.h"
#include "std/core/string_builder.h"
#include "tests/std/core/stderr_capture.h"
#include "tests/std/core/throwables.h"

namespace TracedPackage {

using namespace Quorvel::Core;

// A package class whose method constructs an exception.
QV_CLASS_FORWARD(Worker, "tests.traced:Worker");
// Stands in for a class of another package, so the trace test can see how a method of such a class
// is named. The noinline on run matters: inlined into its caller, run would leave no return
// address of its own and no line in the printed trace.
struct Worker : Object {
    __attribute__((noinline)) Exception* run();
    void init() {}
};
QV_DEFINE_CLASS(Worker, Object);

// Written by run on the very line that constructs the exception, so the expected trace follows the
// code when lines move.
int g_constructionLine;
// The same for the call to run, written by the free function main further down.
int g_callLine;

// The line store and the New call must share one source line, which is why the formatter is
// switched off around them; split in two, __LINE__ would name a different line from the one in the
// trace. The empty asm takes e as an input after New has returned, so New cannot become a tail
// call that drops the frame of run.
Exception* Worker::run()
{
    // clang-format off
    g_constructionLine = __LINE__; Exception* e = New<IllegalStateException>(QV_STR("m"));
    // clang-format on
    asm volatile("" : : "r"(e) : "memory");
    return e;
}

} // namespace TracedPackage

namespace {

using namespace Quorvel::Core;
using StdCoreTests::AllThrowables;
using StdCoreTests::CapturedStderr;

// The thrown object of a call, and its class name and text.
struct Outcome {
    // Stays null when the call returns normally, which is how the tests below recognise a kind
    // that raises nothing.
    Object* object = nullptr;
    std::string className;
    std::string text;
};

// Runs the call and turns a thrown object into something comparable: its identity, its class name
// without the package, and its text as the runtime entry point for toString gives it. A call that
// throws nothing gives an Outcome with a null object and two empty strings.
Outcome OutcomeOf(const std::function<void()>& call)
{
    Outcome outcome;
    try {
        call();
    } catch (Object*) {
        // The catch clause binds no variable; the object is fetched from the runtime's current
        // exception wrapper instead, which has to happen inside the handler.
        outcome.object = static_cast<Object*>(QV_VCC_PostThrowException(QV_VCC_GetExceptionWrapper()));
        const std::string name = outcome.object->typeInfo->name;
        // Type names have the form package:Class, so "tests.traced:Worker" becomes "Worker".
        // Without a colon, find gives npos, npos + 1 wraps to 0, and the whole name is kept.
        outcome.className = name.substr(name.find(':') + 1);
        outcome.text = std::string(QvCallToString(outcome.object).View());
    }
    return outcome;
}

TEST(RuntimeEntryPoints, EachThrowsItsClassWithItsText)
{
    struct Case {
        // Only a label for failure messages; the call itself is in the closure.
        const char* entry;
        std::function<void()> call;
        const char* className;
        const char* text;
    };
    // The two Create entry points return the exception instead of throwing it, so their rows pass
    // the result to Throw. Kinds 0 and 2 look alike here, since class and text are the same; the
    // next test tells them apart by object identity. The raiser takes a mutable char pointer,
    // hence the const_cast on the literal.
    const Case cases[] = {
        {"rt$ThrowArithmeticException", [] { QvThrowArithmeticException(); }, "ArithmeticException",
         "ArithmeticException: Division by zero."},
        {"rt$ThrowArithmeticException_msg", [] { QvThrowArithmeticExceptionMsg(QV_STR("Divided by zero!")); },
         "ArithmeticException", "ArithmeticException: Divided by zero!"},
        {"rt$ThrowError", [] { QvThrowError(QV_STR("fatal")); }, "Error", "Error: fatal"},
        {"rt$ThrowIndexOutOfBoundsException", [] { QvThrowIndexOutOfBoundsException(); }, "IndexOutOfBoundsException",
         "IndexOutOfBoundsException"},
        {"rt$ThrowNegativeArraySizeException", [] { QvThrowNegativeArraySizeException(); },
         "NegativeArraySizeException", "NegativeArraySizeException"},
        {"rt$ThrowOverflowException", [] { QvThrowOverflowException(); }, "OverflowException", "OverflowException"},
        {"rt$CreateOverflowException_msg", [] { Throw(QvCreateOverflowException(QV_STR("add"))); }, "OverflowException",
         "OverflowException: add"},
        {"rt$CreateArithmeticException_msg", [] { Throw(QvCreateArithmeticException(QV_STR("x"))); },
         "ArithmeticException", "ArithmeticException: x"},
        {"kind 0", [] { throwImplicitException(0, nullptr); }, "OutOfMemoryError", "OutOfMemoryError"},
        {"kind 1", [] { throwImplicitException(1, nullptr); }, "StackOverflowError", "StackOverflowError"},
        {"kind 2", [] { throwImplicitException(2, nullptr); }, "OutOfMemoryError", "OutOfMemoryError"},
        {"kind 3", [] { throwImplicitException(3, const_cast<char*>("package std.x needs 2.0")); },
         "IncompatiblePackageException", "IncompatiblePackageException: package std.x needs 2.0"},
        {"kind 3 without a text", [] { throwImplicitException(3, nullptr); }, "IncompatiblePackageException",
         "IncompatiblePackageException"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = OutcomeOf(c.call);
        EXPECT_EQ(outcome.className, c.className) << c.entry;
        EXPECT_EQ(outcome.text, c.text) << c.entry;
    }
}

// Compares the raised objects by address, which the class names and texts in the table above
// cannot do.
TEST(RuntimeEntryPoints, TheRaiserByKind)
{
    // Kind 2 is the one preallocated error, raised as the same object each time.
    const Outcome first = OutcomeOf([] { throwImplicitException(2, nullptr); });
    const Outcome second = OutcomeOf([] { throwImplicitException(2, nullptr); });
    // Checked before the comparisons because two null outcomes would otherwise equal a null global
    // and pass without anything having been raised.
    ASSERT_NE(globalOutOfMemoryError, nullptr);
    EXPECT_EQ(first.object, globalOutOfMemoryError);
    EXPECT_EQ(second.object, globalOutOfMemoryError);
    // Kind 0 allocates a new one.
    EXPECT_NE(OutcomeOf([] { throwImplicitException(0, nullptr); }).object, globalOutOfMemoryError);
    // Values just above and just below the handled range: the raiser returns, so the outcome keeps
    // its null object.
    for (Int64 kind : {Int64{4}, Int64{5}, Int64{-1}}) {
        EXPECT_EQ(OutcomeOf([kind] { throwImplicitException(kind, nullptr); }).object, nullptr) << kind;
    }
}

// The expected answer comes from the C++ base class relation at compile time, so a class added to
// AllThrowables is covered without a new row here.
TEST(RuntimeEntryPoints, CheckIsErrorFollowsTheHierarchy)
{
    std::apply(
        [](auto... classes) {
            // Takes the tuple element by value only to carry its type; the object under test is a
            // new one from New. Each class in the tuple therefore has to be constructible without
            // arguments.
            auto check = [](auto c) {
                using C = decltype(c);
                const bool isError = std::is_base_of_v<Error, C>;
                EXPECT_EQ(QvCheckIsError(New<C>()), isError) << TypeInfoOfClass<C>()->name;
            };
            (check(classes), ...);
        },
        AllThrowables{});
    // An object that is no throwable at all must also be answered with false.
    EXPECT_FALSE(QvCheckIsError(New<StringBuilder>()));
}

// Each throwable takes its trace when it is constructed, so the script has to be set before New
// and may be cleared before printing. The three expected texts differ on purpose: the overflow
// error puts the fold line first and gives the A.deep frame without a line number, the plain error
// has its header on one line and ends with a blank one, and the exception joins class and method
// with :: instead of a dot.
TEST(RuntimeEntryPoints, ToStringAndPrintCallThroughTheTables)
{
    auto* builder = New<StringBuilder>();
    builder->append(QV_STR("text"));
    EXPECT_EQ(QvCallToString(builder).View(), "text");

    // The empty class name of the second frame makes it print as plain "main", with no separator
    // in front.
    const QvScriptedFrame frames[] = {{"A", "deep", "a.qv", 1}, {"", "main", "m.qv", 2}};
    QvStandIn_ScriptFoldedStackTrace(frames, 2, 1);
    auto* overflow = New<StackOverflowError>();
    QvStandIn_ScriptStackTrace(frames, 2);
    auto* error = New<Error>(QV_STR("e"));
    auto* exception = New<Exception>(QV_STR("x"));
    // Clears the script so that later tests capture real traces again.
    QvStandIn_ScriptStackTrace(nullptr, 0);
    EXPECT_EQ(CapturedStderr([&] { QvCallPrintStackTraceError(overflow); }),
              "An exception has occurred:\nStackOverflowError\n\t ... Some frames are not displayed ...\n"
              "\t at A.deep(a.qv)\n\t at main(m.qv:2)\n");
    EXPECT_EQ(CapturedStderr([&] { QvCallPrintStackTraceError(error); }),
              "An exception has occurred: Error: e\n\t at A.deep(a.qv:1)\n\t at main(m.qv:2)\n\n");
    EXPECT_EQ(CapturedStderr([&] { QvCallPrintStackTrace(exception); }),
              "An exception has occurred:\nException: x\n\t at A::deep(a.qv:1)\n\t at main(m.qv:2)\n");
}

// Kind 1 raised `depth` frames below the caller.
__attribute__((noinline)) void RaiseStackOverflowBelow(int depth)
{
    if (depth == 0) {
        throwImplicitException(1, nullptr);
    } else {
        RaiseStackOverflowBelow(depth - 1);
    }
    // Work left after the call keeps the recursion from becoming a tail call or a loop, so each
    // level holds a real frame on the stack.
    asm volatile("" ::: "memory");
}

// Uses the real stack, not a scripted one: depth 300 puts 301 frames of the helper above this
// test.
TEST(RuntimeEntryPoints, AStackOverflowDeeperThanTheFrameLimitIsFoldedAtTheBottom)
{
    StackOverflowError* error = nullptr;
    try {
        RaiseStackOverflowBelow(300);
    } catch (StackOverflowError* e) {
        error = e;
    }
    ASSERT_NE(error, nullptr);
    // A frame takes three words, so a remainder of one means that the folded trace carries a
    // single word after its whole frames.
    EXPECT_EQ(error->pcArray->length % 3, 1);
    EXPECT_EQ(error->FoldedFlag, error->BottomFolded);
    const std::string printed = CapturedStderr([&] { QvCallPrintStackTraceError(error); });
    const std::string fold = "\t ... Some frames are not displayed ...\n";
    // Guards the subtraction below: sizes are unsigned, and a shorter text would wrap to a huge
    // offset.
    ASSERT_GT(printed.size(), fold.size());
    EXPECT_EQ(printed.substr(printed.size() - fold.size()), fold);
    // find reports the earliest match, so a position equal to the tail rules out another fold line
    // before it.
    EXPECT_EQ(printed.find(fold), printed.size() - fold.size()); // once, last
}

TEST(RuntimeEntryPoints, AFailedAllocationRaisesOutOfMemoryThroughTheRaiser)
{
    OutOfMemoryError* raised = nullptr;
    try {
        // Exactly one allocation fails, the one for the IllegalStateException; the
        // OutOfMemoryError raised in its place can then be allocated normally.
        QvStandIn_FailNextAllocations(1);
        New<IllegalStateException>();
    } catch (OutOfMemoryError* e) {
        raised = e;
    }
    // Clears a failure that was not used up, so it cannot hit an allocation in a later test.
    QvStandIn_FailNextAllocations(0);
    ASSERT_NE(raised, nullptr);
    EXPECT_NE(raised, globalOutOfMemoryError);
    EXPECT_EQ(raised->getClassName().View(), "OutOfMemoryError");
}

// Whether a raw trace holds a return address into the named function.
bool PassesThrough(RawArray<UInt64>* pcArray, const char* function)
{
    // Steps through whole triples and looks up the first word of each, the code address. With 7
    // words it reads words 0 and 3 and leaves the last one alone.
    for (Int64 i = 0; i + 2 < pcArray->length; i += 3) {
        Dl_info info{};
        // dladdr can succeed with a null symbol name when it finds the module but no symbol, so
        // both results are checked before the name is used. The comparison is exact, so it suits
        // functions with unmangled names.
        if (dladdr(reinterpret_cast<void*>(pcArray->Elements()[i]), &info) != 0 && info.dli_sname != nullptr &&
            std::string(info.dli_sname) == function) {
            return true;
        }
    }
    return false;
}

TEST(RuntimeEntryPoints, ThrowImplicitExceptionRaisesThroughTheStub)
{
    OutOfMemoryError* raised = nullptr;
    try {
        throwImplicitException(0, nullptr);
    } catch (OutOfMemoryError* e) {
        raised = e;
    }
    ASSERT_NE(raised, nullptr);
#if defined(__x86_64__)
    // The stub is looked for by its symbol name on x86-64 only; the check for the raiser itself
    // applies on the other platforms too.
    EXPECT_TRUE(PassesThrough(raised->pcArray, "QV_VCC_N2CStub"));
#endif
    EXPECT_TRUE(PassesThrough(raised->pcArray, "throwImplicitException"));
    const Outcome preallocated = OutcomeOf([] { throwImplicitException(2, nullptr); });
    EXPECT_EQ(preallocated.object, globalOutOfMemoryError);
    const Outcome incompatible = OutcomeOf([] { throwImplicitException(3, const_cast<char*>("old")); });
    EXPECT_EQ(incompatible.text, "IncompatiblePackageException: old");
    // A kind outside 0 to 3 comes back through the stub.
    throwImplicitException(5, nullptr);
    // These calls stand outside a try block, so an exception would fail the test. The second one
    // shows that returning through the stub once leaves it usable.
    throwImplicitException(5, nullptr);
}

// A free function that calls the package method.
__attribute__((noinline)) Exception* main()
{
    // clang-format off
    TracedPackage::g_callLine = __LINE__; Exception* e = TracedPackage::New<TracedPackage::Worker>()->run();
    // clang-format on
    asm volatile("" : : "r"(e) : "memory");
    // The asm above reads e once run has returned, so the call cannot become a tail call and this
    // function keeps its own frame. Living in an unnamed namespace, it does not clash with the
    // program's real main.
    return e;
}

// Splits at newlines and drops them. A final newline adds no empty line, while an empty line in
// the middle is kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(RealStackTrace, APackageMethodAndAFreeFunctionWithoutTheConstructorFrames)
{
    // The type info stays registered until the trace has been printed, since the frames are turned
    // into text there, and is removed afterwards so other tests do not see it.
    QvStandIn_AddGCKnownTypeInfo(TypeInfoOfClass<TracedPackage::Worker>());
    Exception* e = main();
    const std::vector<std::string> lines = Lines(CapturedStderr([&] { e->printStackTrace(); }));
    QvStandIn_RemoveGCKnownTypeInfo(TypeInfoOfClass<TracedPackage::Worker>());
    // The frames of the test framework follow the first four lines and their number is not fixed,
    // so only a minimum is required.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "An exception has occurred:");
    EXPECT_EQ(lines[1], "IllegalStateException: m");
    // The first frame shown is run itself: the constructors that ran inside New are left out. The
    // file appears without its directory.
    EXPECT_EQ(lines[2],
              "\t at Worker::run(runtime_entry_points_test.cpp:" + std::to_string(TracedPackage::g_constructionLine) +
                  ")");
    EXPECT_EQ(lines[3], "\t at main(runtime_entry_points_test.cpp:" + std::to_string(TracedPackage::g_callLine) + ")");
    // The error form keeps the constructor frames.
    const std::string error = CapturedStderr([] { New<OutOfMemoryError>()->printStackTrace(); });
    // Here the class name stands before the dot and again inside the qualified method name, so the
    // doubled form is what is expected.
    EXPECT_NE(error.find("\t at OutOfMemoryError.OutOfMemoryError::init("), std::string::npos) << error;
    EXPECT_NE(error.find("\t at Error.Error::init("), std::string::npos) << error;
}

} // namespace
