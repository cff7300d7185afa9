// Stack traces: a real capture through three non-inlined functions decodes to their names, this
// file and increasing lines; the scripted provider round-trips its frames.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/vcc_test_control.h"

namespace StackTraceChain {

// Captures stack traces and checks what they decode to, both for real call chains and for frames
// supplied by a script. A trace is a raw array with its type pointer at offset 0, a word count at
// offset 8 and 64-bit words from offset 16, three to a frame, innermost frame first. DecodeFrame
// hands one frame's words to the decoder and copies the resulting strings out for the assertions.
// The script and the registered class are state outside the tests, so a test that sets either one
// undoes it again.
TypeInfo g_words
{
    "RawArray<UInt64>", VorneRuntime::TypeKind::RawArray, 0, 0, 8, {nullptr}, 0, 0, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, 0,
#if UINTPTR_MAX != UINT32_MAX
        0,
#endif
        nullptr
};
// Equal to g_words in its fields but at its own address, which is what the header checks compare:
// decoded strings must carry &g_bytes, traces &g_words.
TypeInfo g_bytes = g_words;

// Each keeps its frame: the value is used after the call, so no call is a tail call.
__attribute__((noinline)) void* Innermost()
{
    void* trace = QV_VCC_FillInStackTrace(&g_words, nullptr);
    asm volatile("" : : "r"(trace) : "memory");
    return trace;
}

__attribute__((noinline)) void* Middle()
{
    void* trace = Innermost();
    asm volatile("" : : "r"(trace) : "memory");
    return trace;
}

__attribute__((noinline)) void* Outermost()
{
    void* trace = Middle();
    asm volatile("" : : "r"(trace) : "memory");
    return trace;
}

// A class whose type info is registered: its frames carry its language name.
TypeInfo g_widget
{
    "tests.decoding:Widget", VorneRuntime::TypeKind::Class, 0, 0, 0, {nullptr}, 0, 0, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, 0,
#if UINTPTR_MAX != UINT32_MAX
        0,
#endif
        nullptr
};

struct Widget {
    // The method name init is what makes the decoded name carry the class, as Widget::init; run
    // has the same body and decodes to plain run.
    __attribute__((noinline)) void* init()
    {
        void* trace = QV_VCC_FillInStackTrace(&g_words, nullptr);
        asm volatile("" : : "r"(trace) : "memory");
        return trace;
    }
    __attribute__((noinline)) void* run()
    {
        void* trace = QV_VCC_FillInStackTrace(&g_words, nullptr);
        asm volatile("" : : "r"(trace) : "memory");
        return trace;
    }
};

// depth frames of its own, then the capture.
__attribute__((noinline)) void* Recurse(int depth)
{
    // Recurse(10) makes 11 frames of its own, for depths 10 down to 0, and the one at 0 captures.
    // A negative depth would never reach the capture.
    void* trace = depth == 0 ? QV_VCC_FillInStackTrace(&g_words, nullptr) : Recurse(depth - 1);
    asm volatile("" : : "r"(trace) : "memory");
    return trace;
}

} // namespace StackTraceChain

