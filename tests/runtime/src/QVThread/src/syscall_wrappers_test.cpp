// The 27 blocking wrappers pass their arguments, results and errno through: one table run on a
// user thread (bracketed, with a trace hook that clobbers errno at every event) and on a plain
// OS thread (plain calls).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/syscall_common.h"
#include "runtime/src/QVThread/src/syscall_linux.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tests/platform/scheduler/trace_recorder.h"

using namespace Quorvel::Scheduler::Testing;

namespace {

// Real errno values are positive, so -1 can't clash with one. Rows that succeed, and the address
// lookups that return their own codes, use it because errno means nothing there; RunTable then
// skips the comparison.
constexpr int ANY_ERRNO = -1;

// What a case produced: the wrapper's return value, errno as Result found it, and whatever bytes
// or text prove that the arguments arrived.
struct Outcome {
    int result;
    int error;
    std::string data;
};

// A pipe holding "abc", a datagram socket pair whose second end has sent "hi", and a
// listening stream socket.
struct Fixture {
    int pipeFds[2] = {-1, -1};
    int dgram[2] = {-1, -1};
    int listener = -1;
    sockaddr_un address{};
    socklen_t addressLength = 0;

    Fixture()
    {
        // Shared by all fixtures of the process, so each listener gets its own name; the pid in
        // the name keeps parallel test processes apart.
        static std::atomic<int> serial{0};
        EXPECT_EQ(0, pipe(pipeFds));
        EXPECT_EQ(3, write(pipeFds[1], "abc", 3));
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM, 0, dgram));
        EXPECT_EQ(2, send(dgram[1], "hi", 2, 0));
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        address.sun_family = AF_UNIX;
        std::string name = "qv-wrappers-" + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1));
        // Byte 0 of sun_path stays zero, which on Linux puts the name in the abstract namespace:
        // no file is created and the name goes away with the socket.
        memcpy(address.sun_path + 1, name.data(), name.size()); // abstract
        // Abstract names are delimited by length, not by a terminator. The length counts the
        // leading zero byte and the name; passing sizeof(address) would make the trailing zeros
        // part of the name.
        addressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        EXPECT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), addressLength));
        // With a backlog the kernel completes a connect without an accept, so the connect case
        // needs no second thread.
        EXPECT_EQ(0, listen(listener, 4));
    }
    // The fixture owns these five descriptors. A case may close duplicates or sockets it made
    // itself, but not these, or the number could be closed twice.
    ~Fixture()
    {
        for (int fd : {pipeFds[0], pipeFds[1], dgram[0], dgram[1], listener}) {
            close(fd);
        }
    }
    // One read: a pipe gives up all it holds (up to 16 bytes), a datagram socket one message. The
    // descriptors block, so something must have been sent before the call.
    std::string Drain(int fd)
    {
        char buffer[16];
        ssize_t n = read(fd, buffer, sizeof(buffer));
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
};

// errno is read in the body, after the arguments are evaluated, so Result(QV_SyscallDup(-1))
// catches that call's error. A Drain or close run between the wrapper and this point may replace
// it, so rows that check errno make no such call first.
Outcome Result(int result, std::string data = "")
{
    return {result, errno, std::move(data)};
}

// A descriptor the call returned, closed; `expected` when it is that number, 1 for any other one.
int Closed(int fd, int expected = -2)
{
    // A failed call is passed on without a close, which would overwrite the errno the row may want
    // to see.
    if (fd < 0) {
        return fd;
    }
    close(fd);
    // The default of -2 matches no open descriptor, so Closed(7) gives 1. Closed(250, 250) gives
    // 250, while Closed(7, 250) gives 1 and fails a row that expects 250.
    return fd == expected ? fd : 1;
}

// Keeps just the pointer to the caller's array, which must outlive the call. The address and
// control fields stay empty.
msghdr Message(iovec* iov, size_t count)
{
    msghdr message{};
    message.msg_iov = iov;
    message.msg_iovlen = count;
    return message;
}

sockaddr_in Loopback()
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(80);
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return in;
}

// `call` is a plain function pointer, so the lambdas can't capture; everything a case needs comes
// from its fixture or its own locals.
struct WrapperCase {
    const char* name;
    Outcome (*call)(Fixture& f);
    Outcome expected;
};

