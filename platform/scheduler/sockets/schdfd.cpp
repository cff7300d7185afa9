// The fd layer's table and records: registration, the netpoll add, the exported locks and the
// close. Records live in chunks of slots indexed by descriptor number; a slot's spin lock
// orders its registration, holds and the final close, so a number the system hands out again
// gets a new record only after the old one's descriptor is closed.
#include "platform/scheduler/sockets/schdfd.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/scheduler.h"
#include "platform/scheduler/sockets/schdfd_record.h"

namespace Quorvel::Scheduler {

namespace {

constexpr int kChunkBits = 12;
constexpr int kChunkSize = 1 << kChunkBits;
constexpr int kChunkCount = 1024; // descriptors below 4 Mi

struct Slot {
    std::atomic<bool> busy{false};
    SchdfdRecord* record = nullptr;
};

std::atomic<Slot*> chunks[kChunkCount];

Slot* SlotOf(int fd, bool create)
{
    if (fd < 0 || (fd >> kChunkBits) >= kChunkCount) {
        return nullptr;
    }
    std::atomic<Slot*>& chunk = chunks[fd >> kChunkBits];
    Slot* slots = chunk.load(std::memory_order_acquire);
    if (slots == nullptr && create) {
        auto* made = new (std::nothrow) Slot[kChunkSize];
        if (made == nullptr) {
            return nullptr;
        }
        if (chunk.compare_exchange_strong(slots, made, std::memory_order_acq_rel)) {
            slots = made;
        } else {
            delete[] made; // another thread's chunk won
        }
    }
    return slots == nullptr ? nullptr : &slots[fd & (kChunkSize - 1)];
}

class SlotLock {
public:
    explicit SlotLock(Slot* slot) : slot_(slot)
    {
        while (slot_->busy.exchange(true, std::memory_order_acquire)) {
            sched_yield();
        }
    }
    ~SlotLock() { slot_->busy.store(false, std::memory_order_release); }
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

private:
    Slot* slot_;
};

SchdfdRecord* NewRecord(int fd)
{
    auto* record = new (std::nothrow) SchdfdRecord;
    if (record == nullptr) {
        return nullptr;
    }
    record->fd = fd;
    if (!record->locks[0].Init(&record->closing)) {
        delete record;
        return nullptr;
    }
    if (!record->locks[1].Init(&record->closing)) {
        record->locks[0].Destroy();
        delete record;
        return nullptr;
    }
    return record;
}

// The last reference: out of the netpoll, the descriptor closed, the slot freed for the number.
void Finish(SchdfdRecord* record)
{
    PollDesc* pd = record->pd.load();
    if (pd != nullptr) {
        int deleted = QV_SchdpollDel(record->schedule, record->fd, pd, 2);
        if (deleted != 0) {
            // Still in the netpoll: an event may yet name the descriptor, so it is never freed.
            QV_SCHED_LOG(LOG_LEVEL_ERROR, deleted, "schdfd netpoll delete failed, fd: %d", record->fd);
        }
    }
    Slot* slot = SlotOf(record->fd, false);
    {
        SlotLock lock(slot);
        close(record->fd); // Linux releases the number also when close reports EINTR
        slot->record = nullptr;
    }
    record->locks[0].Destroy();
    record->locks[1].Destroy();
    delete record;
}

// A hold; `closingToo` also holds a record being closed.
SchdfdRecord* HoldIn(int fd, bool closingToo, int* error)
{
    Slot* slot = SlotOf(fd, false);
    if (slot == nullptr) {
        *error = SCHDFD_ERR_NOT_REGISTERED;
        return nullptr;
    }
    SlotLock lock(slot);
    SchdfdRecord* record = slot->record;
    if (record == nullptr) {
        *error = SCHDFD_ERR_NOT_REGISTERED;
        return nullptr;
    }
    if (!closingToo && record->closing.load()) {
        *error = SCHDFD_ERR_CLOSED;
        return nullptr;
    }
    // 0 is final: the last holder is closing the descriptor and about to free the record.
    int32_t refs = record->refs.load(std::memory_order_relaxed);
    do {
        if (refs == 0) {
            *error = SCHDFD_ERR_CLOSED;
            return nullptr;
        }
    } while (!record->refs.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed));
    return record;
}

} // namespace

SchdfdRecord* SchdfdHold(int fd, int* error)
{
    return HoldIn(fd, false, error);
}

SchdfdRecord* SchdfdPeek(int fd)
{
    int ignored = 0;
    return HoldIn(fd, true, &ignored);
}

void SchdfdDrop(SchdfdRecord* record)
{
    if (record->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Finish(record);
    }
}

int SchdfdFd(const SchdfdRecord* record)
{
    return record->fd;
}

int32_t SchdfdKind(const SchdfdRecord* record)
{
    return record->kind.load(std::memory_order_relaxed);
}

void SchdfdSetKind(SchdfdRecord* record, int32_t kind)
{
    record->kind.store(kind, std::memory_order_relaxed);
}