namespace {

using StackTraceChain::g_bytes;

// Owns copies of the decoded strings, so it stays valid whatever becomes of the runtime arrays.
struct Decoded {
    std::string className;
    std::string methodName;
    std::string fileName;
    int64_t lineNumber;
};

// Takes the length from offset 8 and that many bytes from offset 16, so no terminator is needed.
// The array must not be null.
std::string Text(void* rawArray)
{
    auto* base = static_cast<char*>(rawArray);
    return std::string(base + 16, static_cast<size_t>(*reinterpret_cast<int64_t*>(base + 8)));
}

// Counts words, not frames: a trace of four frames gives 12.
int64_t WordCount(void* trace)
{
    return *reinterpret_cast<int64_t*>(static_cast<char*>(trace) + 8);
}

Decoded DecodeFrame(void* trace, int64_t frame)
{
    // Frame 2 reads words 6, 7 and 8. Nothing checks the range here, so callers first make sure
    // the trace is long enough.
    auto* words = reinterpret_cast<uint64_t*>(static_cast<char*>(trace) + 16);
    StackTraceData data = QV_VCC_DecodeStackTrace(words[3 * frame], words[3 * frame + 1], words[3 * frame + 2],
                                                  &g_bytes);
    EXPECT_EQ(*static_cast<TypeInfo**>(data.fileName), &g_bytes);
    return Decoded{Text(data.className), Text(data.methodName), Text(data.fileName), data.lineNumber};
}

TEST(StackTrace, RealFramesDecodeToNamesFileAndLines)
{
    void* trace = StackTraceChain::Outermost();
    EXPECT_EQ(*static_cast<TypeInfo**>(trace), &StackTraceChain::g_words);
    ASSERT_EQ(WordCount(trace) % 3, 0);
    // Three chain functions plus the test body make four frames, the highest index decoded below
    // being 3.
    ASSERT_GE(WordCount(trace) / 3, 4);
    const char* names[] = {"Innermost", "Middle", "Outermost"};
    int64_t previousLine = 0;
    for (int64_t frame = 0; frame < 3; ++frame) {
        Decoded decoded = DecodeFrame(trace, frame);
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(decoded.methodName, names[frame]);
        EXPECT_EQ(decoded.className, ""); // a namespace is no class: these are free functions
        EXPECT_EQ(decoded.fileName, "vcc_stack_trace_test.cpp");
        // Lines rise outwards because the chain's functions are defined innermost first, and this
        // test stands below them all. Reordering the definitions would break this.
        EXPECT_GT(decoded.lineNumber, previousLine);
        previousLine = decoded.lineNumber;
    }
    // The next frame is this test's body, in this file.
    Decoded caller = DecodeFrame(trace, 3);
    EXPECT_EQ(caller.fileName, "vcc_stack_trace_test.cpp");
    EXPECT_GT(caller.lineNumber, previousLine);
}

TEST(StackTrace, UnknownFramesHaveNoPosition)
{
    StackTraceData data = QV_VCC_DecodeStackTrace(0, 0, 0, &g_bytes);
    EXPECT_EQ(data.lineNumber, -1);
    EXPECT_EQ(Text(data.fileName), "");
    data = QV_VCC_DecodeStackTrace(0, 7, 0, &g_bytes); // no provider 7
    EXPECT_EQ(data.lineNumber, -1);
}

TEST(StackTrace, ScriptedProviderRoundTripsItsFrames)
{
    const QvScriptedFrame script[] = {
        {"std.core::Exception", "init", "exception.qv", 12},
        {"", "main", "main.qv", 3},
        {"pkg::A", "run", "", 0},
        {"pkg::B", "hidden", "b.qv", -1},
    };
    QvStandIn_ScriptStackTrace(script, 4);
    void* trace = QV_VCC_FillInStackTrace(&StackTraceChain::g_words, nullptr);
    QvStandIn_ScriptStackTrace(nullptr, 0);
    ASSERT_EQ(WordCount(trace), 12);
    for (int64_t frame = 0; frame < 4; ++frame) {
        Decoded decoded = DecodeFrame(trace, frame); // after the script was cleared
        EXPECT_EQ(decoded.className, script[frame].className);
        EXPECT_EQ(decoded.methodName, script[frame].methodName);
        EXPECT_EQ(decoded.fileName, script[frame].fileName);
        EXPECT_EQ(decoded.lineNumber, script[frame].lineNumber);
    }
    // With the script cleared, a capture walks the real stack again.
    void* real = StackTraceChain::Outermost();
    EXPECT_EQ(DecodeFrame(real, 0).methodName, "Innermost");
}

TEST(StackTrace, ARegisteredClassNamesItsFramesAndItsConstructorsCarryTheClass)
{
    QvStandIn_AddGCKnownTypeInfo(&StackTraceChain::g_widget);
    StackTraceChain::Widget widget;
    Decoded constructor = DecodeFrame(widget.init(), 0);
    Decoded method = DecodeFrame(widget.run(), 0);
    // Both frames are decoded and copied by now, so removing the type cannot change the names
    // checked next.
    QvStandIn_RemoveGCKnownTypeInfo(&StackTraceChain::g_widget);
    EXPECT_EQ(constructor.className, "Widget");
    EXPECT_EQ(constructor.methodName, "Widget::init");
    EXPECT_EQ(method.className, "Widget");
    EXPECT_EQ(method.methodName, "run");
    EXPECT_EQ(method.fileName, "vcc_stack_trace_test.cpp");
    // Unregistered again, the scope reads as a namespace.
    EXPECT_EQ(DecodeFrame(widget.run(), 0).className, "");
}

TEST(StackTrace, ACaptureCutAtTheFrameLimitEndsWithTheFoldWord)
{
    void* shallow = StackTraceChain::Recurse(10);
    EXPECT_EQ(WordCount(shallow) % 3, 0);
    void* deep = StackTraceChain::Recurse(400);
    // Recurse(400) has 401 frames of its own, so the capture keeps 256 of them: 768 frame words
    // plus one fold word, 769 in all. The fold word is therefore at index 768.
    ASSERT_EQ(WordCount(deep), 3 * 256 + 1);
    auto* words = reinterpret_cast<uint64_t*>(static_cast<char*>(deep) + 16);
    EXPECT_EQ(words[3 * 256], 2u); // frames are missing at the outer end
    EXPECT_EQ(DecodeFrame(deep, 0).methodName, "Recurse");
    // The last kept frame is still Recurse, since the cut drops the outer callers and not the
    // inner ones.
    EXPECT_EQ(DecodeFrame(deep, 255).methodName, "Recurse");
}

TEST(StackTrace, AFoldedScriptEndsWithItsWord)
{
    const QvScriptedFrame script[] = {{"", "a", "a.qv", 1}, {"", "b", "b.qv", 2}};
    // Zero is included because the extra word must be present even then: 2 * 3 + 1 = 7 words, with
    // the fold word at index 6.
    for (uint64_t word : {0u, 1u, 2u}) {
        QvStandIn_ScriptFoldedStackTrace(script, 2, word);
        void* trace = QV_VCC_FillInStackTrace(&StackTraceChain::g_words, nullptr);
        QvStandIn_ScriptStackTrace(nullptr, 0);
        ASSERT_EQ(WordCount(trace), 7);
        EXPECT_EQ(reinterpret_cast<uint64_t*>(static_cast<char*>(trace) + 16)[6], word);
        EXPECT_EQ(DecodeFrame(trace, 1).methodName, "b");
    }
    // A folded script without frames still replaces the real stack and yields just its fold word.
    QvStandIn_ScriptFoldedStackTrace(nullptr, 0, 1);
    void* empty = QV_VCC_FillInStackTrace(&StackTraceChain::g_words, nullptr);
    QvStandIn_ScriptStackTrace(nullptr, 0);
    EXPECT_EQ(WordCount(empty), 1);
}

} // namespace
