// The monitor's logic on hand-built records with a given time: the preemption pass (tick rule,
// slices, special states, veto), the pool trimming with malloc_trim seen through a wrapped
// symbol, and the refusals of its start.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/schmon.h"
#include "tests/runtime/src/QVThread/src/hand_records.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {
std::atomic<int> gTrims{0};
} // namespace

// The test links with --wrap=malloc_trim: the monitor's call arrives here.
extern "C" int __real_malloc_trim(size_t pad);
extern "C" int __wrap_malloc_trim(size_t pad)
{
    gTrims.fetch_add(1);
    return __real_malloc_trim(pad);
}

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t SECOND = 1'000'000'000;
constexpr uint64_t T0 = 100 * SECOND;

// The OS thread a processor is bound to, with its two preempt words.
struct BoundThread {
    std::atomic<int64_t> first{0};
    std::atomic<int64_t> second{0};
    QV_Thread thread{};
    BoundThread()
    {
        thread.preemptWord = &first;
        thread.preemptWord2 = &second;
    }
};

class Monitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(nullptr, QV_GScheduleManager.scheduleHead) << "no schedule may exist";
        SchmonResetTimes();
        processor()->state.store(PROCESSOR_RUNNING);
        processor()->schedTick.store(5);
        processor()->thread.store(&bound.thread);
    }
    void TearDown() override
    {
        QV_GScheduleManager.preemptCallback = nullptr;
        QV_GScheduleManager.processorVisit = nullptr;
        QV_GScheduleManager.specialVisit = nullptr;
        QV_GScheduleManager.specialVisitFlag = 0;
        SchmonResetTimes();
    }
    QV_Processor* processor() { return schedule->processors[0]; }
    // A check at `now`, after a first look at T0 that saw the current tick.
    void CheckAfterFirstLook(uint64_t now)
    {
        QV_SchmonProcessorPreemptCheck(processor(), T0, schedule.get());
        QV_SchmonProcessorPreemptCheck(processor(), now, schedule.get());
    }

    HandSchedule schedule{1};
    BoundThread bound;
};

} // namespace

TEST_F(Monitor, TickMovedSinceTheLastLookStartsANewSlice)
{
    QV_SchmonProcessorPreemptCheck(processor(), T0, schedule.get());
    EXPECT_EQ(5u, processor()->lastSeenTick);
    EXPECT_EQ(T0, processor()->lastSeenTime);
    processor()->schedTick.store(6);
    QV_SchmonProcessorPreemptCheck(processor(), T0 + 5 * SECOND, schedule.get());
    EXPECT_EQ(0, bound.first.load());
    EXPECT_EQ(6u, processor()->lastSeenTick);
    EXPECT_EQ(T0 + 5 * SECOND, processor()->lastSeenTime);
    // An idle processor is not looked at.
    processor()->state.store(PROCESSOR_IDLE);
    processor()->schedTick.store(7);
    QV_SchmonProcessorPreemptCheck(processor(), T0 + 20 * SECOND, schedule.get());
    EXPECT_EQ(6u, processor()->lastSeenTick);
}

namespace {
QV_QVThread gQueued;
} // namespace

// The slice is 10 ms while other work waits (global queue, next slot, local queue), 1 s otherwise;
// a thread that has run exactly one slice is not yet preempted.
TEST_F(Monitor, RunningThreadIsPreemptedAfterItsSlice)
{
    struct SliceCase {
        const char* queued;
        uint64_t slice;
    };
    const SliceCase cases[] = {{"nothing", SECOND}, {"global", 10 * MS}, {"next", 10 * MS}, {"local", 10 * MS}};
    for (const SliceCase& row : cases) {
        std::string queued = row.queued;
        schedule->globalRunqCount.store(queued == "global" ? 1 : 0);
        processor()->nextThread.store(queued == "next" ? &gQueued : nullptr);
        processor()->runqTail.store(queued == "local" ? 1 : 0);
        processor()->lastSeenTick = 0;
        bound.first.store(0);
        CheckAfterFirstLook(T0 + row.slice);
        EXPECT_EQ(0, bound.first.load()) << row.queued;
        QV_SchmonProcessorPreemptCheck(processor(), T0 + row.slice + 1, schedule.get());
        EXPECT_EQ(-1, bound.first.load()) << row.queued;
        EXPECT_EQ(0, bound.second.load()) << row.queued;
    }
    processor()->nextThread.store(nullptr);
    processor()->runqTail.store(0);
}

namespace {
QV_Processor* gPreempted = nullptr;
int64_t PreemptResult(QV_Processor* processor)
{
    gPreempted = processor;
    return 0x5a5a;
}
} // namespace

