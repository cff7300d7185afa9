// The scripted fake of the runtime's socket calls.
#include "platform/runtime/socket_fake/socket_fake.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/runtime/vrt_socket.h"

namespace QvStandIn::SocketFake {
namespace {

// Each QV_VRT_Sock call packs its arguments with Of and hands them to Answer, which takes the next
// scripted step for that operation, records the call and carries the step out. Everything is
// shared through one State, guarded by its mutex. A blocking step waits on closed until
// QV_VRT_SockClose has put its handle into closedHandles. Steps have to be queued with Script
// before the call that is to use them, and Reset clears the records between tests.
struct State {
    std::mutex mutex;
    std::condition_variable closed;
    std::vector<Call> calls;
    std::map<Op, std::deque<Step>> scripts;
    std::set<int64_t> closedHandles;
    int32_t blocked = 0;
};

State& TheState()
{
    // Allocated once and not deleted, so a thread still inside a call while the process exits
    // finds a live mutex.
    static State* state = new State;
    return *state;
}

int32_t Answer(Call call, uint8_t* receiveBuf)
{
    State& s = TheState();
    Step step;
    // Holds for an empty queue only: a scripted step replaces the whole default, its result
    // included.
    step.result = call.op == Op::Close ? 0 : call.n;
    int64_t handle = 0;
    int32_t n = 0;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        auto& queue = s.scripts[call.op];
        if (!queue.empty()) {
            step = std::move(queue.front());
            queue.pop_front();
        }
        handle = call.handle;
        n = call.n;
        // The call is recorded before the wait, so Calls() already shows one that is blocked. It
        // is moved away here, which is why handle and n were copied first.
        s.calls.push_back(std::move(call));
        if (step.blockUntilClosed) {
            ++s.blocked;
            // The wait releases the mutex, which lets the closing thread and Blocked() in. A
            // handle already in closedHandles does not wait at all.
            s.closed.wait(lock, [&] { return s.closedHandles.count(handle) != 0; });
            --s.blocked;
        }
    }
    if (receiveBuf != nullptr && !step.fill.empty()) {
        // Ten fill bytes with n = 4 copy four. A negative n counts as 0 instead of turning into a
        // huge size_t.
        std::memcpy(receiveBuf, step.fill.data(), std::min(step.fill.size(), static_cast<size_t>(std::max(n, 0))));
    }
    if (step.action) {
        // Runs without the mutex, so the action may itself use Script, Calls or another socket
        // call without deadlock.
        step.action();
    }
    return step.result;
}

Call Of(Op op, int64_t handle, const uint8_t* buf, int32_t n, intptr_t a, intptr_t b, int64_t timeout)
{
    Call call{op, handle, buf, n, a, b, timeout, {}};
    bool send = op == Op::Send || op == Op::SendTimeout || op == Op::Sendto;
    if (send && buf != nullptr && n > 0) {
        // The bytes are copied because the caller may reuse its buffer once the send has returned.
        call.sent.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }
    return call;
}

} // namespace

void Reset()
{
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
    s.scripts.clear();
    // The blocked count stays as it is: each waiting call takes back its own increment.
    s.closedHandles.clear();
}

void Script(Op op, Step step)
{
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scripts[op].push_back(std::move(step));
}

std::vector<Call> Calls()
{
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

size_t CountOf(Op op)
{
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<size_t>(
        std::count_if(s.calls.begin(), s.calls.end(), [op](const Call& c) { return c.op == op; }));
}

int32_t Blocked()
{
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.blocked;
}

} // namespace QvStandIn::SocketFake

using QvStandIn::SocketFake::Op;

int32_t QV_VRT_SockRecv(int64_t handle, uint8_t* buf, int32_t n, intptr_t flags)
{
    return QvStandIn::SocketFake::Answer(QvStandIn::SocketFake::Of(Op::Recv, handle, buf, n, flags, 0, -1), buf);
}

int32_t QV_VRT_SockRecvTimeout(int64_t handle, uint8_t* buf, int32_t n, intptr_t flags, int64_t timeout)
{
    return QvStandIn::SocketFake::Answer(QvStandIn::SocketFake::Of(Op::RecvTimeout, handle, buf, n, flags, 0, timeout),
                                         buf);
}

int32_t QV_VRT_SockRecvfromTimeout(int64_t handle, uint8_t* buf, int32_t n, intptr_t addr, intptr_t addrLen,
                                   int64_t timeout)
{
    return QvStandIn::SocketFake::Answer(
        QvStandIn::SocketFake::Of(Op::RecvfromTimeout, handle, buf, n, addr, addrLen, timeout), buf);
}

int32_t QV_VRT_SockSend(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flags)
{
    return QvStandIn::SocketFake::Answer(QvStandIn::SocketFake::Of(Op::Send, handle, buf, n, flags, 0, -1), nullptr);
}

int32_t QV_VRT_SockSendTimeout(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flags, int64_t timeout)
{
    return QvStandIn::SocketFake::Answer(QvStandIn::SocketFake::Of(Op::SendTimeout, handle, buf, n, flags, 0, timeout),
                                         nullptr);
}

int32_t QV_VRT_SockSendto(int64_t handle, const uint8_t* buf, int32_t n, intptr_t addr, intptr_t addrLen)
{
    return QvStandIn::SocketFake::Answer(QvStandIn::SocketFake::Of(Op::Sendto, handle, buf, n, addr, addrLen, -1),
                                         nullptr);
}

int32_t QV_VRT_SockClose(int64_t handle)
{
    using namespace QvStandIn::SocketFake;
    // The close's own step runs first, so its action still finds the handle open and the waiting
    // calls held. The handle is then marked closed whatever the result.
    int32_t result = Answer(Of(Op::Close, handle, nullptr, 0, 0, 0, -1), nullptr);
    State& s = TheState();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.closedHandles.insert(handle);
    }
    // Waiters for different handles share one condition variable, so all are woken and each checks
    // its own handle.
    s.closed.notify_all();
    return result;
}
