// The process fence: when it may be used (the system call scripted), and that a closer which
// fences (or, without the fence, counts) never misses a writer inside.
#include "runtime/src/QVThread/src/process_fence.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/membarrier.h>
#endif

#if defined(__SANITIZE_THREAD__)
// GCC announces the thread sanitizer with a macro and Clang through __has_feature, so both forms
// lead to this one name.
#define QV_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_TEST_TSAN 1
#endif
#endif

using namespace Quorvel::Scheduler;

namespace {

#if defined(__linux__)
// What the scripted call answers to the query and to the registration, and how often each was
// asked.
struct Script {
    long query;
    long registered;
    int queries = 0;
    int registrations = 0;
};
Script gScript{0, 0};

// The fence command itself succeeds; a command outside these three gets -1, as from a kernel that
// does not know it.
long ScriptedMembarrier(int cmd, unsigned)
{
    if (cmd == MEMBARRIER_CMD_QUERY) {
        ++gScript.queries;
        return gScript.query;
    }
    if (cmd == MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) {
        ++gScript.registrations;
        return gScript.registered;
    }
    return cmd == MEMBARRIER_CMD_PRIVATE_EXPEDITED ? 0 : -1;
}

long UnavailableMembarrier(int, unsigned)
{
    return -1;
}

TEST(ProcessFence, AvailableOnlyWhenQueryAndRegistrationAgree)
{
    // The query returns a bit mask of supported commands, and both of these bits are needed.
    constexpr long BOTH = MEMBARRIER_CMD_PRIVATE_EXPEDITED | MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED;
    // The last column is the number of registrations expected. It is 0 where the query already
    // rules the fence out, so a registration is tried only when both bits are set.
    const struct {
        const char* name;
        long query;
        long registered;
        bool available;
        int registrations;
    } cases[] = {
        {"no system call (ENOSYS, as under some emulators)", -1, 0, false, 0},
        {"no private expedited command", MEMBARRIER_CMD_GLOBAL, 0, false, 0},
        {"no registration command", MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, false, 0},
        {"registration refused", BOTH, -1, false, 1},
        {"both, registered", BOTH, 0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the two answers are given, so both counters start again from 0.
        gScript = Script{c.query, c.registered};
        // Each case expects one new query, so setting the call must also drop the answer
        // remembered from the case before.
        SetMembarrierCall(ScriptedMembarrier);
        bool first = ProcessFenceAvailable();
        // The second question has to be answered from memory: the count of queries stays at 1.
        bool second = ProcessFenceAvailable();
#if defined(QV_TEST_TSAN)
        // Under the thread sanitizer the fence is reported unavailable without the system call
        // being asked.
        EXPECT_FALSE(first);
        EXPECT_EQ(0, gScript.queries);
#else
        EXPECT_EQ(c.available, first);
        EXPECT_EQ(1, gScript.queries) << "asked once per process";
        EXPECT_EQ(c.registrations, gScript.registrations);
#endif
        EXPECT_EQ(first, second);
    }
    SetMembarrierCall(nullptr);
}
#endif

// Writers show themselves (a plain mark and a LightFence with the fence, an atomic count
// without), then read `closing`; the closer sets `closing`, fences, and waits until no writer
// shows. After that no writer may write again.
void CloserNeverMissesAWriter(bool fence)
{
    constexpr int WRITERS = 4;
    constexpr int ROUNDS = 100;
    for (int round = 0; round < ROUNDS; ++round) {
        std::atomic<bool> closing{false};
        std::atomic<int32_t> counted{0};
        // Plain integers, reached through atomic_ref, so that a mark is the same kind of ordinary
        // memory word that the fence is meant for.
        std::array<uint32_t, WRITERS> marks{};
        std::array<std::atomic<uint64_t>, WRITERS> written{};
        std::vector<std::thread> writers;
        for (int w = 0; w < WRITERS; ++w) {
            writers.emplace_back([&, w] {
                std::atomic_ref<uint32_t> mark(marks[w]);
                // One pass shows the writer, reads `closing`, writes and hides the writer again.
                // The read must come after the showing, or the closer could find nobody while a
                // write is still to come.
                for (;;) {
                    if (fence) {
                        mark.store(1, std::memory_order_relaxed);
                        // The light side does not order the store before the load on the processor
                        // by itself. It relies on the closer's ProcessFence, which makes the
                        // running threads of the process pass a full barrier.
                        LightFence();
                        if (closing.load(std::memory_order_relaxed)) {
                            mark.store(0, std::memory_order_release);
                            return;
                        }
                    } else {
                        // Sequentially consistent here and on `closing`: either the writer sees
                        // the close or the closer sees the count, and they cannot both miss.
                        counted.fetch_add(1);
                        if (closing.load()) {
                            counted.fetch_sub(1, std::memory_order_release);
                            return;
                        }
                    }
                    // A load and a store are enough in place of an atomic add, since each slot has
                    // a single writer.
                    written[w].store(written[w].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                    if (fence) {
                        // Release, paired with the closer's acquire: once the mark reads 0, the
                        // write made under it is visible.
                        mark.store(0, std::memory_order_release);
                    } else {
                        counted.fetch_sub(1, std::memory_order_release);
                    }
                }
            });
        }
        // The close comes after 0 to 90 microseconds, for example 70 in round 37, so that it hits
        // the writers at different points of their loop.
        std::this_thread::sleep_for(std::chrono::microseconds(10 * (round % 10)));
        closing.store(true);
        if (fence) {
            ASSERT_TRUE(ProcessFence());
        }
        // Both ways of showing are checked; the one not in use stays at 0 and does not disturb the
        // answer.
        auto inside = [&] {
            if (counted.load(std::memory_order_acquire) != 0) {
                return true;
            }
            for (uint32_t& mark : marks) {
                if (std::atomic_ref<uint32_t>(mark).load(std::memory_order_acquire) != 0) {
                    return true;
                }
            }
            return false;
        };
        while (inside()) {
            std::this_thread::yield();
        }
        std::array<uint64_t, WRITERS> seen{};
        for (int w = 0; w < WRITERS; ++w) {
            // Taken when no writer shows, so from here on the numbers must stand still.
            seen[w] = written[w].load(std::memory_order_relaxed);
        }
        for (std::thread& writer : writers) {
            writer.join();
        }
        for (int w = 0; w < WRITERS; ++w) {
            // After the joins the totals are final. A writer that slipped past the close would
            // have a larger number than the one seen.
            ASSERT_EQ(seen[w], written[w].load()) << "round " << round << ": writer " << w << " wrote after the close";
        }
    }
}

TEST(ProcessFence, CloserNeverMissesAWriterOnThePathTheProcessTakes)
{
    // Runs whichever protocol this machine offers, fence or count.
    CloserNeverMissesAWriter(ProcessFenceAvailable());
}

#if defined(__linux__)
TEST(ProcessFence, WithoutTheSystemCallWritersAreCounted)
{
    // Makes the query fail, so the counting path is tested even on kernels that have the fence.
    SetMembarrierCall(UnavailableMembarrier);
    EXPECT_FALSE(ProcessFenceAvailable());
    // Without the system call the fence reports failure, and a caller must not rely on it for
    // ordering.
    EXPECT_FALSE(ProcessFence());
    CloserNeverMissesAWriter(ProcessFenceAvailable());
    SetMembarrierCall(nullptr);
}
#endif

} // namespace