TEST_F(Monitor, PreemptCallbackResultGoesToTheSecondWord)
{
    QV_GScheduleManager.preemptCallback = PreemptResult;
    QV_SchmonPreemptRunning(processor());
    EXPECT_EQ(-1, bound.first.load());
    EXPECT_EQ(0x5a5a, bound.second.load());
    EXPECT_EQ(processor(), gPreempted);
    // Without a second word only the first is written; without a bound thread nothing is.
    bound.thread.preemptWord2 = nullptr;
    bound.second.store(0);
    QV_SchmonPreemptRunning(processor());
    EXPECT_EQ(0, bound.second.load());
    processor()->thread.store(nullptr);
    bound.first.store(0);
    QV_SchmonPreemptRunning(processor());
    EXPECT_EQ(0, bound.first.load());
}

// A processor in a system call is handed off only while the monitor's own schedule is in normal
// running without a veto; these records stay in state 3 (the hand-off itself needs a real core).
TEST_F(Monitor, SystemCallProcessorIsLeftAloneUnderAVetoOrASpecialState)
{
    HandSchedule own;
    processor()->state.store(PROCESSOR_SYSCALL);
    processor()->thread.store(nullptr);
    struct Guard {
        const char* name;
        QV_Schedule* current;
        uint32_t veto;
        uint32_t special;
    };
    const Guard guards[] = {{"veto", own.get(), 1, 0},
                            {"special state 1", own.get(), 0, 1},
                            {"special state 3", own.get(), 0, 3},
                            {"no own schedule", nullptr, 0, 0}};
    for (const Guard& row : guards) {
        ScopedCurrentSchedule current(row.current);
        own->handoffVeto.store(row.veto);
        own->specialState.store(row.special);
        processor()->lastSeenTick = 0;
        CheckAfterFirstLook(T0 + 2 * SECOND);
        EXPECT_EQ(uint32_t{PROCESSOR_SYSCALL}, processor()->state.load()) << row.name;
        if (row.special == 0) { // the hand-off itself checks only the veto
            QV_SchmonPreemptSyscall(processor());
            EXPECT_EQ(uint32_t{PROCESSOR_SYSCALL}, processor()->state.load()) << row.name;
        }
        EXPECT_EQ(0u, own->handoffCount.load()) << row.name;
    }
}

TEST_F(Monitor, FastCheckTellsWhetherTheProcessorHasWork)
{
    EXPECT_FALSE(FastSchmonProcessorPreemptCheck(processor()));
    processor()->nextThread.store(&gQueued);
    EXPECT_TRUE(FastSchmonProcessorPreemptCheck(processor()));
    processor()->nextThread.store(nullptr);
    processor()->runqTail.store(3);
    processor()->runqHead.store(2);
    EXPECT_TRUE(FastSchmonProcessorPreemptCheck(processor()));
    processor()->state.store(PROCESSOR_IDLE);
    EXPECT_FALSE(FastSchmonProcessorPreemptCheck(processor()));
    processor()->runqHead.store(3);
}

namespace {

std::vector<std::pair<QV_Processor*, uint64_t>> gVisits;
std::vector<std::pair<QV_Processor*, uint64_t>> gSpecialVisits;

void Visit(QV_Processor* processor, uint64_t now)
{
    gVisits.push_back({processor, now});
}

void SpecialVisit(QV_Processor* processor, uint64_t* word, int arg)
{
    gSpecialVisits.push_back({processor, *word + static_cast<uint64_t>(arg)});
}

} // namespace

// Special states of a schedule reach the manager's callbacks with its first processor; normal
// running checks and visits every processor. Passes closer than 10 us together are one.
TEST_F(Monitor, PassVisitsProcessorsByTheSchedulesState)
{
    HandSchedule other(2);
    ScopedManagerSchedules manager({schedule.get(), other.get()});
    QV_GScheduleManager.processorVisit = Visit;
    QV_GScheduleManager.specialVisit = SpecialVisit;
    struct StateCase {
        uint32_t special;
        uint32_t flag;
        size_t visits; // of the other schedule's processors
        size_t specialVisits;
    };
    const StateCase cases[] = {{0, 0, 2, 0}, {1, 0, 2, 0}, {1, 1, 0, 1}, {2, 0, 1, 0}, {3, 1, 1, 0}};
    uint64_t now = T0;
    for (const StateCase& row : cases) {
        other->specialState.store(row.special);
        QV_GScheduleManager.specialVisitFlag = row.flag;
        gVisits.clear();
        gSpecialVisits.clear();
        now += SECOND;
        QV_SchmonCheckAllProcessors(now);
        QV_SchmonCheckAllProcessors(now + 9'999);
        std::vector<std::pair<QV_Processor*, uint64_t>> expected = {{processor(), now}};
        if (row.visits >= 1) {
            expected.push_back({other->processors[0], now});
        }
        if (row.visits == 2) {
            expected.push_back({other->processors[1], now});
        }
        EXPECT_EQ(expected, gVisits) << "state " << row.special << " flag " << row.flag;
        EXPECT_EQ(row.specialVisits, gSpecialVisits.size()) << "state " << row.special;
        if (!gSpecialVisits.empty()) {
            EXPECT_EQ(other->processors[0], gSpecialVisits[0].first);
            EXPECT_EQ(0u, gSpecialVisits[0].second); // a zeroed word and 0
        }
    }
    // The normal schedule's processor was checked: its first look stored the tick.
    EXPECT_EQ(5u, processor()->lastSeenTick);
}

namespace {

// Pool records, linked in order through their first two words.
struct Pool {
    std::vector<QV_QVThread*> records;
    void Fill(QV_ListNode* list, uint32_t* count, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            auto* record = new QV_QVThread();
            record->link.prev = list->prev;
            record->link.next = list;
            list->prev->next = &record->link;
            list->prev = &record->link;
            records.push_back(record);
        }
        *count = static_cast<uint32_t>(n);
    }
};

std::vector<QV_QVThread*> Listed(QV_ListNode* list)
{
    std::vector<QV_QVThread*> out;
    for (QV_ListNode* node = list->next; node != list; node = node->next) {
        out.push_back(reinterpret_cast<QV_QVThread*>(node));
    }
    return out;
}

void Empty(QV_ListNode* list)
{
    QV_SchmonRemovelistClear(list);
}

} // namespace

