// User-thread-local keys.
#include "runtime/src/QVThread/src/qvthread_key.h"

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/page_size.h"

// Hands out process-wide key numbers and keeps the values in an array on each user thread, indexed
// by key. Creation advances an atomic counter that nothing here lowers, so keys are not reused.
// Set and get work on the calling user thread and accept only keys below the counter;
// QV_QVThreadKeysClean takes the thread as an argument and empties its slots.
QV_PAGE_SIZE_CONSTRUCTOR()

extern "C" {
QvThreadKeys QV_GQVThreadKeys = {};
}

QV_SCHED_API uint32_t QV_QVThreadKeyCreateInner(uint32_t* outKey, QvThreadKeyDestructor destructor)
{
    if (outKey == nullptr) {
        return QVTHREAD_KEY_ERR_INVALID;
    }
    uint32_t claimed = QV_GQVThreadKeys.count.load();
    // A failed exchange reloads `claimed`, so the limit is tested again on each try. With nine
    // keys, 8 is the last number granted and 9 is refused.
    do {
        if (claimed > QVTHREAD_KEY_MAX - 1) {
            return QVTHREAD_KEY_ERR_NO_FREE_KEY;
        }
    } while (!QV_GQVThreadKeys.count.compare_exchange_weak(claimed, claimed + 1));
    QV_GQVThreadKeys.destructors[claimed].exchange(destructor);
    *outKey = claimed;
    return 0;
}

QV_SCHED_API uint32_t QV_QVThreadSetSpecificInner(uint32_t key, void* value)
{
    QV_QVThread* self = QV_GGetTlsFunc()->qvthread;
    if (self == nullptr) {
        return QV_SCHED_ERR_NOT_QVTHREAD;
    }
    if (key > QVTHREAD_KEY_MAX - 1 || key >= QV_GQVThreadKeys.count.load()) {
        return QVTHREAD_KEY_ERR_INVALID;
    }
    self->specificValues[key] = value;
    return 0;
}

QV_SCHED_API void* QV_QVThreadGetSpecificInner(uint32_t key)
{
    if (key > QVTHREAD_KEY_MAX - 1) {
        return nullptr;
    }
    QV_QVThread* self = QV_GGetTlsFunc()->qvthread;
    // Null also stands for an empty slot, so a caller cannot tell these cases apart.
    if (self == nullptr || key >= QV_GQVThreadKeys.count.load()) {
        return nullptr;
    }
    return self->specificValues[key];
}

QV_SCHED_API void QV_QVThreadKeysClean(QV_QVThread* thread)
{
    if (thread == nullptr) {
        return;
    }
    uint32_t count = QV_GQVThreadKeys.count.load();
    // Creation stops at the maximum, so a larger count did not come from it; the clamp keeps the
    // loop inside both arrays.
    if (count > QVTHREAD_KEY_MAX) {
        QV_SCHED_LOG_FATAL(QVTHREAD_KEY_ERR_NO_FREE_KEY, "qvthread key count %u exceeds max %u", count,
                           QVTHREAD_KEY_MAX);
        count = QVTHREAD_KEY_MAX;
    }
    for (uint32_t i = 0; i < count; ++i) {
        void* value = thread->specificValues[i];
        if (value == nullptr) {
            continue;
        }
        QvThreadKeyDestructor destructor = QV_GQVThreadKeys.destructors[i].load();
        if (destructor != nullptr) {
            destructor(value);
        }
        // Cleared with or without a destructor, so cleaning the same thread again does not pass on
        // the old value twice.
        thread->specificValues[i] = nullptr;
    }
}
