// User-thread-local keys: a process-wide table of at most nine keys with optional destructors,
// and the value slots of each user thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/scheduler/pieces_seam.h"
#include "platform/scheduler/sched_export.h"

struct QV_QVThread;

// Error codes (and QV_SCHED_ERR_NOT_QVTHREAD, which the scheduler core shares; the number of
// keys, QVTHREAD_KEY_MAX, is the core's number of value slots: platform/scheduler/pieces_seam.h).
constexpr uint32_t QVTHREAD_KEY_ERR_NO_FREE_KEY = 0x10040201;
constexpr uint32_t QVTHREAD_KEY_ERR_INVALID = 0x10040202;

typedef void (*QvThreadKeyDestructor)(void* value);

struct QvThreadKeys {
    std::atomic<uint32_t> count; // keys created; key k is valid when k < count
    std::atomic<QvThreadKeyDestructor> destructors[QVTHREAD_KEY_MAX];
};

extern "C" QV_DLL_EXPORT QvThreadKeys QV_GQVThreadKeys;

QV_SCHED_API uint32_t QV_QVThreadKeyCreateInner(uint32_t* outKey, QvThreadKeyDestructor destructor);
QV_SCHED_API uint32_t QV_QVThreadSetSpecificInner(uint32_t key, void* value);
QV_SCHED_API void* QV_QVThreadGetSpecificInner(uint32_t key);
// Runs each key's destructor on the thread's non-null values, in key order, and clears them.
QV_SCHED_API void QV_QVThreadKeysClean(QV_QVThread* thread);