// The first call only starts the clock; 5 s later pools holding at least twice their watermark
// keep its first records; processor pools keep as many as their local run queue holds.
TEST_F(Monitor, TrimmingKeepsTheWatermarkAfterTheFirstFiveSeconds)
{
    struct TrimCase {
        uint32_t count;
        uint64_t watermark;
        uint32_t kept;
    };
    const TrimCase cases[] = {{10, 4, 4}, {8, 4, 4}, {7, 4, 7}, {3, 0, 0}, {0, 0, 0}};
    ScopedManagerSchedules manager({schedule.get()});
    processor()->runqHead.store(10);
    processor()->runqTail.store(12); // two queued: the processor pool keeps two
    uint64_t now = T0;
    gTrims.store(0);
    QV_SchmonQVThreadPoolClean(now); // starts the clock only
    EXPECT_EQ(0, gTrims.load());
    for (const TrimCase& row : cases) {
        Pool pool;
        pool.Fill(&schedule->poolList, &schedule->poolCount, row.count);
        Pool local;
        local.Fill(&processor()->poolList, &processor()->poolCount, 5);
        schedule->poolWatermark = row.watermark;
        int trims = gTrims.load();
        QV_SchmonQVThreadPoolClean(now + 4 * SECOND); // too early
        EXPECT_EQ(row.count, schedule->poolCount);
        EXPECT_EQ(trims, gTrims.load());
        now += 5 * SECOND;
        QV_SchmonQVThreadPoolClean(now);
        EXPECT_EQ(trims + 1, gTrims.load());
        EXPECT_EQ(row.kept, schedule->poolCount) << row.count << " over " << row.watermark;
        std::vector<QV_QVThread*> kept(pool.records.begin(), pool.records.begin() + row.kept);
        EXPECT_EQ(kept, Listed(&schedule->poolList)) << row.count << " over " << row.watermark;
        EXPECT_EQ(2u, processor()->poolCount);
        EXPECT_EQ(std::vector<QV_QVThread*>(local.records.begin(), local.records.begin() + 2),
                  Listed(&processor()->poolList));
        Empty(&schedule->poolList);
        Empty(&processor()->poolList);
        schedule->poolCount = 0;
        processor()->poolCount = 0;
    }
    processor()->runqHead.store(0);
    processor()->runqTail.store(0);
}

TEST_F(Monitor, TrimmingWithoutSchedulesStillReturnsMemory)
{
    gTrims.store(0);
    QV_SchmonQVThreadPoolClean(T0);
    EXPECT_EQ(0, gTrims.load());
    QV_SchmonQVThreadPoolClean(T0 + 5 * SECOND);
    EXPECT_EQ(1, gTrims.load());
}

TEST_F(Monitor, RemovalListIsFreedFromItsTail)
{
    QV_ListNode list = {&list, &list};
    uint32_t count = 0;
    Pool pool;
    pool.Fill(&list, &count, 3);
    QV_SchmonRemovelistClear(&list);
    EXPECT_EQ(&list, list.next);
    EXPECT_EQ(&list, list.prev);
    QV_SchmonRemovelistClear(&list);
}

namespace {
int CountTasks()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
    return count;
}
} // namespace

TEST(MonitorStart, NullScheduleIsRefusedWithoutALine)
{
    int tasks = CountTasks();
    auto lines = Logged([] { EXPECT_EQ(int{SCHMON_ERR_NULL_SCHEDULE}, QV_SchmonStart(nullptr)); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(tasks, CountTasks());
    EXPECT_EQ(nullptr, QV_SchmonEntry(nullptr));
}
