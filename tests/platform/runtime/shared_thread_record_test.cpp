// The scheduler core reading the runtime's thread-local record as its own (its thread-local hook
// registered, as the concurrency bootstrap does): both keep their words in the one record.
// A program of its own: the registration lasts for the process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/runtime/mutator_manager.h"
#include "platform/runtime/thread_local_data.h"
#include "platform/runtime/transition_calls.h"
#include "platform/scheduler/scheduler.h"
#include "tests/support/spin_until.h"

namespace {

using namespace VorneRuntime;

struct Seen {
    ThreadLocalData* data = nullptr;
    QV_QVThread* self = nullptr;
    void* schedulerWord = nullptr;
    Mutator* mutator = nullptr;
    std::atomic<bool> done{false};
};

void* Entry(void* argument)
{
    Seen* seen = *static_cast<Seen**>(argument);
    seen->data = VRT_GetThreadLocalData();
    seen->self = QV_QVThreadSelf();
    seen->schedulerWord = seen->data->schedulerWords[0];
    seen->mutator = MutatorManager::Instance().CreateMutator();
    MutatorManager::Instance().DestroyMutator(seen->mutator);
    seen->done.store(true);
    return nullptr;
}

TEST(SharedThreadRecord, TheSchedulerKeepsItsWordsInTheRuntimesRecord)
{
    QV_ScheduleGetTlsHookRegister(ThreadLocal::SchedulerRecord);
    QV_ScheduleAttr attr{};
    attr.processorNum = 2;
    QV_Schedule* schedule = QV_ScheduleNew(0, &attr);
    ASSERT_NE(schedule, nullptr);

    Seen seen;
    Seen* handed = &seen;
    ASSERT_NE(QV_QVThreadNew(schedule, nullptr, Entry, &handed, sizeof(handed), 0), nullptr);
    QvTest::SpinUntil("the user thread", [&] { return seen.done.load(); });
    ASSERT_NE(seen.self, nullptr);
    EXPECT_EQ(seen.schedulerWord, seen.self) << "the scheduler's current user thread at 0x10";
    EXPECT_NE(seen.mutator, nullptr) << "the runtime's mutator word beside it";

    // A foreign thread adopted for a call: the scheduler's words and the mutator in one record.
    std::thread([&] {
        ASSERT_TRUE(VRT_NewForeignQVThread());
        ThreadLocalData* data = VRT_GetThreadLocalData();
        EXPECT_EQ(data->schedulerWords[0], QV_QVThreadSelf());
        EXPECT_NE(data->schedulerWords[0], nullptr);
        EXPECT_NE(data->mutator, nullptr);
        EXPECT_EQ(QV_QVThreadGetMutator(), data->mutator);
        EXPECT_EQ(VRT_EndForeignQVThread(), 1);
        EXPECT_EQ(data->schedulerWords[0], nullptr);
        EXPECT_EQ(data->mutator, nullptr);
    }).join();
    QvTest::SpinUntil("the schedule's threads to end", [&] { return QV_ScheduleDelete(schedule) == 0; });
}

} // namespace
