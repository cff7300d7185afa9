// The functions keep no state between calls: threads formatting, scanning and copying into
// their own buffers at the same time all get their own results.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "edgeguard/edgeguard.h"

namespace {

// One thread's round: every family of the library on buffers of its own.
bool Round(int id, int i)
{
    char text[32];
    int n = snprintf_s(text, sizeof text, sizeof text - 1, "%d:%d:%s", id, i, "x");
    std::string expected = std::to_string(id) + ":" + std::to_string(i) + ":x";
    if (n != static_cast<int>(expected.size()) || expected != text)
        return false;
    int a = -1, b = -1;
    char tail[4];
    if (sscanf_s(text, "%d:%d:%s", &a, &b, tail, sizeof tail) != 3 || a != id || b != i)
        return false;
    wchar_t wide[16];
    const wchar_t src[4] = {L'a', static_cast<wchar_t>(L'a' + id), L'c', L'\0'};
    if (wmemcpy_s(wide, 16, src, 4) != 0 || wide[1] != src[1])
        return false;
    char cut[4];
    return snprintf_truncated_s(cut, sizeof cut, "%s", "abcdef") == 3 && std::string(cut) == "abc";
}

} // namespace

TEST(EdgeguardConcurrency, ThreadsGetTheirOwnResults)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRounds; ++i)
                if (!Round(t, i))
                    ++failures;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}
