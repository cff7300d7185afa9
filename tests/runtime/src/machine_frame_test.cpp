// Machine frames: the predicates by the stubs' labels and the managed core's stack manager, the
// anchor, and the step to the caller through a frame record (synthetic and real).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/stub_labels.h"
#include "platform/runtime/thread_local_data.h"
#include "runtime/src/machine_frame.h"
#include "runtime/src/runtime_stubs.h"

namespace {

using VorneRuntime::MachineFrame;

// Checks how a MachineFrame, a frame address with a pc, is classified and stepped to its caller.
// The stub test builds frames at the runtime's unwind labels and compares the whole row of
// predicate answers, so a frame that satisfied a second predicate would fail too. The remaining
// tests cover runtime code, anchors and unwinding, first through a hand-made record and then
// through Descend, whose recursion leaves real records on the stack and notes in levels the
// addresses to expect.
enum Predicate { N2C, EXCLUSIVE, C2N, STACK_GROW, SAFEPOINT, C2R, NONE };

std::vector<bool> StubPredicates(const MachineFrame& frame)
{
    // The order follows the Predicate enumerators, because Only uses an enumerator as the index
    // into the same row: STACK_GROW is 3, so IsStackGrowStubFrame must stand at index 3.
    return {frame.IsN2CStubFrame(),       frame.IsExclusiveStubFrame(),        frame.IsC2NStubFrame(),
            frame.IsStackGrowStubFrame(), frame.IsSafepointHandlerStubFrame(), frame.IsC2RStubFrame()};
}

std::vector<bool> Only(Predicate which)
{
    // NONE comes last in the enum, so its value 6 is also the number of predicates, and as a case
    // it leaves the row all false.
    std::vector<bool> expected(NONE, false);
    if (which != NONE) {
        expected[which] = true;
    }
    return expected;
}

const uint32_t* Offset(const uint32_t* label, ptrdiff_t bytes)
{
    // The sum is done on an integer because adding 1 to the pointer would move it by four bytes;
    // the cases need a pc one byte past or before a label.
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<uintptr_t>(label) + bytes);
}

