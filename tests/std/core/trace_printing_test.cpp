// The printed traces of exceptions and errors, byte for byte, over scripted frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/vcc_test_control.h"
#include "tests/std/core/stderr_capture.h"
#include "tests/std/core/throwables.h"

namespace TracePrinting {

using namespace Quorvel::Core;

// An exception class outside std.core that names itself, and one whose name cannot be built.
QV_CLASS_FORWARD(RenamedException, "tests.printing:RenamedException");
// The static getClassNameImpl is what TableFor places in this class's method table, so the printed
// header reads "Renamed" and not the name given at registration.
struct RenamedException : IllegalStateException {
    static String getClassNameImpl(Exception*) { return QV_STR("Renamed"); }
};
QV_CLASS_FORWARD(UnnamableException, "tests.printing:UnnamableException");
// Asking for this class's name throws an UnsupportedException, which makes building the trace
// header fail midway.
struct UnnamableException : Exception {
    static String getClassNameImpl(Exception*) { ThrowNew<UnsupportedException>(QV_STR("no name")); }
};
// Both structs must be complete before TableFor reads their getClassNameImpl, and the tables must
// exist before the class definitions below take them.
constexpr Exception::Methods kRenamedTable = Exception::TableFor<RenamedException>();
constexpr Exception::Methods kUnnamableTable = Exception::TableFor<UnnamableException>();
// The table is tied to Exception, whose Methods type it has, even though the direct base here is
// IllegalStateException.
QV_DEFINE_CLASS(RenamedException, IllegalStateException, QV_MTABLE(RenamedException, Exception, kRenamedTable));
QV_DEFINE_CLASS(UnnamableException, Exception, QV_MTABLE(UnnamableException, Exception, kUnnamableTable));

} // namespace TracePrinting

