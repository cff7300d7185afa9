// Wait queues of parked user threads.
#include "runtime/src/QVThread/src/waitqueue.h"

#include <cstdlib>
#include <thread>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/page_size.h"

// Parks user threads on a doubly linked list and ends their waits by a wake or a time-out. A
// parker takes the lock, is counted in `waitNum`, passes its check, gets a heap node and sleeps; a
// waker or the timer's callback unlinks the node, makes its thread ready and frees it. Once a
// timer is firing, its callback owns the node and wakers pass it by, so the two do not both end
// one wait. WaitqueueRetire relies on `waitNum` and `timerNum` to tell when the queue can be
// destroyed.
QV_PAGE_SIZE_CONSTRUCTOR()

namespace {

// Lets the first node's `prev` point into the queue itself. The anchor has only the two links, so
// no other field may be reached through this pointer.
WaitqueueNode* Anchor(Waitqueue* queue)
{
    return reinterpret_cast<WaitqueueNode*>(&queue->head);
}

// The `next` link of `node`, which may be the queue's anchor.
WaitqueueNode*& NextOf(Waitqueue* queue, WaitqueueNode* node)
{
    return node == Anchor(queue) ? queue->head.next : node->next;
}

bool Refused(WaitqueueCheckFunc check, void* arg)
{
    return check != nullptr && check(arg);
}

// Under the lock, after `waitNum` counted the node.
void Insert(Waitqueue* queue, WaitqueueNode* node, bool atHead)
{
    // The node is already counted, so 1 means that the list was empty.
    if (queue->waitNum.load() == 1) {
        node->prev = Anchor(queue);
        node->next = nullptr;
        queue->head.next = node;
        queue->tail = node;
    } else if (atHead) {
        WaitqueueNode* first = queue->head.next;
        node->prev = Anchor(queue);
        node->next = first;
        if (first != nullptr) {
            first->prev = node;
        }
        queue->head.next = node;
    } else {
        node->prev = queue->tail;
        node->next = nullptr;
        NextOf(queue, queue->tail) = node;
        queue->tail = node;
    }
}

// Under the lock, before `waitNum` stops counting the node.
void Unlink(Waitqueue* queue, WaitqueueNode* node)
{
    if (node->next == nullptr) {
        // The node is still counted, so 1 means it is the only one: the tail becomes null, not
        // `prev`, which is then the anchor. Lowering `waitNum` before Unlink would break this
        // test.
        queue->tail = queue->waitNum.load() == 1 ? nullptr : node->prev;
    }
    if (node->prev != nullptr) {
        NextOf(queue, node->prev) = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    }
}

// Park and Push after the lock: count, check, allocate, insert. On failure nothing is queued.
uint32_t Enqueue(Waitqueue* queue, WaitqueueCheckFunc check, void* arg, bool atHead, WaitqueueNode** out)
{
    *out = nullptr;
    if (queue->waitNum.load() == WAITQUEUE_DELETING) {
        return WAITQUEUE_ERR_DELETING;
    }
    // Counted before the check so that an unlocked QV_WaitqueueWakePreparation sees this parker
    // while its check runs. Counted afterwards, a waker could read 0 just after the check had
    // passed and skip the wake.
    queue->waitNum.fetch_add(1);
    if (Refused(check, arg)) {
        queue->waitNum.fetch_sub(1);
        return WAITQUEUE_ERR_REFUSED;
    }
    WaitqueueNode* node = QV_WaitqueueNodeNew(QV_GGetTlsFunc()->qvthread, queue);
    if (node == nullptr) {
        queue->waitNum.fetch_sub(1);
        return WAITQUEUE_ERR_NO_NODE;
    }
    Insert(queue, node, atHead);
    *out = node;
    return 0;
}

// The wakers' common end for a node taken off the list, its timer already stopped (or none).
void Detach(Waitqueue* queue, WaitqueueNode* node)
{
    Unlink(queue, node);
    node->prev = nullptr;
    node->next = nullptr;
    queue->waitNum.fetch_sub(1);
    // The thread may run from here on. It reads only its own time-out flag, not the node, so the
    // waker can still use the node and free it.
    QV_QVThreadReady(node->thread);
}

// A stopped timer's release; `timerNum` counts exactly the nodes that hold one.
void ReleaseTimer(Waitqueue* queue, WaitqueueNode* node)
{
    if (node->timer != nullptr) {
        QV_TimerRelease(node->timer);
        node->timer = nullptr;
        // Given back after the timer is released, since WaitqueueRetire may go on to destroy the
        // queue once this reaches 0.
        queue->timerNum.fetch_sub(1);
    }
}

// The wakers' start: 0 with the lock held when the check accepts and somebody waits; otherwise
// the refusal, with the lock free.
uint32_t LockForWake(Waitqueue* queue, WaitqueueCheckFunc check, void* arg)
{
    if (queue == nullptr) {
        return WAITQUEUE_ERR_NULL_QUEUE;
    }
    pthread_mutex_lock(&queue->lock);
    // A refusal by the check takes precedence over an empty queue.
    uint32_t rc = Refused(check, arg) ? WAITQUEUE_ERR_REFUSED : queue->waitNum.load() == 0 ? WAITQUEUE_ERR_NOBODY : 0;
    if (rc != 0) {
        pthread_mutex_unlock(&queue->lock);
    }
    return rc;
}

} // namespace

