// A scripted fake of the runtime's socket calls (platform/runtime/vrt_socket.h) for unit tests of
// their callers: it records every call with its arguments, answers from a script, can hold a
// call until its handle is closed (a receive blocked on a socket that another thread closes) and
// runs a test's action inside a call. Linked into a test instead of the runtime's calls
// (OBJECT library qv_runtime_socket_fake): the test program's definitions take precedence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QvStandIn::SocketFake {

enum class Op { Recv, RecvTimeout, RecvfromTimeout, Send, SendTimeout, Sendto, Close };

// One call as it arrived; the words in the order the call took them (Sendto and
// RecvfromTimeout: address, then length), timeout -1 for the forms without one.
struct Call {
    Op op;
    int64_t handle;
    const uint8_t* buf;
    int32_t n;
    intptr_t wordA;
    intptr_t wordB;
    int64_t timeout;
    std::string sent; // the bytes a send was given
};

// What one call does, in this order: wait until its handle is closed (when blockUntilClosed),
// copy `fill` (at most n bytes) into a receive's buffer, run `action`, return `result`.
struct Step {
    int32_t result = 0;
    bool blockUntilClosed = false;
    std::string fill;
    std::function<void()> action;

    static Step Returning(int32_t value)
    {
        Step step;
        step.result = value;
        return step;
    }
    Step& Blocking()
    {
        blockUntilClosed = true;
        return *this;
    }
    Step& Filling(std::string bytes)
    {
        fill = std::move(bytes);
        return *this;
    }
    Step& Running(std::function<void()> what)
    {
        action = std::move(what);
        return *this;
    }
};

// Forgets every call, script and closed handle.
void Reset();
// Queues a step for the next call of `op` without one; steps are used in order. A call with no
// step left returns n (transfers) or 0 (close).
void Script(Op op, Step step);
std::vector<Call> Calls();
size_t CountOf(Op op);
// Calls waiting for their handle's close at this moment.
int32_t Blocked();

} // namespace QvStandIn::SocketFake
