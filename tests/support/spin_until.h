// Waiting in threaded tests for a condition another thread makes true. A wait that has not
// ended after a minute ends the test program with a line naming what it waited for.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace QvTest {

inline constexpr std::chrono::seconds SPIN_DEADLINE{60};

// Calls `yield` until `predicate` holds; `what` says what is awaited.
template <typename Predicate, typename Yield>
void SpinUntil(const char* what, Predicate predicate, Yield yield)
{
    const auto deadline = std::chrono::steady_clock::now() + SPIN_DEADLINE;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "gave up after %lld s waiting for %s\n", static_cast<long long>(SPIN_DEADLINE.count()),
                         what);
            std::fflush(nullptr);
            std::abort();
        }
        yield();
    }
}

template <typename Predicate>
void SpinUntil(const char* what, Predicate predicate)
{
    SpinUntil(what, predicate, [] { std::this_thread::yield(); });
}

} // namespace QvTest