QV_SCHED_API uint32_t QV_WaitqueueNew(Waitqueue* queue)
{
    if (queue == nullptr) {
        return WAITQUEUE_ERR_NULL_ARG;
    }
    queue->head.prev = nullptr;
    queue->head.next = nullptr;
    queue->tail = nullptr;
    int rc = pthread_mutex_init(&queue->lock, nullptr);
    if (rc != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, rc, "mutex init failed");
        return static_cast<uint32_t>(rc);
    }
    queue->waitNum.store(0);
    queue->timerNum.store(0);
    return 0;
}

QV_SCHED_API uint32_t QV_WaitqueueDelete(Waitqueue* queue)
{
    if (queue == nullptr) {
        return WAITQUEUE_ERR_NULL_QUEUE;
    }
    pthread_mutex_destroy(&queue->lock);
    return 0;
}

QV_SCHED_API uint32_t QV_WaitqueuePark(Waitqueue* queue, int64_t timeoutNs, WaitqueueCheckFunc check, void* arg,
                                       bool atHead)
{
    if (queue == nullptr) {
        return WAITQUEUE_ERR_NULL_QUEUE;
    }
    if (timeoutNs < 1) {
        return WAITQUEUE_ERR_TIMEOUT_ARG;
    }
    // Only a user thread can park: the lock stays held until the park's callback releases it.
    if (QV_GGetTlsFunc()->qvthread == nullptr) {
        return QV_SCHED_ERR_NOT_QVTHREAD;
    }
    pthread_mutex_lock(&queue->lock);
    WaitqueueNode* node = nullptr;
    uint32_t rc = Enqueue(queue, check, arg, atHead, &node);
    if (rc != 0) {
        pthread_mutex_unlock(&queue->lock);
        return rc;
    }
    int32_t timedOut = 0;
    if (timeoutNs != WAITQUEUE_NO_TIMEOUT) {
        queue->timerNum.fetch_add(1);
        // The flag is on the parked thread's stack. It stays valid because the callback writes it
        // before making the thread ready.
        node->timedOut = &timedOut;
        // The lock is still held, so a timer that fires at once has its callback wait until
        // `node->timer` is stored.
        node->timer = QV_TimerNew(timeoutNs, 0, QV_WaitqueueCallback, node);
        if (node->timer == nullptr) {
            // Waits without a time-out.
            node->timedOut = nullptr;
            queue->timerNum.fetch_sub(1);
        }
    }
    // The lock is released by the park's callback, not here; released earlier, a waker could make
    // the thread ready before it had parked.
    QV_QVThreadPark(QV_WaitqueueParkUnlock, TRACE_EV_BLOCK_WAITQUEUE, queue);
    return timedOut != 0 ? WAITQUEUE_TIMED_OUT : 0;
}

// Takes no lock and sets no timer. The node is freed by whoever wakes it, so `*out` must not be
// used after that.
QV_SCHED_API uint32_t QV_WaitqueuePush(Waitqueue* queue, WaitqueueCheckFunc check, void* arg, WaitqueueNode** out,
                                       bool atHead)
{
    WaitqueueNode* ignored = nullptr;
    WaitqueueNode** node = out != nullptr ? out : &ignored;
    if (queue == nullptr) {
        *node = nullptr;
        return WAITQUEUE_ERR_NULL_QUEUE;
    }
    return Enqueue(queue, check, arg, atHead, node);
}

QV_SCHED_API int QV_WaitqueueParkUnlock(void* queue, QV_QVThread*)
{
    pthread_mutex_unlock(&static_cast<Waitqueue*>(queue)->lock);
    return 0;
}

QV_SCHED_API void QV_WaitqueueCallback(void* arg)
{
    auto* node = static_cast<WaitqueueNode*>(arg);
    Waitqueue* queue = node->queue;
    int rc = pthread_mutex_lock(&queue->lock);
    if (rc != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, rc, "lock wq lock after wq released");
    }
    // The node is still linked here, because wakers skip one whose timer is firing.
    Unlink(queue, node);
    if (node->timer == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, WAITQUEUE_ERR_TIMER_PTR, "timer's ptr is wrong");
        free(node);
        pthread_mutex_unlock(&queue->lock);
        return;
    }
    queue->waitNum.fetch_sub(1);
    QV_TimerRelease(node->timer);
    node->timer = nullptr;
    *node->timedOut = 1;
    QV_QVThreadReady(node->thread);
    free(node);
    rc = pthread_mutex_unlock(&queue->lock);
    if (rc != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, rc, "unlock wq lock after wq released");
    }
    // Lowered only after the unlock: any earlier, WaitqueueRetire could destroy the lock while it
    // was still in use here.
    queue->timerNum.fetch_sub(1);
}

