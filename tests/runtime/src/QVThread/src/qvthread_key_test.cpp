// User-thread-local keys: creation limits, Set and Get, and the clean-up at thread end.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/qvthread_key.h"
#include "tests/platform/scheduler/qvthread_runner.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// Every test starts from an empty key table (the table only grows in a real process).
class QVThreadKeys : public ::testing::Test {
protected:
    void SetUp() override { ResetKeys(); }
    void TearDown() override { ResetKeys(); }
    static void ResetKeys()
    {
        // Count and destructors are reset together. A destructor left behind would otherwise sit
        // in the slot of a key that a later test creates without one.
        QV_GQVThreadKeys.count.store(0);
        for (auto& destructor : QV_GQVThreadKeys.destructors) {
            destructor.store(nullptr);
        }
    }
};

// Which destructor ran and with what value, in order of the calls. The template number gives each
// key a function of its own to tell them apart.
std::vector<std::pair<int, void*>> gCalls;
template <int N>
void Destructor(void* value)
{
    gCalls.emplace_back(N, value);
}

} // namespace

TEST_F(QVThreadKeys, NineKeysInOrderThenNoFreeKey)
{
    for (uint32_t i = 0; i < 9; ++i) {
        // 77 is no possible key, so it shows whether the call wrote its result.
        uint32_t key = 77;
        ASSERT_EQ(0u, QV_QVThreadKeyCreateInner(&key, nullptr));
        EXPECT_EQ(i, key);
    }
    uint32_t key = 77;
    EXPECT_EQ(QVTHREAD_KEY_ERR_NO_FREE_KEY, QV_QVThreadKeyCreateInner(&key, nullptr));
    // A refused creation leaves the caller's variable alone.
    EXPECT_EQ(77u, key);
    // The refused attempt must not have pushed the count past the table's size.
    EXPECT_EQ(9u, QV_GQVThreadKeys.count.load());
    // The table is full here, and yet the answer is the invalid argument: the pointer is checked
    // before a free key is looked for.
    EXPECT_EQ(QVTHREAD_KEY_ERR_INVALID, QV_QVThreadKeyCreateInner(nullptr, nullptr));
}

TEST_F(QVThreadKeys, ConcurrentCreatorsGetDistinctKeys)
{
    std::vector<uint32_t> results(16, 0);
    // 99 fails the range check below if a creator reports success without storing a key.
    std::vector<uint32_t> keys(16, 99);
    std::vector<std::thread> creators;
    for (int i = 0; i < 16; ++i) {
        // Each thread writes only its own elements, and they are read after the joins, so the
        // vectors need no lock.
        creators.emplace_back([&, i] { results[i] = QV_QVThreadKeyCreateInner(&keys[i], nullptr); });
    }
    for (auto& creator : creators) {
        creator.join();
    }
    std::vector<bool> seen(9, false);
    int refused = 0;
    for (int i = 0; i < 16; ++i) {
        if (results[i] == 0) {
            ASSERT_LT(keys[i], 9u);
            // A key handed out twice would already be marked as seen.
            EXPECT_FALSE(seen[keys[i]]);
            seen[keys[i]] = true;
        } else {
            EXPECT_EQ(QVTHREAD_KEY_ERR_NO_FREE_KEY, results[i]);
            ++refused;
        }
    }
    // Sixteen creators for nine keys leave exactly seven refusals, whatever the order.
    EXPECT_EQ(7, refused);
}

TEST_F(QVThreadKeys, SetAndGetOutsideAUserThread)
{
    uint32_t key;
    ASSERT_EQ(0u, QV_QVThreadKeyCreateInner(&key, nullptr));
    int value = 0;
    // An ordinary thread has no slots: the set says so with a code, while the get can only answer
    // null.
    EXPECT_EQ(QV_SCHED_ERR_NOT_QVTHREAD, QV_QVThreadSetSpecificInner(key, &value));
    EXPECT_EQ(nullptr, QV_QVThreadGetSpecificInner(key));
}

TEST_F(QVThreadKeys, SetAndGetOnAUserThread)
{
    uint32_t first;
    uint32_t second;
    ASSERT_EQ(0u, QV_QVThreadKeyCreateInner(&first, nullptr));
    ASSERT_EQ(0u, QV_QVThreadKeyCreateInner(&second, nullptr));
    QV_Schedule* schedule = NewSchedule(1);
    int a = 0;
    int b = 0;
    {
        // The inner block destroys both task objects before the schedule is deleted, and the
        // values they point to outlive it.
        QVThreadTask task(schedule, [&] {
            EXPECT_EQ(nullptr, QV_QVThreadGetSpecificInner(first));
            EXPECT_EQ(0u, QV_QVThreadSetSpecificInner(first, &a));
            EXPECT_EQ(0u, QV_QVThreadSetSpecificInner(second, &b));
            EXPECT_EQ(&a, QV_QVThreadGetSpecificInner(first));
            EXPECT_EQ(&b, QV_QVThreadGetSpecificInner(second));
            // Key 9 is beyond the table; key 3 is not created yet.
            EXPECT_EQ(QVTHREAD_KEY_ERR_INVALID, QV_QVThreadSetSpecificInner(9, &a));
            EXPECT_EQ(QVTHREAD_KEY_ERR_INVALID, QV_QVThreadSetSpecificInner(3, &a));
            EXPECT_EQ(nullptr, QV_QVThreadGetSpecificInner(3));
            EXPECT_EQ(nullptr, QV_QVThreadGetSpecificInner(9));
            // Storing null is allowed and is how a slot is emptied.
            EXPECT_EQ(0u, QV_QVThreadSetSpecificInner(first, nullptr));
            EXPECT_EQ(nullptr, QV_QVThreadGetSpecificInner(first));
            EXPECT_EQ(0u, QV_QVThreadSetSpecificInner(second, nullptr));
        });
        // Another user thread sees its own slots.
        QVThreadTask other(schedule, [&] { EXPECT_EQ(nullptr, QV_QVThreadGetSpecificInner(second)); });
    }
    DeleteWhenEnded(schedule);
}

