// User-thread handles: one registry maps live records to their handles; a handle's record is
// read only under the registry mutex, which the ending thread takes to let go of it.
#include "platform/runtime/qvthread_handles.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/runtime/thread_local_data.h"
#include "runtime/src/runtime_stubs.h"

namespace VorneRuntime {

struct QVThreadHandle {
    QV_QVThread* thread; // null once the thread has ended
    int64_t id;
    std::string name;
};

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const QV_QVThread*, QVThreadHandle*> live;
    std::deque<QVThreadHandle> all; // every handle made, at a stable address
};

Registry& Handles()
{
    static auto* registry = new Registry(); // used by threads that end after exit
    return *registry;
}

std::atomic<int64_t> gFailStarts{0};

bool StartFails()
{
    int64_t left = gFailStarts.load();
    while (left > 0 && !gFailStarts.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

// The argument block a started thread receives (copied by the scheduler).
struct StartBlock {
    void* (*entry)(void* argument);
    void* argument;
};

void* RunEntry(void* arg)
{
    const StartBlock* block = static_cast<const StartBlock*>(arg);
#if defined(__x86_64__)
    // Compiled code expects its thread-local data in r15.
    ExecuteQuorvelStub(reinterpret_cast<uint64_t>(block->argument), 0, 0, reinterpret_cast<const void*>(block->entry),
                       VRT_GetThreadLocalData());
#else
    block->entry(block->argument);
#endif
    return nullptr;
}

// A new handle of a live record, or null when memory cannot be had (registry mutex held).
QVThreadHandle* Attach(Registry& registry, QV_QVThread* thread)
{
    try {
        QVThreadHandle* handle = &registry.all.emplace_back(QVThreadHandle{thread, 0, {}});
        if (thread != nullptr) {
            handle->id = static_cast<int64_t>(QV_QVThreadGetId(thread));
            registry.live[thread] = handle;
        }
        return handle;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

QVThreadHandle* QVThreadHandles::Start(QV_Schedule* schedule, void* (*entry)(void* argument), void* argument)
{
    if (schedule == nullptr || entry == nullptr || StartFails()) {
        return nullptr;
    }
    Registry& registry = Handles();
    StartBlock block{entry, argument};
    // Held until the handle is attached: the new thread cannot end (and let go) before.
    std::lock_guard<std::mutex> lock(registry.mutex);
    QVThreadHandle* handle = Attach(registry, nullptr);
    if (handle == nullptr) {
        return nullptr;
    }
    QV_QVThread* thread = QV_QVThreadNew(schedule, nullptr, RunEntry, &block, sizeof(block), 0);
    if (thread == nullptr) {
        registry.all.pop_back();
        return nullptr;
    }
    try {
        registry.live[thread] = handle;
    } catch (const std::bad_alloc&) {
        // The thread runs without a handle of its own; this one stays ended.
        return handle;
    }
    handle->thread = thread;
    handle->id = static_cast<int64_t>(QV_QVThreadGetId(thread));
    return handle;
}

QVThreadHandle* QVThreadHandles::Current()
{
    QV_QVThread* self = QV_QVThreadSelf();
    if (self == nullptr) {
        return nullptr;
    }
    Registry& registry = Handles();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.live.find(self);
    return found != registry.live.end() ? found->second : Attach(registry, self);
}

void QVThreadHandles::EndCurrent()
{
    QV_QVThread* self = QV_QVThreadSelf();
    if (self == nullptr) {
        return;
    }
    Registry& registry = Handles();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.live.find(self);
    if (found != registry.live.end()) {
        found->second->thread = nullptr;
        registry.live.erase(found);
    }
    self->refSlots[0] = nullptr;
    self->refSlots[1] = nullptr;
}

int64_t QVThreadHandles::Id(const QVThreadHandle* handle)
{
    return handle != nullptr ? handle->id : -1;
}

int32_t QVThreadHandles::StateCode(uint32_t schedulerState)
{
    switch (schedulerState) {
        case QVTHREAD_READY: return QVTHREAD_CODE_READY;
        // A thread in a system call still runs its code.
        case QVTHREAD_RUNNING:
        case QVTHREAD_SYSCALL: return QVTHREAD_CODE_RUNNING;
        case QVTHREAD_PARKED: return QVTHREAD_CODE_PENDING;
        default: return QVTHREAD_CODE_TERMINATED;
    }
}

int32_t QVThreadHandles::State(QVThreadHandle* handle)
{
    if (handle == nullptr) {
        return QVTHREAD_CODE_TERMINATED;
    }
    Registry& registry = Handles();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return handle->thread != nullptr ? StateCode(handle->thread->state.load()) : QVTHREAD_CODE_TERMINATED;
}

void QVThreadHandles::SetName(QVThreadHandle* handle, const uint8_t* bytes, size_t length)
{
    if (handle == nullptr || (bytes == nullptr && length != 0)) {
        return;
    }
    std::string name(reinterpret_cast<const char*>(bytes), length);
    std::lock_guard<std::mutex> lock(Handles().mutex);
    handle->name.swap(name);
}

std::string QVThreadHandles::Name(QVThreadHandle* handle)
{
    if (handle == nullptr) {
        return {};
    }
    std::lock_guard<std::mutex> lock(Handles().mutex);
    return handle->name;
}

std::vector<QVThreadFacts> QVThreadHandles::AllLive()
{
    struct Gather {
        Registry& registry;
        std::vector<QVThreadFacts> facts;
    } gather{Handles(), {}};
    std::lock_guard<std::mutex> lock(gather.registry.mutex);
    QV_ScheduleAllQVThreadVisit(
        [](QV_QVThread* thread, void* arg) {
            auto* into = static_cast<Gather*>(arg);
            auto found = into->registry.live.find(thread);
            into->facts.push_back({static_cast<int64_t>(QV_QVThreadGetId(thread)), StateCode(thread->state.load()),
                                   found != into->registry.live.end() ? found->second->name : std::string()});
        },
        &gather);
    return std::move(gather.facts);
}

void QVThreadHandles::FailNextStarts(int64_t count)
{
    gFailStarts.store(count);
}

} // namespace VorneRuntime