int SchdfdLockRecord(SchdfdRecord* record, SchdpollEventType direction)
{
    return LockOf(record, direction).Lock();
}

void SchdfdUnlockRecord(SchdfdRecord* record, SchdpollEventType direction)
{
    LockOf(record, direction).Unlock();
}

int SchdfdNetpollAddRecord(SchdfdRecord* record)
{
    if (record->pd.load() != nullptr) {
        return 0;
    }
    QV_ThreadLocal* tls = QV_GGetTlsFunc();
    if (tls == nullptr || tls->schedule == nullptr || QV_QVThreadSelf() == nullptr) {
        return SCHDFD_ERR_NETPOLL; // only a user thread's schedule has a netpoll to wait in
    }
    std::lock_guard<std::mutex> guard(record->netpollMutex);
    if (record->pd.load() != nullptr) {
        return 0;
    }
    PollDesc* pd = QV_SchdpollAdd(record->fd);
    if (pd == nullptr) {
        return SCHDFD_ERR_NETPOLL;
    }
    record->schedule = tls->schedule;
    record->pd.store(pd);
    return 0;
}

} // namespace Quorvel::Scheduler

using namespace Quorvel::Scheduler;

QV_SCHED_API int QV_SchdfdRegister(int fd)
{
    Slot* slot = SlotOf(fd, true);
    if (slot == nullptr) {
        return fd < 0 || (fd >> kChunkBits) >= kChunkCount ? EBADF : static_cast<int>(SCHDFD_ERR_NO_MEMORY);
    }
    // An open descriptor keeps its number: no other registration can meet this one's check.
    if (fcntl(fd, F_GETFD) < 0) {
        return EBADF;
    }
    SlotLock lock(slot);
    if (slot->record != nullptr) {
        return slot->record->closing.load() ? static_cast<int>(SCHDFD_ERR_CLOSED) : 0;
    }
    SchdfdRecord* record = NewRecord(fd);
    if (record == nullptr) {
        return SCHDFD_ERR_NO_MEMORY;
    }
    slot->record = record;
    return 0;
}

QV_SCHED_API int QV_SchdfdNetpollAdd(int fd)
{
    int error = 0;
    SchdfdRecord* record = SchdfdHold(fd, &error);
    if (record == nullptr) {
        return error;
    }
    error = SchdfdNetpollAddRecord(record);
    SchdfdDrop(record);
    return error;
}

QV_SCHED_API int QV_SchdfdRegisterAndNetpollAdd(int fd)
{
    int error = QV_SchdfdRegister(fd);
    if (error == 0) {
        error = QV_SchdfdNetpollAdd(fd);
        if (error != 0) {
            QV_SchdfdClose(fd);
        }
    } else if (fcntl(fd, F_GETFD) >= 0) {
        close(fd); // never left open: the caller has nothing to release
    }
    return error;
}

QV_SCHED_API int QV_SchdfdLock(int fd, SchdpollEventType direction)
{
    int error = 0;
    SchdfdRecord* record = SchdfdHold(fd, &error);
    if (record == nullptr) {
        return error;
    }
    error = SchdfdLockRecord(record, direction);
    if (error != 0) {
        SchdfdDrop(record);
    }
    return error; // a held lock keeps its hold until the unlock
}

QV_SCHED_API void QV_SchdfdUnlock(int fd, SchdpollEventType direction)
{
    SchdfdRecord* record = SchdfdPeek(fd);
    if (record == nullptr) {
        return;
    }
    if (LockOf(record, direction).HeldByCaller()) {
        SchdfdUnlockRecord(record, direction);
        SchdfdDrop(record); // the lock's hold
    }
    SchdfdDrop(record);
}

QV_SCHED_API int QV_SchdfdClose(int fd)
{
    Slot* slot = SlotOf(fd, false);
    SchdfdRecord* record = nullptr;
    if (slot != nullptr) {
        SlotLock lock(slot);
        record = slot->record;
        if (record != nullptr) {
            if (record->closing.load()) {
                return SCHDFD_ERR_CLOSED;
            }
            record->closing.store(true);
        }
    }
    if (record == nullptr) {
        return close(fd) == 0 || errno == EINTR ? 0 : errno;
    }
    PollDesc* pd = nullptr;
    {
        std::lock_guard<std::mutex> guard(record->netpollMutex);
        pd = record->pd.load();
    }
    if (pd != nullptr) {
        for (SchdpollEventType direction : {SHCDPOLL_READ, SHCDPOLL_WRITE}) {
            QV_QVThread* waiter = QV_SchdpollReady(pd, direction, 0);
            if (waiter != nullptr) {
                QV_QVThreadAddBatch(&waiter, 1);
            }
        }
    }
    record->locks[0].WakeAll();
    record->locks[1].WakeAll();
    if (record->refs.load() > 1) {
        shutdown(fd, SHUT_RDWR); // ends the waits of OS threads in ppoll
    }
    SchdfdDrop(record); // the table's reference
    return 0;
}