// Wakes the first waiter from the head that has no timer or whose timer can still be stopped. If
// the first one's timer has fired and the second is untimed, the second is woken.
QV_SCHED_API uint32_t QV_WaitqueueWakeOne(Waitqueue* queue, WaitqueueCheckFunc check, void* arg)
{
    uint32_t rc = LockForWake(queue, check, arg);
    if (rc != 0) {
        return rc;
    }
    WaitqueueNode* node = queue->head.next;
    // A node whose timer has fired belongs to its time-out callback, which waits for the lock.
    while (node != nullptr && node->timer != nullptr && QV_TimerTryStop(node->timer) != 0) {
        node = node->next;
    }
    // Nodes may still be queued here, all of them left to their time-out callbacks; the caller is
    // told that nobody was woken.
    if (node == nullptr) {
        pthread_mutex_unlock(&queue->lock);
        return WAITQUEUE_ERR_NOBODY;
    }
    Detach(queue, node);
    // Once unlinked, the node belongs to this waker alone, so its timer and memory can be released
    // outside the lock.
    pthread_mutex_unlock(&queue->lock);
    ReleaseTimer(queue, node);
    free(node);
    return 0;
}

QV_SCHED_API uint32_t QV_WaitqueueWakeAll(Waitqueue* queue, WaitqueueCheckFunc check, void* arg)
{
    uint32_t rc = LockForWake(queue, check, arg);
    if (rc != 0) {
        return rc;
    }
    WaitqueueNode* node = queue->head.next;
    while (node != nullptr) {
        // Read first, because the node may be freed below.
        WaitqueueNode* next = node->next;
        // Only a firing timer keeps its node queued. Of three waiters with the second one's timer
        // firing, the first and third are woken here and the second by its callback; the result is
        // 0 all the same.
        if (node->timer == nullptr || QV_TimerTryStop(node->timer) != QV_TIMER_ERR_FIRING) {
            Detach(queue, node);
            ReleaseTimer(queue, node);
            free(node);
        }
        node = next;
    }
    pthread_mutex_unlock(&queue->lock);
    return 0;
}

// The answer is a snapshot that may be out of date at once, so the wake itself tests again under
// the lock. A null queue gives WAITQUEUE_ERR_NOBODY.
QV_SCHED_API uint32_t QV_WaitqueueWakePreparation(Waitqueue* queue, WaitqueueCheckFunc check, void* arg)
{
    if (Refused(check, arg)) {
        return WAITQUEUE_ERR_REFUSED;
    }
    return QV_WaitqueueGetWaitNum(queue) != 0 ? 0 : WAITQUEUE_ERR_NOBODY;
}

QV_SCHED_API WaitqueueNode* QV_WaitqueueNodeNew(QV_QVThread* thread, Waitqueue* queue)
{
    // Comes from malloc to match the free in the wakers and the time-out callback; Insert sets the
    // links later.
    auto* node = static_cast<WaitqueueNode*>(malloc(sizeof(WaitqueueNode)));
    if (node == nullptr) {
        return nullptr;
    }
    node->thread = thread;
    node->queue = queue;
    node->timedOut = nullptr;
    node->timer = nullptr;
    return node;
}

QV_SCHED_API uint32_t QV_WaitqueueCallbackCheck(WaitqueueCheckFunc check, void* arg)
{
    return Refused(check, arg) ? WAITQUEUE_ERR_REFUSED : 0;
}

QV_SCHED_API int32_t QV_WaitqueueGetWaitNum(Waitqueue* queue)
{
    return queue != nullptr ? queue->waitNum.load() : 0;
}

bool Quorvel::Scheduler::WaitqueueRetire(Waitqueue* queue)
{
    pthread_mutex_lock(&queue->lock);
    if (queue->waitNum.load() != 0) {
        pthread_mutex_unlock(&queue->lock);
        return false;
    }
    // From here a parker that gets the lock is turned away with WAITQUEUE_ERR_DELETING, so
    // `timerNum` can only fall while the loop below waits.
    queue->waitNum.store(WAITQUEUE_DELETING);
    pthread_mutex_unlock(&queue->lock);
    // A waker or a time-out gives the count back as its last touch of the queue.
    while (queue->timerNum.load() != 0) {
        std::this_thread::yield();
    }
    QV_WaitqueueDelete(queue);
    return true;
}
