// QV_STRTOD's first call made by 64 threads at once: the locale is made once and every thread
// parses with it. The process makes no other call before.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "std/native/floatparse.h"

namespace {

TEST(QvStrtodFirstCall, SixtyFourThreadsAtOnce)
{
    ASSERT_EQ(Quorvel::Native::StrtodLocaleState(), 0) << "QV_STRTOD was called before this test";
    constexpr int THREADS = 64;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<double> values(THREADS, 0.0);
    std::vector<locale_t> locales(THREADS, static_cast<locale_t>(0));
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (!go.load()) {
            }
            double* cell = QV_STRTOD("0x1.8p1");
            if (cell != nullptr) {
                values[i] = *cell;
                free(cell);
            }
            locales[i] = Quorvel::Native::StrtodLocale();
        });
    }
    while (ready.load() < THREADS) {
        std::this_thread::yield();
    }
    go.store(true);
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(Quorvel::Native::StrtodLocaleState(), 2);
    for (int i = 0; i < THREADS; ++i) {
        EXPECT_EQ(values[i], 3.0) << i;
        EXPECT_NE(locales[i], static_cast<locale_t>(0)) << i;
        EXPECT_EQ(locales[i], locales[0]) << i;
    }
}

} // namespace
