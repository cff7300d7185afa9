// Unwind contexts: across an N2C stub frame by its saved status, across other frames by their
// records, and the two context changes.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/src/runtime_stubs.h"
#include "runtime/src/unwind_context.h"

namespace {

using namespace VorneRuntime;

// An N2C stub frame in memory: the saved top managed context below the frame pointer, the frame
// record {caller's frame pointer, return address} at it.
struct StubFrame {
    alignas(16) unsigned char bytes[0x40] = {};
    void* Fp() { return bytes + 0x20; }

    template <typename T>
    void Put(intptr_t offset, T value)
    {
        std::memcpy(static_cast<unsigned char*>(Fp()) + offset, &value, sizeof(value));
    }
    StubFrame(const MachineFrame& saved, uint32_t status, const MachineFrame& record)
    {
        Put(N2C_SAVED_PC, saved.pc);
        Put(N2C_SAVED_FA, saved.fa);
        Put(N2C_SAVED_STATUS, status);
        Put(0, record.fa);
        Put(static_cast<intptr_t>(sizeof(void*)), record.pc);
    }
};

const uint32_t* Pc(uintptr_t value)
{
    return reinterpret_cast<const uint32_t*>(value);
}

void* Fa(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

TEST(UnwindContext, AnN2CStubFrameLeadsWhereItsSavedStatusSays)
{
    const MachineFrame saved(Fa(0x5000), Pc(0x5004));
    const MachineFrame record(Fa(0x6000), Pc(0x6004));
    const MachineFrame untouched(Fa(0x7000), Pc(0x7004));
    struct Case {
        uint32_t status;
        MachineFrame expected;
    };
    const Case cases[] = {
        {0, saved}, // skips the native frames to the last managed frame
        {UNWIND_STATUS_NATIVE, saved},
        {3, saved},
        {UNWIND_STATUS_MANAGED, record}, // entered from managed code: its own caller
        {7, untouched},                  // anything else leaves the caller's frame alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        StubFrame stub(saved, c.status, record);
        UnwindContext context;
        context.frame = MachineFrame(stub.Fp(), unwindPCForN2CStub);
        context.frameType = UNWIND_FRAME_N2C_STUB;
        UnwindContext caller;
        caller.frame = untouched;
        caller.status = UNWIND_STATUS_NATIVE;
        EXPECT_TRUE(context.UnwindToCallerContextFromN2CStub(caller));
        EXPECT_EQ(caller.frame.fa, c.expected.fa);
        EXPECT_EQ(caller.frame.pc, c.expected.pc);
        EXPECT_EQ(caller.status, uint32_t{UNWIND_STATUS_MANAGED});

        UnwindContext viaGeneral;
        viaGeneral.frame = untouched;
        EXPECT_TRUE(context.UnwindToCallerContext(viaGeneral));
        EXPECT_EQ(viaGeneral.frame.fa, c.expected.fa);
        EXPECT_EQ(viaGeneral.frame.pc, c.expected.pc);
    }
}

TEST(UnwindContext, OtherFramesStepThroughTheirRecordKeepingTheStatus)
{
    void* record[2] = {Fa(0x9000), Fa(0x9004)};
    UnwindContext context;
    context.frame = MachineFrame(record, Pc(0x1234));
    context.frameType = 0;
    UnwindContext caller;
    caller.status = UNWIND_STATUS_NATIVE;
    EXPECT_TRUE(context.UnwindToCallerContext(caller));
    EXPECT_EQ(caller.frame.fa, record[0]);
    EXPECT_EQ(caller.frame.pc, record[1]);
    EXPECT_EQ(caller.status, uint32_t{UNWIND_STATUS_NATIVE});
}

TEST(UnwindContext, GoingNativeRecordsTheFrameAndGoingManagedClearsIt)
{
    UnwindContext context;
    context.GoIntoNativeCode(Pc(0x44), Fa(0x88));
    EXPECT_EQ(context.frame.pc, Pc(0x44));
    EXPECT_EQ(context.frame.fa, Fa(0x88));
    EXPECT_EQ(context.status, uint32_t{UNWIND_STATUS_NATIVE});
    context.GoIntoManagedCode();
    EXPECT_EQ(context.frame.pc, nullptr);
    EXPECT_EQ(context.frame.fa, nullptr);
    EXPECT_EQ(context.status, uint32_t{UNWIND_STATUS_MANAGED});
}

} // namespace
