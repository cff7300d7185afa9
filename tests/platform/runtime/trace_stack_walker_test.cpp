// The trace library's stack walker: a real walk names this program's functions with their
// offsets and lines and the runtime library's frames by its file name; the scripted mode hands
// out exactly its frames (also counts the trace refuses); other requests get nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime/trace_stack_walker.h"
#include "platform/scheduler/scheduler.h"

namespace WalkerTest {

// Calls the stack walker through its C interface and copies the result into Walked, whose strings
// own their text. Walk makes the request, and Take converts and frees the returned names. The
// chain Outer, Inner, Walk gives a known order of frames, and a timer callback enters the same
// chain from the runtime library. Scripted frames are process-wide state, so the test that sets
// them switches back to real walks at its end.
struct Walked {
    int32_t count = 0;
    uint32_t pcs[16] = {};
    std::vector<std::string> functions;
    std::vector<std::string> files;
    std::vector<uint32_t> lines;
};

// Copies all 16 pcs but at most 15 names, files and lines, as those arrays have one slot fewer. A
// null name becomes "<null>" so that it can be compared, and freeing a null pointer does nothing.
Walked Take(int32_t count, uint32_t pcs[16], char* functions[15], char* files[15], uint32_t lines[15])
{
    Walked walked;
    walked.count = count;
    for (int i = 0; i < 16; ++i) {
        walked.pcs[i] = pcs[i];
    }
    for (int i = 0; i < 15 && i < count; ++i) {
        walked.functions.push_back(functions[i] != nullptr ? functions[i] : "<null>");
        walked.files.push_back(files[i] != nullptr ? files[i] : "<null>");
        walked.lines.push_back(lines[i]);
        free(functions[i]);
        free(files[i]);
    }
    return walked;
}

// Kept out of line so that it has a frame of its own, which the tests expect at index 0.
__attribute__((noinline)) Walked Walk(uint32_t request = QV_STACK_INFO_REQUEST)
{
    uint32_t pcs[16] = {};
    char* functions[15] = {};
    char* files[15] = {};
    uint32_t lines[15] = {};
    int32_t count = QV_VCC_InitQVthreadStackInfo(request, nullptr, pcs, functions, files, lines);
    return Take(count, pcs, functions, files, lines);
}

} // namespace WalkerTest

using WalkerTest::Walk;
using WalkerTest::Walked;

namespace WalkChain {

Walked gWalked;

__attribute__((noinline)) void Inner()
{
    gWalked = Walk();
    // Leaves something to do after the call, so the compiler cannot turn it into a tail call and
    // drop Inner's frame from the walk.
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void Outer()
{
    Inner();
    asm volatile("" ::: "memory");
}

// Set after gWalked is filled, so a thread that reads true also sees the finished walk.
std::atomic<bool> gTimerDone{false};

// Called back from inside the runtime library (its timer thread).
void FromRuntime(void*)
{
    Inner();
    gTimerDone.store(true);
}

} // namespace WalkChain

TEST(TraceStackWalker, RealWalkNamesFunctionsOffsetsAndLines)
{
    WalkChain::Outer();
    const Walked& walked = WalkChain::gWalked;
    ASSERT_GE(walked.count, 3);
    ASSERT_LE(walked.count, QV_STACK_INFO_MAX_FRAMES);
    // The walk starts at the caller, inside this program (the main program's frames are kept).
    EXPECT_EQ("WalkerTest::Walk", walked.functions[0]);
    EXPECT_EQ("WalkChain::Inner", walked.functions[1]);
    EXPECT_EQ("WalkChain::Outer", walked.functions[2]);
    Dl_info self{};
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&WalkChain::Inner), &self));
    std::string program = self.dli_fname;
    // Keeps only the part after the last slash. With no slash, rfind gives npos, adding 1 wraps to
    // 0 and the whole name remains.
    program = program.substr(program.rfind('/') + 1);
    EXPECT_EQ(program, walked.files[1]);
    // The pc is the offset in the object: inside Inner, after its start.
    uint32_t innerOffset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&WalkChain::Inner) -
                                                 reinterpret_cast<uintptr_t>(self.dli_fbase));
    // The recorded pc lies behind the call to Walk, so it is strictly greater than Inner's start.
    EXPECT_GT(walked.pcs[1], innerOffset);
    EXPECT_LT(walked.pcs[1], innerOffset + 4096);
    EXPECT_GT(walked.lines[1], 0u);
    // Outer stands below Inner in this source, so its call has the higher line number. Swapping
    // the two functions would break this check.
    EXPECT_GT(walked.lines[2], walked.lines[1]);
}

TEST(TraceStackWalker, RuntimeFramesNameTheRuntimeLibrary)
{
    QV_Timer* timer = QV_TimerNew(0, 0, WalkChain::FromRuntime, nullptr);
    ASSERT_NE(nullptr, timer);
    // The callback fills gWalked on another thread, so the test waits before releasing the timer
    // or reading the result.
    while (!WalkChain::gTimerDone.load()) {
        sched_yield();
    }
    QV_TimerRelease(timer);
    const Walked& walked = WalkChain::gWalked;
    ASSERT_GE(walked.count, 4);
    // Walk and Inner take indices 0 and 1, the callback is 2, and the library function that called
    // it is 3.
    EXPECT_EQ("WalkChain::FromRuntime", walked.functions[2]);
    EXPECT_EQ("libquorvel-runtime.so", walked.files[3]);
}

TEST(TraceStackWalker, ScriptedFramesComeBackAsGiven)
{
    std::vector<QvTraceStackFrame> frames;
    for (uint32_t i = 0; i < 16; ++i) {
        // Frame 1 has no function name, to show that a null reaches the caller as null.
        frames.push_back({0x1000 + i, i == 1 ? nullptr : "fn", "lib.so", 20 + i});
    }
    const struct {
        int32_t count;
        // A count of 16 comes back unchanged with 16 pcs, but only 15 names fit.
        size_t names;
    } cases[] = {{3, 3}, {0, 0}, {15, 15}, {16, 15}};
    for (const auto& c : cases) {
        QvStandIn_ScriptTraceStack(frames.data(), c.count);
        Walked walked = Walk();
        EXPECT_EQ(c.count, walked.count);
        for (int32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(0x1000u + i, walked.pcs[i]) << c.count;
        }
        ASSERT_EQ(c.names, walked.functions.size());
        if (c.names >= 3) {
            EXPECT_EQ((std::vector<std::string>{"fn", "<null>", "fn"}),
                      std::vector<std::string>(walked.functions.begin(), walked.functions.begin() + 3));
            EXPECT_EQ("lib.so", walked.files[2]);
            EXPECT_EQ(22u, walked.lines[2]);
        }
    }
    // Ends the scripted mode; the walk after it must find real frames again.
    QvStandIn_ScriptTraceStack(nullptr, -1);
    EXPECT_GE(Walk().count, 1);
}

TEST(TraceStackWalker, OtherRequestsGetNoFrames)
{
    EXPECT_EQ(0, Walk(0xFFDE).count);
    EXPECT_EQ(0, Walk(0).count);
}
