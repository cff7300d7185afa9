// Test helper: an injected epoll function table with scripted results and a record of calls.
#pragma once

#include <sys/epoll.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "runtime/src/QVThread/src/netpoll.h"

namespace Quorvel::Scheduler::Testing {

struct ScriptedResult {
    int result;
    int error; // errno set when result is -1
};

// The functions are static so that they fit a table of plain function pointers, which is why all
// state sits in the one instance from Get. Scripts and records carry over between tests unless
// Reset is called.
struct FakeEpoll {
    std::deque<ScriptedResult> creates;
    std::deque<ScriptedResult> ctls;
    std::deque<ScriptedResult> waits;
    std::vector<int> closed;
    std::vector<struct epoll_event> ctlEvents;
    std::vector<int> ctlOps;
    std::deque<std::vector<struct epoll_event>> events; // a wait's events, taken before `waits`
    int waitCalls = 0;
    int lastMaxEvents = -1;

    static FakeEpoll& Get()
    {
        static FakeEpoll fake;
        return fake;
    }
    // An empty script yields the fallback, so a test scripts only the calls it cares about. errno
    // is touched only for a result of -1.
    static int Take(std::deque<ScriptedResult>& script, int fallback)
    {
        if (script.empty()) {
            return fallback;
        }
        ScriptedResult next = script.front();
        script.pop_front();
        if (next.result == -1) {
            errno = next.error;
        }
        return next.result;
    }
    static int Create(int) { return Take(Get().creates, 100); }
    static int Ctl(int, int op, int, struct epoll_event* event)
    {
        Get().ctlOps.push_back(op);
        // A null event is recorded as an empty one, which keeps ctlEvents and ctlOps aligned by
        // index.
        Get().ctlEvents.push_back(event != nullptr ? *event : epoll_event{});
        return Take(Get().ctls, 0);
    }
    static int Wait(int, struct epoll_event* out, int maxEvents, int)
    {
        FakeEpoll& fake = Get();
        ++fake.waitCalls;
        fake.lastMaxEvents = maxEvents;
        if (!fake.events.empty()) {
            std::vector<struct epoll_event> batch = fake.events.front();
            fake.events.pop_front();
            // Events beyond maxEvents are dropped, not kept for the next wait: a batch of 5 with
            // room for 3 delivers 3 and loses 2.
            int n = static_cast<int>(batch.size()) < maxEvents ? static_cast<int>(batch.size()) : maxEvents;
            for (int i = 0; i < n; ++i) {
                out[i] = batch[static_cast<size_t>(i)];
            }
            return n;
        }
        return Take(fake.waits, 0);
    }
    static int Close(int fd)
    {
        Get().closed.push_back(fd);
        return 0;
    }
    void Reset() { *this = FakeEpoll(); }
};

} // namespace Quorvel::Scheduler::Testing
