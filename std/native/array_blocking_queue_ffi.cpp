// Slot states of the blocking queue: single-byte atomics on a plain byte array.
#include "std/native/array_blocking_queue_ffi.h"

#include <atomic>
#include <cstdlib>

namespace {

// The thread sanitizer models no fences (g++ refuses them with it); the operations around
// them are sequentially consistent already, which is what it checks.
void FullFence()
{
#if !defined(__SANITIZE_THREAD__)
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

std::atomic_ref<uint8_t> Slot(uint8_t* state, int64_t index)
{
    return std::atomic_ref<uint8_t>(state[index]);
}

} // namespace

uint8_t* QvStdSyncStateInit(int64_t size)
{
    if (size < 1 || static_cast<uint64_t>(size) > SIZE_MAX) {
        return nullptr;
    }
    return static_cast<uint8_t*>(calloc(1, static_cast<size_t>(size)));
}

uint8_t QvStdSyncStateLoad(uint8_t* state, int64_t index)
{
    uint8_t value = Slot(state, index).load(std::memory_order_seq_cst);
    FullFence();
    return value;
}

void QvStdSyncStateStore(uint8_t* state, int64_t index, uint8_t value)
{
    FullFence();
    Slot(state, index).store(value, std::memory_order_seq_cst);
}

bool QvStdSyncStateCas(uint8_t* state, int64_t index, uint8_t expected, uint8_t desired)
{
    bool swapped = Slot(state, index).compare_exchange_strong(expected, desired, std::memory_order_seq_cst);
    FullFence();
    return swapped;
}