TEST(MachineFrame, EachStubLabelAnswersItsOwnPredicateOnly)
{
    struct Case {
        const char* label;
        const uint32_t* pc;
        Predicate expected;
    };
    const Case cases[] = {
        {"unwindPCForN2CStub", unwindPCForN2CStub, N2C},
        {"unwindPCForExclusiveStubFull", unwindPCForExclusiveStubFull, N2C},
        {"unwindPCForExclusiveStub", unwindPCForExclusiveStub, EXCLUSIVE},
        {"unwindPCForC2NStub", unwindPCForC2NStub, C2N},
        {"unwindPCForStackGrowStub", unwindPCForStackGrowStub, STACK_GROW},
        {"unwindPCForSafepointHandlerStub", unwindPCForSafepointHandlerStub, SAFEPOINT},
        // The C2R bounds are exclusive: only what lies strictly between them is a C2R frame.
        {"unwindPCForC2RStubStart", unwindPCForC2RStubStart, NONE},
        {"unwindPCForC2RStubEnd", unwindPCForC2RStubEnd, NONE},
        {"unwindPCForC2RStubStart + 1", Offset(unwindPCForC2RStubStart, 1), C2R},
        {"unwindPCForC2RStubEnd - 1", Offset(unwindPCForC2RStubEnd, -1), C2R},
        {"unwindPCForN2CStub + 1", Offset(unwindPCForN2CStub, 1), NONE},
        {"null", nullptr, NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const MachineFrame frame(reinterpret_cast<void*>(0x1000), c.pc);
        EXPECT_EQ(StubPredicates(frame), Only(c.expected));
        // No interpreter here.
        EXPECT_FALSE(frame.IsInterpreterFrame());
        EXPECT_FALSE(frame.IsC2IStubFrame());
        EXPECT_FALSE(frame.IsI2IFrame());
        EXPECT_FALSE(frame.IsI2NFrame());
    }
}

TEST(MachineFrame, RuntimeFramesAreThoseInTheRuntimeModulesCode)
{
    const auto* runtimeCode = reinterpret_cast<const uint32_t*>(&VRT_GetThreadLocalData);
    const auto* libcCode = reinterpret_cast<const uint32_t*>(dlsym(RTLD_DEFAULT, "getpid"));
    ASSERT_NE(libcCode, nullptr);
    int onTheStack = 0;
    EXPECT_TRUE(MachineFrame(nullptr, runtimeCode).IsRuntimeFrame());
    EXPECT_FALSE(MachineFrame(nullptr, libcCode).IsRuntimeFrame());
    EXPECT_FALSE(MachineFrame(nullptr, reinterpret_cast<const uint32_t*>(&onTheStack)).IsRuntimeFrame());
    EXPECT_FALSE(MachineFrame(nullptr, nullptr).IsRuntimeFrame());
}

TEST(MachineFrame, AnAnchorIsTheAnchorsFrameOrAFrameWithoutPc)
{
    uint32_t anchor[2] = {};
    const auto* pc = reinterpret_cast<const uint32_t*>(0x4000);
    // The pc is set here, so the frame address has to decide; one element further on, the frame no
    // longer matches.
    EXPECT_TRUE(MachineFrame(anchor, pc).IsAnchorFrame(anchor));
    EXPECT_FALSE(MachineFrame(anchor + 1, pc).IsAnchorFrame(anchor));
    EXPECT_TRUE(MachineFrame(anchor + 1, nullptr).IsAnchorFrame(anchor));
    EXPECT_TRUE(MachineFrame(nullptr, nullptr).IsAnchorFrame(nullptr));
    EXPECT_TRUE(MachineFrame(nullptr, nullptr).IsAnchorFrame(anchor));
}

TEST(MachineFrame, TheCallerComesFromTheFrameRecord)
{
    // The record is laid out as the saved frame address followed by the return address; the
    // frame's own pc, 0x1234, must not appear in the result.
    void* record[2] = {reinterpret_cast<void*>(0x7000), reinterpret_cast<void*>(0x4321)};
    const MachineFrame frame(record, reinterpret_cast<const uint32_t*>(0x1234));
    MachineFrame caller;
    EXPECT_TRUE(frame.UnwindToCallerMachineFrame(caller));
    EXPECT_EQ(caller.fa, record[0]);
    EXPECT_EQ(caller.pc, record[1]);
}

// A chain of real frames: each level records its frame address and the return address into
// its caller.
struct Level {
    void* fa;
    void* returnAddress;
};

__attribute__((noinline)) void Descend(Level* levels, int level, int depth, std::vector<MachineFrame>* walked)
{
    levels[level] = {__builtin_frame_address(0), __builtin_return_address(0)};
    if (level + 1 < depth) {
        Descend(levels, level + 1, depth, walked);
    } else {
        MachineFrame frame(__builtin_frame_address(0), nullptr);
        // Each step moves from one level to its caller, so depth 5 takes four steps, from level 4
        // to level 0; one more would leave the recorded levels.
        for (int i = 0; i < depth - 1; ++i) {
            MachineFrame caller;
            frame.UnwindToCallerMachineFrame(caller);
            walked->push_back(caller);
            frame = caller;
        }
    }
    __asm__ volatile("" ::: "memory"); // not a tail call: the frame stays on the chain
}

TEST(MachineFrame, UnwindingFollowsARealChainOfFrames)
{
#if defined(__arm__)
    GTEST_SKIP() << "a 32-bit ARM frame pointer does not point to a {frame pointer, return address} record";
#endif
    constexpr int kDepth = 5;
    Level levels[kDepth];
    std::vector<MachineFrame> walked;
    Descend(levels, 0, kDepth, &walked);
    ASSERT_EQ(walked.size(), size_t{kDepth - 1});
    for (int i = 0; i < kDepth - 1; ++i) {
        const int callerLevel = kDepth - 2 - i;
        SCOPED_TRACE(callerLevel);
        EXPECT_EQ(walked[i].fa, levels[callerLevel].fa);
        // A caller's pc is the return address its callee recorded, hence the + 1: for i = 0 the
        // caller is level 3, and its pc comes from levels[4].
        EXPECT_EQ(walked[i].pc, levels[callerLevel + 1].returnAddress);
    }
}

} // namespace
