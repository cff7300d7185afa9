// The system-call wrappers.
#include <gtest/gtest.h>

#include <linux/futex.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "runtime/src/futex.h"

using namespace VorneRuntime;

// Compares the id wrappers with getpid and across two threads, then has a futex wake find no
// waiter and a wait refuse a word of 1.
TEST(SystemCalls, IdsAndFutex)
{
    EXPECT_EQ(static_cast<int64_t>(getpid()), GetPid());
    int64_t mine = GetTid();
    int64_t other = 0;
    // Joined before other is read.
    std::thread([&] { other = GetTid(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_GT(other, 0);

    int word = 1;
    EXPECT_EQ(0, Futex(&word, FUTEX_WAKE_PRIVATE, 1)) << "nobody waits";
    errno = 0;
    EXPECT_EQ(-1, Futex(&word, FUTEX_WAIT_PRIVATE, 2)) << "the word is not 2";
    EXPECT_EQ(EAGAIN, errno);
}