// Most wrappers have a row that succeeds and one that fails at once with a known error. Every row
// gets a new fixture, so rows don't depend on their order.
const WrapperCase CASES[] = {
    {"readv",
     [](Fixture& f) {
         char a[2], b[4];
         iovec iov[2] = {{a, 2}, {b, 4}};
         // Three bytes over buffers of 2 and 4: "ab" fills the first and "c" lands in b[0]. The
         // rest of b is never written, hence the single byte taken from it.
         int r = QV_SyscallReadv(f.pipeFds[0], iov, 2);
         return Result(r, std::string(a, 2) + std::string(b, 1));
     },
     {3, ANY_ERRNO, "abc"}},
    {"readv bad fd",
     [](Fixture&) {
         iovec iov{};
         return Result(QV_SyscallReadv(-1, &iov, 1));
     },
     {-1, EBADF, ""}},
    {"writev",
     [](Fixture& f) {
         // iov_base isn't const, but writev just reads through it, so the casts on the literals
         // are harmless.
         iovec iov[2] = {{const_cast<char*>("de"), 2}, {const_cast<char*>("fg"), 2}};
         int r = QV_SyscallWritev(f.pipeFds[1], iov, 2);
         // The pipe already held "abc", so seven bytes come out although the call reports the four
         // it wrote.
         return Result(r, f.Drain(f.pipeFds[0]));
     },
     {4, ANY_ERRNO, "abcdefg"}},
    {"writev read end",
     [](Fixture& f) {
         // The descriptor is open, but not for writing, which write calls also report as EBADF.
         iovec iov{};
         return Result(QV_SyscallWritev(f.pipeFds[0], &iov, 1));
     },
     {-1, EBADF, ""}},
    {"fcntl one word",
     [](Fixture& f) {
         int r = QV_SyscallFcntl(f.pipeFds[0], F_SETFD, FD_CLOEXEC);
         // Read back with the plain call, so the flag is seen on the descriptor itself. FD_CLOEXEC
         // is 1; a lost third argument would not give "1".
         return Result(r, std::to_string(fcntl(f.pipeFds[0], F_GETFD)));
     },
     {0, ANY_ERRNO, "1"}},
    {"fcntl dup above",
     [](Fixture& f) {
         // F_DUPFD picks the lowest free number that is at least 200. A lost argument would yield
         // a small number, which the next line returns as it is and which then differs from 1.
         int fd = QV_SyscallFcntl(f.pipeFds[0], F_DUPFD, 200);
         return Result(fd >= 200 ? Closed(fd) : fd);
     },
     {1, ANY_ERRNO, ""}},
    {"fcntl bad fd", [](Fixture&) { return Result(QV_SyscallFcntl(-1, F_GETFD, 0)); }, {-1, EBADF, ""}},
    {"dup", [](Fixture& f) { return Result(Closed(QV_SyscallDup(f.pipeFds[0]))); }, {1, ANY_ERRNO, ""}},
    {"dup bad fd", [](Fixture&) { return Result(QV_SyscallDup(-1)); }, {-1, EBADF, ""}},
    {"dup3",
     [](Fixture& f) {
         int fd = QV_SyscallDup3(f.pipeFds[0], 250, O_CLOEXEC);
         // The flags must be read before Closed closes 250. "1" shows that O_CLOEXEC got through.
         std::string flags = std::to_string(fcntl(250, F_GETFD));
         return Result(Closed(fd, 250), flags);
     },
     {250, ANY_ERRNO, "1"}},
    {"dup3 onto itself",
     [](Fixture& f) { return Result(QV_SyscallDup3(f.pipeFds[0], f.pipeFds[0], 0)); },
     {-1, EINVAL, ""}},
    {"dup2", [](Fixture& f) { return Result(Closed(QV_SyscallDup2(f.pipeFds[0], 251), 251)); }, {251, ANY_ERRNO, ""}},
    {"dup2 bad fd", [](Fixture&) { return Result(QV_SyscallDup2(-1, 251)); }, {-1, EBADF, ""}},
    {"nanosleep",
     [](Fixture&) {
         timespec request = {0, 1000};
         return Result(QV_SyscallNanoSleep(&request, nullptr));
     },
     {0, ANY_ERRNO, ""}},
    {"nanosleep bad time",
     [](Fixture&) {
         // tv_nsec may be at most 999,999,999, so the kernel refuses this without sleeping.
         timespec request = {0, 2'000'000'000};
         return Result(QV_SyscallNanoSleep(&request, nullptr));
     },
     {-1, EINVAL, ""}},
    {"connect",
     [](Fixture& f) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         int r = QV_SyscallConnect(fd, reinterpret_cast<sockaddr*>(&f.address), f.addressLength);
         close(fd);
         return Result(r);
     },
     {0, ANY_ERRNO, ""}},
    {"connect nobody listens",
     [](Fixture&) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un nowhere{};
         nowhere.sun_family = AF_UNIX;
         // Nine characters after the zero byte, hence the 10 in the length below. Nothing is bound
         // to this abstract name, so the connect is refused at once.
         memcpy(nowhere.sun_path + 1, "qv-nobody", 9);
         int r = QV_SyscallConnect(fd, reinterpret_cast<sockaddr*>(&nowhere),
                                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 10));
         // Captured before the close, which could otherwise replace ECONNREFUSED.
         Outcome out = Result(r);
         close(fd);
         return out;
     },
     {-1, ECONNREFUSED, ""}},
    {"recv",
     [](Fixture& f) {
         char buffer[8];
         int r = QV_SyscallRecv(f.dgram[0], buffer, sizeof(buffer), 0);
         // A failed call returns -1, which as a size would be huge; the guard turns it into an
         // empty string.
         return Result(r, std::string(buffer, r > 0 ? static_cast<size_t>(r) : 0));
     },
     {2, ANY_ERRNO, "hi"}},
    {"recv not a socket",
     [](Fixture& f) {
         char buffer[8];
         // A pipe is a valid descriptor of the wrong kind, so the error is ENOTSOCK and can't be
         // confused with the EBADF of a bad number.
         return Result(QV_SyscallRecv(f.pipeFds[0], buffer, sizeof(buffer), 0));
     },
     {-1, ENOTSOCK, ""}},
    {"recvfrom",
     [](Fixture& f) {
         char buffer[8];
         sockaddr_un from{};
         socklen_t length = sizeof(from);
         // MSG_TRUNC makes the call return the datagram's full length, 2, although one byte fits
         // the buffer. The row thus checks both the size and the flags.
         int r = QV_SyscallRecvFrom(f.dgram[0], buffer, 1, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
         return Result(r, std::string(buffer, 1));
     },
     {2, ANY_ERRNO, "h"}},
    {"recvfrom not a socket",
     [](Fixture& f) {
         char buffer[8];
         return Result(QV_SyscallRecvFrom(f.pipeFds[0], buffer, sizeof(buffer), 0, nullptr, nullptr));
     },
     {-1, ENOTSOCK, ""}},
    {"recvmsg",
     [](Fixture& f) {
         char buffer[8];
         iovec iov = {buffer, sizeof(buffer)};
         msghdr message = Message(&iov, 1);
         int r = QV_SyscallRecvMsg(f.dgram[0], &message, 0);
         return Result(r, std::string(buffer, r > 0 ? static_cast<size_t>(r) : 0));
     },
     {2, ANY_ERRNO, "hi"}},
    {"recvmsg not a socket",
     [](Fixture& f) {
         char buffer[8];
         iovec iov = {buffer, sizeof(buffer)};
         msghdr message = Message(&iov, 1);
         return Result(QV_SyscallRecvMsg(f.pipeFds[0], &message, 0));
     },
     {-1, ENOTSOCK, ""}},
    {"send",
     [](Fixture& f) {
         int r = QV_SyscallSend(f.dgram[0], "xyz", 3, 0);
         return Result(r, f.Drain(f.dgram[1]));
     },
     {3, ANY_ERRNO, "xyz"}},
    {"send not a socket",
     [](Fixture& f) { return Result(QV_SyscallSend(f.pipeFds[1], "x", 1, 0)); },
     {-1, ENOTSOCK, ""}},
    {"sendto",
     [](Fixture& f) {
         // The pair is already connected, so no destination address is needed.
         int r = QV_SyscallSendTo(f.dgram[0], "uv", 2, 0, nullptr, 0);
         return Result(r, f.Drain(f.dgram[1]));
     },
     {2, ANY_ERRNO, "uv"}},
    {"sendto not a socket",
     [](Fixture& f) { return Result(QV_SyscallSendTo(f.pipeFds[1], "x", 1, 0, nullptr, 0)); },
     {-1, ENOTSOCK, ""}},
    {"sendmsg",
     [](Fixture& f) {
         // Both pieces travel as one datagram, so a single read at the other end returns "msg".
         iovec iov[2] = {{const_cast<char*>("m"), 1}, {const_cast<char*>("sg"), 2}};
         msghdr message = Message(iov, 2);
         int r = QV_SyscallSendMsg(f.dgram[0], &message, 0);
         return Result(r, f.Drain(f.dgram[1]));
     },
     {3, ANY_ERRNO, "msg"}},
    {"sendmsg not a socket",
     [](Fixture& f) {
         iovec iov = {const_cast<char*>("x"), 1};
         msghdr message = Message(&iov, 1);
         return Result(QV_SyscallSendMsg(f.pipeFds[1], &message, 0));
     },
     {-1, ENOTSOCK, ""}},
    {"getsockopt",
     [](Fixture& f) {
         int type = 0;
         socklen_t length = sizeof(type);
         int r = QV_SyscallGetSockOpt(f.dgram[0], SOL_SOCKET, SO_TYPE, &type, &length);
         // The length is written back by the call, so it shows that the pointer was passed on as
         // well as the value.
         return Result(r, std::to_string(type) + "/" + std::to_string(length));
     },
     {0, ANY_ERRNO, std::to_string(SOCK_DGRAM) + "/" + std::to_string(sizeof(int))}},
    {"getsockopt not a socket",
     [](Fixture& f) {
         int type = 0;
         socklen_t length = sizeof(type);
         return Result(QV_SyscallGetSockOpt(f.pipeFds[0], SOL_SOCKET, SO_TYPE, &type, &length));
     },
     {-1, ENOTSOCK, ""}},
    {"setsockopt",
     [](Fixture& f) {
         int on = 1;
         int r = QV_SyscallSetSockOpt(f.dgram[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
         socklen_t length = sizeof(on);
         // Cleared before the read-back, so the "1" must come from the socket and not from the
         // value set above.
         on = 0;
         getsockopt(f.dgram[0], SOL_SOCKET, SO_PASSCRED, &on, &length);
         return Result(r, std::to_string(on));
     },
     {0, ANY_ERRNO, "1"}},
    {"setsockopt unknown option",
     [](Fixture& f) {
         int on = 1;
         return Result(QV_SyscallSetSockOpt(f.dgram[0], SOL_SOCKET, 12345, &on, sizeof(on)));
     },
     {-1, ENOPROTOOPT, ""}},
    {"poll",
     [](Fixture& f) {
         pollfd fds = {f.pipeFds[0], POLLIN, 0};
         // The waiting "abc" makes the pipe readable, and a timeout of 0 keeps the call from
         // blocking if it were not. The write end is still open, so POLLIN comes without POLLHUP.
         int r = QV_SyscallPoll(&fds, 1, 0);
         return Result(r, std::to_string(fds.revents));
     },
     {1, ANY_ERRNO, std::to_string(POLLIN)}},
    {"select",
     [](Fixture& f) {
         fd_set readable;
         FD_ZERO(&readable);
         FD_SET(f.pipeFds[0], &readable);
         timeval zero = {0, 0};
         // The first argument is the highest descriptor plus one. The call rewrites the set in
         // place, so the bit still being set afterwards is its answer.
         int r = QV_SyscallSelect(f.pipeFds[0] + 1, &readable, nullptr, nullptr, &zero);
         return Result(r, FD_ISSET(f.pipeFds[0], &readable) ? "set" : "clear");
     },
     {1, ANY_ERRNO, "set"}},
    {"select negative count",
     [](Fixture&) {
         timeval zero = {0, 0};
         return Result(QV_SyscallSelect(-1, nullptr, nullptr, nullptr, &zero));
     },
     {-1, EINVAL, ""}},
    {"close", [](Fixture& f) { return Result(QV_SyscallClose(dup(f.pipeFds[0]))); }, {0, ANY_ERRNO, ""}},
    {"close bad fd", [](Fixture&) { return Result(QV_SyscallClose(-1)); }, {-1, EBADF, ""}},
    {"open", [](Fixture&) { return Result(Closed(QV_SyscallOpen("/dev/null", O_RDONLY, 0))); }, {1, ANY_ERRNO, ""}},
    {"open missing", [](Fixture&) { return Result(QV_SyscallOpen("/nonexistent/qv", O_RDONLY, 0)); }, {-1, ENOENT, ""}},
    {"read",
     [](Fixture& f) {
         char buffer[8];
         // Two of the three bytes are asked for; the "c" left behind goes away with the fixture.
         int r = QV_SyscallRead(f.pipeFds[0], buffer, 2);
         return Result(r, std::string(buffer, 2));
     },
     {2, ANY_ERRNO, "ab"}},
    {"read bad fd",
     [](Fixture&) {
         char buffer[8];
         return Result(QV_SyscallRead(-1, buffer, sizeof(buffer)));
     },
     {-1, EBADF, ""}},
    {"write",
     [](Fixture& f) {
         int r = QV_SyscallWrite(f.pipeFds[1], "de", 2);
         return Result(r, f.Drain(f.pipeFds[0]));
     },
     {2, ANY_ERRNO, "abcde"}},
    {"write read end", [](Fixture& f) { return Result(QV_SyscallWrite(f.pipeFds[0], "x", 1)); }, {-1, EBADF, ""}},
    {"sleep", [](Fixture&) { return Result(QV_SyscallSleep(0)); }, {0, ANY_ERRNO, ""}},
    {"usleep", [](Fixture&) { return Result(QV_SyscallUsleep(10)); }, {0, ANY_ERRNO, ""}},
    {"getaddrinfo",
     [](Fixture&) {
         addrinfo hints{};
         hints.ai_family = AF_INET;
         // Numeric host and service keep the lookup off the network and the name services.
         hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
         addrinfo* list = nullptr;
         int r = QV_SyscallGetAddrInfo("127.0.0.1", "80", &hints, &list);
         // sin_port is in network byte order, and it must be read before the list is freed below.
         std::string port = list != nullptr
             ? std::to_string(ntohs(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_port))
             : "";
         int freed = QV_SyscallFreeAddrInfo(list);
         return Result(r, port + "/" + std::to_string(freed));
     },
     {0, ANY_ERRNO, "80/0"}},
    {"getaddrinfo not numeric",
     [](Fixture&) {
         addrinfo hints{};
         hints.ai_flags = AI_NUMERICHOST;
         addrinfo* list = nullptr;
         // The failure comes back as an EAI_ code in the result, not through errno, so the row
         // leaves errno unchecked.
         return Result(QV_SyscallGetAddrInfo("not-a-host", "80", &hints, &list));
     },
     {EAI_NONAME, ANY_ERRNO, ""}},
    {"getnameinfo",
     [](Fixture&) {
         sockaddr_in in = Loopback();
         char host[64] = {};
         char service[16] = {};
         int r = QV_SyscallGetNameInfo(reinterpret_cast<sockaddr*>(&in), sizeof(in), host, sizeof(host), service,
                                       sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV);
         return Result(r, std::string(host) + ":" + service);
     },
     {0, ANY_ERRNO, "127.0.0.1:80"}},
    {"getnameinfo short address",
     [](Fixture&) {
         sockaddr_in in = Loopback();
         char host[64] = {};
         // A length of 1 can't even hold the address family, so the call fails with EAI_FAMILY
         // before it looks at the address.
         return Result(QV_SyscallGetNameInfo(reinterpret_cast<sockaddr*>(&in), 1, host, sizeof(host), nullptr, 0,
                                             NI_NUMERICHOST));
     },
     {EAI_FAMILY, ANY_ERRNO, ""}},
    {"freeaddrinfo of nothing", [](Fixture&) { return Result(QV_SyscallFreeAddrInfo(nullptr)); }, {0, ANY_ERRNO, ""}},
};

// Runs every row on the calling thread; `where` tells the two runs apart in a failure message. The
// checks are EXPECTs, so one bad row doesn't hide the others.
void RunTable(const char* where)
{
    for (const WrapperCase& row : CASES) {
        Fixture fixture;
        // A stale EBADF from the row before must not satisfy this row's expectation.
        errno = 0;
        Outcome got = row.call(fixture);
        EXPECT_EQ(row.expected.result, got.result) << row.name << " " << where;
        EXPECT_EQ(row.expected.data, got.data) << row.name << " " << where;
        if (row.expected.error != ANY_ERRNO) {
            EXPECT_EQ(row.expected.error, got.error) << row.name << " " << where;
        }
    }
}

} // namespace

TEST(SyscallWrappers, PassArgumentsResultsAndErrnoOnAUserThread)
{
    // The recorder changes errno at each event and has to live through the whole table. The
    // failing rows then pass only if the wrapper puts back the call's own errno after its exit
    // events.
    TraceRecorder trace(true);
    QV_Schedule* schedule = NewSchedule(1);
    bool ran = false;
    {
        QVThreadTask task(schedule, [&] {
            RunTable("on a user thread");
            // A table that never ran would report no failures, so the test also asks for this
            // flag, read after the block has ended the task.
            ran = true;
        });
    }
    EXPECT_TRUE(ran);
    // Exit events show that the wrappers took the bracketed path; plain calls would give the same
    // results in the table.
    EXPECT_FALSE(trace.Events(TRACE_EV_SYSCALL_EXIT).empty());
    DeleteWhenEnded(schedule);
}

TEST(SyscallWrappers, AreThePlainCallsOffAUserThread)
{
    std::thread plain([] {
        // Off a user thread there is no current QV_QVThread. A failed ASSERT leaves just this
        // lambda, so the table is skipped and the join below still happens.
        ASSERT_EQ(nullptr, QV_QVThreadSelf());
        RunTable("on a plain thread");
    });
    plain.join();
}
