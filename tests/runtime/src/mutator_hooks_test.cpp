// The scheduler's status check of a mutator: reported only in native code, the flag withdrawn
// when the thread is not there, also while the thread changes state under the check.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/runtime/mutator.h"
#include "runtime/src/mutator_hooks.h"

using namespace VorneRuntime;

TEST(MutatorStatusCheck, ReportsOnlyAThreadInNativeCode)
{
    struct Case {
        uint32_t status;
        uint32_t state;
        bool reported;
    };
    const Case cases[] = {
        {0, MUTATOR_IN_SAFE_REGION, false},
        {UNWIND_STATUS_MANAGED, MUTATOR_IN_SAFE_REGION, false},
        {UNWIND_STATUS_MANAGED, MUTATOR_RUNNING_MANAGED, false},
        {UNWIND_STATUS_NATIVE, MUTATOR_RUNNING_MANAGED, false},
        {UNWIND_STATUS_NATIVE, MUTATOR_IN_SAFE_REGION, true},
        {3, MUTATOR_IN_SAFE_REGION, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << std::hex << c.state);
        Mutator mutator;
        mutator.unwindContext.status = c.status;
        mutator.state.store(c.state);
        mutator.suspensionFlags.store(SUSPENSION_SYNCHRONIZE);
        EXPECT_EQ(c.reported, VRT_CheckMutatorStatus(&mutator));
        uint32_t expected = SUSPENSION_SYNCHRONIZE | (c.reported ? SUSPENSION_NATIVE_CHECK : 0);
        EXPECT_EQ(expected, mutator.suspensionFlags.load());
        EXPECT_EQ(c.state, mutator.state.load());
    }
}

// The thread goes in and out of native code as the transition hooks do; a report always comes
// with the flag set, a refusal never leaves it set, and a mutator in managed code is never
// reported.
TEST(MutatorStatusCheck, AgainstAThreadChangingState)
{
    Mutator changing;
    Mutator managed;
    managed.unwindContext.GoIntoManagedCode();
    managed.state.store(MUTATOR_RUNNING_MANAGED);
    std::atomic<bool> stop{false};
    std::thread thread([&] {
        static const uint32_t pc = 0;
        while (!stop.load()) {
            changing.unwindContext.GoIntoNativeCode(&pc, nullptr);
            changing.state.exchange(MUTATOR_IN_SAFE_REGION);
            changing.state.exchange(MUTATOR_RUNNING_MANAGED);
            changing.unwindContext.GoIntoManagedCode();
        }
    });
    int reported = 0;
    for (int i = 0; i < 20000; ++i) {
        if (VRT_CheckMutatorStatus(&changing)) {
            ++reported;
            ASSERT_NE(0u, changing.suspensionFlags.load() & SUSPENSION_NATIVE_CHECK);
            changing.suspensionFlags.fetch_and(~SUSPENSION_NATIVE_CHECK);
        } else {
            ASSERT_EQ(0u, changing.suspensionFlags.load() & SUSPENSION_NATIVE_CHECK);
        }
        ASSERT_FALSE(VRT_CheckMutatorStatus(&managed));
        ASSERT_EQ(0u, managed.suspensionFlags.load());
    }
    stop = true;
    thread.join();
    RecordProperty("reported", reported);
}