TEST_F(QVThreadKeys, CleanUpRunsDestructorsInKeyOrderAndClearsSlots)
{
    uint32_t key;
    // `key` is overwritten each time; the calls hand out 0 to 4 in order, which the slot numbers
    // below rely on.
    QV_QVThreadKeyCreateInner(&key, Destructor<0>);
    QV_QVThreadKeyCreateInner(&key, nullptr); // key 1: no destructor
    QV_QVThreadKeyCreateInner(&key, Destructor<2>);
    QV_QVThreadKeyCreateInner(&key, Destructor<3>); // key 3: value null, left alone
    QV_QVThreadKeyCreateInner(&key, Destructor<4>);
    // Zero-initialised, so slot 3 is null although key 3 has a destructor.
    QV_QVThread thread{};
    int v0 = 0, v1 = 0, v2 = 0, v4 = 0, beyond = 0;
    thread.specificValues[0] = &v0;
    thread.specificValues[1] = &v1;
    thread.specificValues[2] = &v2;
    thread.specificValues[4] = &v4;
    thread.specificValues[5] = &beyond; // no key 5: not touched
    gCalls.clear();
    QV_QVThreadKeysClean(&thread);
    // Key 1 is missing for want of a destructor, key 3 for want of a value.
    std::vector<std::pair<int, void*>> expected = {{0, &v0}, {2, &v2}, {4, &v4}};
    EXPECT_EQ(expected, gCalls);
    for (int i = 0; i < 5; ++i) {
        // Slot 1 is emptied too, even though no destructor took its value.
        EXPECT_EQ(nullptr, thread.specificValues[i]) << i;
    }
    EXPECT_EQ(&beyond, thread.specificValues[5]);
    // A null thread is accepted and nothing is done.
    QV_QVThreadKeysClean(nullptr);
}

TEST_F(QVThreadKeys, CountBeyondNineIsFatalAndCleansNine)
{
    for (uint32_t i = 0; i < 9; ++i) {
        uint32_t key;
        QV_QVThreadKeyCreateInner(&key, Destructor<9>);
    }
    // Beyond the nine slots of the table, so a clean-up that trusted the count would run past the
    // arrays.
    QV_GQVThreadKeys.count.store(11); // a corrupted count
    QV_QVThread thread{};
    int values[9];
    for (int i = 0; i < 9; ++i) {
        // All nine slots are filled, so the number of destructor calls shows how far the clean-up
        // went.
        thread.specificValues[i] = &values[i];
    }
    struct Case {
        bool runtimeLogOn;
    };
    // The order matters: the first pass, with the runtime log off, finds the slots full and
    // empties them for the second.
    for (Case c : {Case{false}, Case{true}}) {
        QV_LogRegister(nullptr, c.runtimeLogOn, LOG_LEVEL_INFO);
        std::vector<LogLine> runtime;
        std::vector<Quorvel::Vexlog::Line> system;
        {
            // Both logs are captured, because the fatal line goes to one or the other depending on
            // the switch. The block ends both captures before logging is switched back on.
            LogCapture runtimeLog;
            Quorvel::Vexlog::LogCapture systemLog;
            gCalls.clear();
            QV_QVThreadKeysClean(&thread);
            runtime = runtimeLog.Lines();
            system = systemLog.Lines();
        }
        QV_LogRegister(nullptr, true, LOG_LEVEL_INFO);
        const std::string text = "qvthread key count 11 exceeds max 9";
        if (c.runtimeLogOn) {
            EXPECT_TRUE(system.empty());
            ASSERT_EQ(1u, runtime.size());
            EXPECT_EQ(LOG_LEVEL_FATAL, runtime[0].level);
            EXPECT_EQ(QVTHREAD_KEY_ERR_NO_FREE_KEY, runtime[0].code);
            EXPECT_EQ(text, runtime[0].text);
            EXPECT_EQ("qvthread_key.cpp", BaseName(runtime[0].file));
            EXPECT_TRUE(gCalls.empty()); // the slots were cleared by the first pass
        } else {
            EXPECT_TRUE(runtime.empty());
            ASSERT_EQ(1u, system.size());
            EXPECT_EQ(LOG_LEVEL_FATAL, system[0].level);
            EXPECT_EQ(text, system[0].text);
            // Nine and not eleven: the loop is held to the table's size, and the clean-up still
            // happens after the fatal line.
            EXPECT_EQ(9u, gCalls.size());
        }
    }
}
