// libquorvel-trace as the runtime loads it: dlopen'ed into a process that carries only the
// runtime library, QV_TraceRegister fills the six hooks, and a whole trace runs through them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "tests/platform/scheduler/qvthread_runner.h"
#include "tools/qvtrace/trace_sinks.h"

using namespace Quorvel::Scheduler::Testing;

TEST(TracePlugin, LoadedAndRegisteredItTracesThroughTheHooks)
{
    QV_TraceHooks& hooks = QV_GScheduleManager.traceHooks;
    // Checked before the load, so that the hooks found below can only come from the register call.
    ASSERT_EQ(nullptr, hooks.traceStart.load());
    // RTLD_NOW makes a symbol the runtime library does not provide fail here instead of at its
    // first call. RTLD_LOCAL keeps the plugin's symbols out of the global scope, so the entry
    // point is fetched with dlsym.
    void* plugin = dlopen(QV_TRACE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, plugin) << dlerror();
    auto traceRegister = reinterpret_cast<void (*)(void)>(dlsym(plugin, "QV_TraceRegister"));
    ASSERT_NE(nullptr, traceRegister);
    traceRegister();
    ASSERT_NE(nullptr, hooks.traceStart.load());
    ASSERT_NE(nullptr, hooks.traceDump.load());
    ASSERT_NE(nullptr, hooks.traceReaderGet.load());

    QV_Schedule* schedule = NewSchedule(2);
    ASSERT_TRUE(hooks.traceStart.load()(1));
    {
        QVThreadTask worker(schedule,
                            [] { QV_ScheduleTraceEvent(TRACE_EV_SYSCALL_EXIT, -1, nullptr, 1, uint64_t{42}); });
    }
    std::vector<uint8_t> stream;
    // Copied out before the stop, which empties the hooks; the reader goes on calling through this
    // copy until it gets null.
    auto dump = hooks.traceDump.load();
    QVThreadTask reader(schedule, [&] {
        int32_t length = 0;
        while (const void* chunk = dump(&length)) {
            stream.insert(stream.end(), static_cast<const uint8_t*>(chunk),
                          static_cast<const uint8_t*>(chunk) + length);
        }
    });
    bool stopped = false;
    auto stop = hooks.traceStop.load();
    {
        QVThreadTask stopper(schedule, [&] { stopped = stop(); });
    }
    // The stream is filled on the reader's thread without a lock, so it may be read here only
    // after this wait.
    reader.Wait();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(nullptr, hooks.traceStart.load());
    EXPECT_EQ(nullptr, hooks.traceEvent.load());

    Quorvel::QvTrace::StreamChecker checker;
    Quorvel::QvTrace::Status status = Quorvel::QvTrace::DecodeStream(stream, checker);
    EXPECT_TRUE(status.ok) << status.offset << ": " << status.message;
    EXPECT_EQ("libquorvel-runtime.so", checker.Strings().at(1));
    DeleteWhenEnded(schedule);
    // Last, because dump and stop point into the library and the schedule has run its code.
    dlclose(plugin);
}