namespace {

using namespace Quorvel::Core;
using StdCoreTests::CapturedStderr;
using TracePrinting::RenamedException;
using TracePrinting::UnnamableException;

using Frames = std::vector<QvScriptedFrame>;

// The constructor frames the runtime reports below every throwable.
const QvScriptedFrame kInitOfIllegalState = {"IllegalStateException", "IllegalStateException::init", "exception.qv",
                                             11};
// Exception traces leave this frame out, while the Error trace below prints it, so both behaviours
// are tested with the same frame.
const QvScriptedFrame kInitOfException = {"Exception", "Exception::init", "exception.qv", 12};

// A throwable of class C constructed while the runtime reports these frames.
template <typename C, typename... Args>
C* Scripted(const Frames& frames, Args... args)
{
    // The script has to be in place before New, because the frames are picked up during
    // construction and not when the trace is printed.
    QvStandIn_ScriptStackTrace(frames.data(), static_cast<int64_t>(frames.size()));
    C* made = New<C>(args...);
    // Clearing the script keeps these frames out of throwables made later, and leaves no pointer
    // to the caller's vector behind.
    QvStandIn_ScriptStackTrace(nullptr, 0);
    return made;
}

// Same order as Scripted: script, construct, clear. It adds the fold word and passes no message,
// so the header shows the class name alone.
template <typename C>
C* ScriptedFolded(const Frames& frames, uint64_t foldWord)
{
    QvStandIn_ScriptFoldedStackTrace(frames.data(), static_cast<int64_t>(frames.size()), foldWord);
    C* made = New<C>();
    // The plain reset with null and 0 serves for the folded script too.
    QvStandIn_ScriptStackTrace(nullptr, 0);
    return made;
}

// The trace goes to stderr, so the print runs inside the capture and comes back as a string that
// can be compared exactly.
std::string Printed(Exception* e)
{
    return CapturedStderr([&] { e->printStackTrace(); });
}

std::string Printed(Error* e)
{
    return CapturedStderr([&] { e->printStackTrace(); });
}

TEST(ExceptionTrace, TheWorkedExample)
{
    // The two constructor frames vanish from the output. Worker and run are joined by "::", while
    // main has an empty class name and so gets no "::" in front.
    auto* e = Scripted<IllegalStateException>(
        {kInitOfIllegalState, kInitOfException, {"Worker", "run", "w", 7}, {"", "main", "m", 3}}, NewString("m"));
    EXPECT_EQ(Printed(e),
              "An exception has occurred:\n"
              "IllegalStateException: m\n"
              "\t at Worker::run(w:7)\n"
              "\t at main(m:3)\n");
}

TEST(ExceptionTrace, HeaderAndFrameForms)
{
    struct Case {
        const char* name;
        Frames frames;
        const char* printed;
    };
    const Case cases[] = {
        {"an empty message prints the class name alone",
         {{"A", "f", "a.qv", 1}},
         "An exception has occurred:\nException\n\t at A::f(a.qv:1)\n"},
        {"no frames: the two header lines",
         {{"", "", "", -1}, {"A", "hidden", "", 0}},
         "An exception has occurred:\nException\n"},
        {"a frame with file only", {{"", "", "f.qv", 4}}, "An exception has occurred:\nException\n\t at f.qv:4\n"},
        {"a frame with a position of line 0",
         {{"", "g", "g.qv", 0}},
         "An exception has occurred:\nException\n\t at g(g.qv:0)\n"},
        {"constructor frames are left out wherever they are",
         {kInitOfException, {"A", "f", "a.qv", 1}, {"MyException", "MyException::init", "x.qv", 2}},
         "An exception has occurred:\nException\n\t at A::f(a.qv:1)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printed(Scripted<Exception>(c.frames)), c.printed) << c.name;
    }
}

TEST(ExceptionTrace, ACauseCountsTheFramesItSharesWithTheExceptionItCaused)
{
    // These five frames end both traces, and they become the "... 5 more" line of the cause.
    const Frames shared = {{"S", "s1", "s.qv", 1},
                           {"S", "s2", "s.qv", 2},
                           {"S", "s3", "s.qv", 3},
                           {"S", "s4", "s.qv", 4},
                           {"", "main", "m.qv", 5}};
    Frames outerFrames = {kInitOfException, {"Outer", "fail", "o.qv", 9}};
    outerFrames.insert(outerFrames.end(), shared.begin(), shared.end());
    // The cause's own frame at the same position as one of the outer's, but another line.
    Frames causeFrames = {kInitOfException, {"Inner", "read", "i.qv", 20}, {"Outer", "fail", "o.qv", 8}};
    // Without constructor frames the outer trace has 6 frames and the cause 7. Compared from the
    // bottom, five match; the sixth pair is o.qv:9 against o.qv:8, so the count stops there and
    // both remaining frames of the cause are printed.
    causeFrames.insert(causeFrames.end(), shared.begin(), shared.end());
    auto* outer = Scripted<IllegalStateException>(outerFrames, NewString("outer"));
    auto* cause = Scripted<TimeoutException>(causeFrames, NewString("slow"));
    // The cause is linked after both objects are built, so printing must follow the link at print
    // time.
    outer->innerCause = cause;
    EXPECT_EQ(Printed(outer),
              "An exception has occurred:\n"
              "IllegalStateException: outer\n"
              "\t at Outer::fail(o.qv:9)\n"
              "\t at S::s1(s.qv:1)\n"
              "\t at S::s2(s.qv:2)\n"
              "\t at S::s3(s.qv:3)\n"
              "\t at S::s4(s.qv:4)\n"
              "\t at main(m.qv:5)\n"
              "Caused by: TimeoutException: slow\n"
              "\t at Inner::read(i.qv:20)\n"
              "\t at Outer::fail(o.qv:8)\n"
              "\t ... 5 more\n");
}

TEST(ExceptionTrace, ACauseCyclePrintsEachExceptionOnce)
{
    auto* a = Scripted<IllegalStateException>({{"A", "f", "a.qv", 1}}, NewString("a"));
    auto* b = Scripted<TimeoutException>({{"B", "g", "b.qv", 2}}, NewString("b"));
    a->innerCause = b;
    b->innerCause = a;
    const std::string printed = "An exception has occurred:\n"
                                "IllegalStateException: a\n"
                                "\t at A::f(a.qv:1)\n"
                                "Caused by: TimeoutException: b\n"
                                "\t at B::g(b.qv:2)\n";
    // Printing starts at a, follows the link to b, then meets a again and ends there, with no
    // further "Caused by" line.
    EXPECT_EQ(Printed(a), printed);
    // An exception that is its own cause.
    auto* self = Scripted<Exception>({{"C", "h", "c.qv", 3}});
    // The shortest cycle: the exception is already printed when its cause is looked at, so no
    // cause line appears.
    self->innerCause = self;
    EXPECT_EQ(Printed(self), "An exception has occurred:\nException\n\t at C::h(c.qv:3)\n");
}

TEST(ExceptionTrace, TheTitledFormComparesWithTheEnclosingTrace)
{
    auto* e = Scripted<Exception>({{"A", "f", "a.qv", 1}, {"", "main", "m.qv", 2}});
    auto* enclosing = Scripted<Exception>({{"", "main", "m.qv", 2}});
    // The title takes the place of the "An exception has occurred:" line and shares a line with
    // the class name. The main frame matches the last one of the enclosing trace, so it is counted
    // as "1 more" and not printed.
    EXPECT_EQ(CapturedStderr([&] { e->printStackTrace(QV_STR("Title: "), enclosing->getStackTrace()); }),
              "Title: Exception\n\t at A::f(a.qv:1)\n\t ... 1 more\n");
}

TEST(ExceptionTrace, ASubclassNameReachesTheHeaderAndAFailingOnePropagates)
{
    auto* renamed = Scripted<RenamedException>({{"A", "f", "a.qv", 1}}, NewString("why"));
    EXPECT_EQ(Printed(renamed), "An exception has occurred:\nRenamed: why\n\t at A::f(a.qv:1)\n");
    auto* unnamable = Scripted<UnnamableException>({{"A", "f", "a.qv", 1}});
    // Starts empty, so the final comparison fails if printStackTrace returns without throwing.
    std::string thrown;
    // The exception is caught within the captured call, so it does not unwind through
    // CapturedStderr.
    CapturedStderr([&] {
        try {
            unnamable->printStackTrace();
        } catch (UnsupportedException* e) {
            thrown = std::string(e->message().View());
        }
    });
    EXPECT_EQ(thrown, "no name");
}

TEST(ErrorTrace, OneBlockWithEveryFrameAndAnEmptyLastLine)
{
    // Unlike exceptions, an Error keeps its constructor frames, joins class and method with ".",
    // and puts parentheses around a position that has no method.
    auto* error = Scripted<OutOfMemoryError>({{"OutOfMemoryError", "OutOfMemoryError::init", "error.qv", 5},
                                              kInitOfException,
                                              {"", "", "f.qv", 4},
                                              {"A", "f", "a.qv", 1},
                                              {"", "main", "m.qv", 2}},
                                             NewString("full"));
    const std::string message = "OutOfMemoryError: full\n"
                                "\t at OutOfMemoryError.OutOfMemoryError::init(error.qv:5)\n"
                                "\t at Exception.Exception::init(exception.qv:12)\n"
                                "\t at (f.qv:4)\n"
                                "\t at A.f(a.qv:1)\n"
                                "\t at main(m.qv:2)\n";
    EXPECT_EQ(error->getStackTraceMessage().View(), message);
    // All five scripted frames remain in the array, constructor frames included.
    EXPECT_EQ(error->traceElementArray.size(), 5);
    // The message follows the heading on the same line. It already ends in a line break, so the
    // extra one produces the empty last line.
    EXPECT_EQ(Printed(error), "An exception has occurred: " + message + "\n");
    // With no message and its one frame dropped, the text is "Error" and a line break, followed by
    // the extra one.
    EXPECT_EQ(Printed(Scripted<Error>({{"", "", "", -1}})), "An exception has occurred: Error\n\n");
}

TEST(StackOverflowErrorTrace, FoldLinesByTheFoldWord)
{
    const Frames frames = {{"A", "deep", "a.qv", 1}, {"A", "deep", "a.qv", 2}, {"", "main", "m.qv", 3}};
    const std::string header = "An exception has occurred:\nStackOverflowError\n";
    const std::string body = "\t at A.deep(a.qv)\n\t at A.deep(a.qv:2)\n\t at main(m.qv:3)\n";
    const std::string fold = "\t ... Some frames are not displayed ...\n";
    struct Case {
        uint64_t word;
        std::string printed;
    };
    // Word 0 prints no fold line, 1 puts it above the frames and 2 puts it below them.
    const Case cases[] = {{0, header + body}, {1, header + fold + body}, {2, header + body + fold}};
    for (const Case& c : cases) {
        auto* error = ScriptedFolded<StackOverflowError>(frames, c.word);
        EXPECT_EQ(error->FoldedFlag, c.word);
        EXPECT_EQ(Printed(error), c.printed) << "fold word " << c.word;
        // The fold line exists in the printed text and takes no element: three frames give size 3
        // for each word.
        EXPECT_EQ(error->traceElementArray.size(), 3);
    }
    // Unfolded (3n words) reads NotFolded.
    EXPECT_EQ(Scripted<StackOverflowError>(frames)->FoldedFlag, 0u);
}

TEST(StackOverflowErrorTrace, AnEmptyTracePrintsItsHeaderAndFoldLines)
{
    // Every frame without a position is dropped: no frame line, no failure.
    auto* error = ScriptedFolded<StackOverflowError>({{"", "", "", -1}, {"A", "f", "", 0}}, 1);
    EXPECT_EQ(Printed(error),
              "An exception has occurred:\nStackOverflowError\n"
              "\t ... Some frames are not displayed ...\n");
    // With no frames to stand above or below, word 2 prints the same text as word 1.
    EXPECT_EQ(Printed(ScriptedFolded<StackOverflowError>({}, 2)),
              "An exception has occurred:\nStackOverflowError\n\t ... Some frames are not displayed ...\n");
    // Unfolded and without a printable frame, the header stands alone.
    EXPECT_EQ(Printed(Scripted<StackOverflowError>({{"", "", "", -1}})),
              "An exception has occurred:\nStackOverflowError\n");
}

} // namespace
