// Test helpers for wait queues: the list as seen under the lock (links checked), and a wait for
// a number of parked waiters.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runtime/src/QVThread/src/waitqueue.h"
#include "tests/support/spin_until.h"

namespace Quorvel::Scheduler::Testing {

// The waiters in list order, for a caller holding the queue's lock; every back link and the
// tail are checked against the forward walk.
inline std::vector<WaitqueueNode*> NodesLocked(Waitqueue* queue)
{
    std::vector<WaitqueueNode*> nodes;
    auto* previous = reinterpret_cast<WaitqueueNode*>(&queue->head);
    for (WaitqueueNode* node = queue->head.next; node != nullptr; node = node->next) {
        EXPECT_EQ(previous, node->prev) << "back link of waiter " << nodes.size();
        EXPECT_EQ(queue, node->queue);
        nodes.push_back(node);
        previous = node;
    }
    EXPECT_EQ(nodes.empty() ? nullptr : nodes.back(), queue->tail);
    return nodes;
}

// The waiters, taking the lock (so a parker's insertion is complete).
inline std::vector<WaitqueueNode*> Nodes(Waitqueue* queue)
{
    pthread_mutex_lock(&queue->lock);
    std::vector<WaitqueueNode*> nodes = NodesLocked(queue);
    pthread_mutex_unlock(&queue->lock);
    return nodes;
}

// Waits until `count` waiters are queued and parked.
inline void WaitQueued(Waitqueue* queue, size_t count)
{
    QvTest::SpinUntil("the waiters to queue", [&] { return Nodes(queue).size() == count; });
}

} // namespace Quorvel::Scheduler::Testing
