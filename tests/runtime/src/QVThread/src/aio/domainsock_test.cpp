// The Unix-domain kind on user threads: its registered table, create's checks, stream
// bind-listen, accept and connect over a filesystem path and an abstract name, a datagram
// socket that joins the netpoll without listening, disconnect by type, the locks released
// after failures, and bind failure lines that read only the caller's address.
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "runtime/src/QVThread/src/aio/domainsock/src/domainsock_common.h"
#include "tests/runtime/src/QVThread/src/aio/loopback.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// Naming the constructor links the Unix-domain object from the static archive.
const SockCommHooks& Domain()
{
    // Registers only when the slot is still empty, so tests can call this in any order and share
    // one table.
    if (SockCommHooksOf(NET_TYPE_DOMAIN) == nullptr) {
        QV_VRT_DomainsockInit();
    }
    return *SockCommHooksOf(NET_TYPE_DOMAIN);
}

// A temporary directory for the test's socket files, removed with them afterwards.
class SocketDir {
public:
    SocketDir()
    {
        char pattern[] = "/tmp/qv-domainsock-XXXXXX";
        // mkdtemp replaces the X's in pattern itself, so afterwards the array holds the real
        // directory name.
        path_ = mkdtemp(pattern) != nullptr ? pattern : "";
    }
    ~SocketDir()
    {
        // The files go first because rmdir removes only an empty directory. Closing a bound socket
        // leaves its file behind, and a name that was handed out but never created just makes
        // unlink fail without effect.
        for (const std::string& file : files_) {
            unlink(file.c_str());
        }
        rmdir(path_.c_str());
    }
    std::string File(const std::string& name)
    {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

Address PathAddress(const std::string& path)
{
    Address address;
    auto* un = reinterpret_cast<sockaddr_un*>(&address.storage);
    un->sun_family = AF_UNIX;
    std::memcpy(un->sun_path, path.data(), path.size());
    // Counts the family field, the path and one terminator: a 20-character path gives 2 + 20 + 1 =
    // 23. The copy above does not write that terminator, so the byte after the path must already
    // be 0, and the path may have at most 107 characters.
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return address;
}

// An abstract name unique to the process: a 0 byte, then the text (no terminator).
Address AbstractAddress(const std::string& name)
{
    std::string text = "qv-domainsock-" + std::to_string(getpid()) + "-" + name;
    Address address;
    auto* un = reinterpret_cast<sockaddr_un*>(&address.storage);
    un->sun_family = AF_UNIX;
    std::memcpy(un->sun_path + 1, text.data(), text.size());
    // Every byte within the length belongs to an abstract name, so the length must end exactly
    // with the text. One extra 0 byte would make it a different name.
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
    return address;
}

// Whether some epoll set of the process watches `fd` (its fdinfo lists "tfd: <fd>").
bool InSomeEpoll(int fd)
{
    DIR* dir = opendir("/proc/self/fdinfo");
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        std::ifstream info(std::string("/proc/self/fdinfo/") + entry->d_name);
        std::string word;
        while (info >> word) {
            if (word == "tfd:") {
                int watched = -1;
                info >> watched;
                found = found || watched == fd;
            }
        }
    }
    closedir(dir);
    return found;
}

TEST(DomainsockTable, RegisteredAtLoadSlotBySlot)
{
    // The order is the table's slot order and nullptr marks an operation this kind leaves out, so
    // a function registered one slot off fails the comparison.
    const std::vector<void*> expected = {
        Word(QV_DomainsockBindListen),
        nullptr,
        Word(QV_DomainsockAccept),
        Word(QV_DomainsockBindConnect),
        Word(DomainsockDisconnect),
        Word(QV_SockSendGeneral),
        nullptr,
        nullptr,
        Word(QV_SockRecvGeneral),
        nullptr,
        nullptr,
        Word(QV_VRT_SockCloseGeneral),
        nullptr,
        Word(QV_SockAddrGetGeneral),
        Word(QV_SockSendtoGeneral),
        nullptr,
        Word(QV_SockRecvfromGeneral),
        nullptr,
        Word(QV_DomainsockCreate),
        Word(QV_SockOptionSetGeneral),
        Word(QV_SockOptionGetGeneral),
        Word(QV_SockShutdownGeneral),
    };
    EXPECT_EQ(SlotsOf(Domain()), expected);
    // The table is already registered by the line above, so this shows that a repeated
    // initialisation still succeeds.
    EXPECT_EQ(QV_VRT_DomainsockInit(), 0);
}

TEST(Domainsock, CreateTakesUnixStreamOrDatagramOnly)
{
    const struct {
        int domain;
        int type;
    } refused[] = {{AF_INET, SOCK_STREAM}, {AF_UNIX, SOCK_SEQPACKET}, {AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK}};
    for (const auto& row : refused) {
        LogCapture capture;
        int error = 0;
        EXPECT_EQ(QV_DomainsockCreate(row.domain, row.type, 0, &error), -1) << row.domain << " " << row.type;
        EXPECT_EQ(error, static_cast<int>(SOCK_ERR_TYPE_INVALID));
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].code, SOCK_ERR_TYPE_INVALID);
        EXPECT_EQ(capture.Lines()[0].text, "type:" + std::to_string(row.type) + " out of compliance");
    }
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        LogCapture capture;
        int error = 0;
        int fd = QV_DomainsockCreate(AF_UNIX, type, 0, &error);
        ASSERT_GE(fd, 0) << type;
        EXPECT_EQ(capture.Texts(), std::vector<std::string>{"socket create success, fd: " + std::to_string(fd)});
        EXPECT_EQ(QV_VRT_SockCloseGeneral(fd), 0);
    }
}

// The longest text, "message 199", has 11 bytes and fits the 32-byte buffers on both sides.
constexpr int kMessages = 200;

// A stream server on `address` and a client, echoing messages through the table's slots.
void StreamEcho(Address address)
{
    OnUserThread([address]() mutable {
        int error = 0;
        int listenFd = Domain().createSocket(AF_UNIX, SOCK_STREAM, 0, &error);
        ASSERT_GE(listenFd, 0);
        SockAddr view = address.View();
        ASSERT_EQ(Domain().bind(listenFd, &view, 16), 0);
        int option = 0;
        socklen_t length = sizeof option;
        // SO_ACCEPTCONN reads 1 only on a listening socket, which proves that the bind slot also
        // called listen, with 16 as the backlog.
        ASSERT_EQ(getsockopt(listenFd, SOL_SOCKET, SO_ACCEPTCONN, &option, &length), 0);
        EXPECT_EQ(option, 1);
        {
            // Nothing pending: time-out 0 with the two lines; the next accept proceeds.
            LogCapture capture;
            int accepted = -1;
            EXPECT_EQ(Domain().accept(listenFd, &accepted, nullptr, 0), static_cast<int>(SCHDFD_ERR_TIMEOUT));
            std::string fd = std::to_string(listenFd);
            EXPECT_EQ(capture.Texts(),
                      (std::vector<std::string>{"domainsock accept waiting, fd: " + fd,
                                                "domainsock accept wait over, fd: " + fd}));
        }
        // Written by the connector and read here only after connector.Wait(), so it needs no lock.
        int client = -1;
        QVThreadTask connector(SocketSchedule(), [&] {
            // A separate variable, because the outer error is in use by the server side at the
            // same time.
            int error = 0;
            client = Domain().createSocket(AF_UNIX, SOCK_STREAM, 0, &error);
            SockAddr peer = address.View();
            EXPECT_EQ(Domain().connect(client, nullptr, &peer, SOCK_TIMEOUT_NONE), 0);
            for (int i = 0; i < kMessages; ++i) {
                std::string message = "message " + std::to_string(i);
                ASSERT_EQ(Domain().send(client, message.data(), message.size(), 0, &error, 5000000000),
                          static_cast<int>(message.size()));
                char got[32] = {};
                uint32_t have = 0;
                // A stream may return the echo in pieces, so the loop collects until the whole
                // message is back. The next message is sent only after that, so bytes of two
                // messages never mix.
                while (have < message.size()) {
                    int n = Domain().recv(client, got + have, message.size() - have, 0, &error, 5000000000);
                    ASSERT_GT(n, 0) << i << " error " << error;
                    have += static_cast<uint32_t>(n);
                }
                ASSERT_EQ(std::string(got, have), message);
            }
            // Only shut down, not closed: the server's recv then returns 0 and leaves its loop,
            // and the descriptor stays valid for the close at the end.
            EXPECT_EQ(Domain().shutdown(client), 0); // the server's receive ends
        });
        // A peer buffer with an address: filled in for a Unix-domain peer (unnamed here).
        sockaddr_storage peerAddress{};
        SockAddr peer{&peerAddress, sizeof peerAddress};
        int accepted = -1;
        ASSERT_EQ(Domain().accept(listenFd, &accepted, &peer, 5000000000), 0);
        EXPECT_EQ(peerAddress.ss_family, AF_UNIX);
        char buffer[32];
        for (;;) {
            int n = Domain().recv(accepted, buffer, sizeof buffer, 0, &error, 5000000000);
            if (n <= 0) {
                break;
            }
            ASSERT_EQ(Domain().send(accepted, buffer, static_cast<uint32_t>(n), 0, &error, 5000000000), n);
        }
        // The connector uses this frame's variables by reference and sets client, so it has to
        // finish before the descriptors are closed.
        connector.Wait();
        for (int open : {client, accepted, listenFd}) {
            EXPECT_EQ(Domain().close(open), 0);
        }
    });
}

TEST(Domainsock, StreamEchoOverAPathAndAnAbstractName)
{
    SocketDir dir;
    StreamEcho(PathAddress(dir.File("stream")));
    StreamEcho(AbstractAddress("stream"));
}

TEST(Domainsock, DatagramBoundThroughTheBindSlotJoinsTheNetpollWithoutListening)
{
    SocketDir dir;
    OnUserThread([&] {
        int error = 0;
        int server = Domain().createSocket(AF_UNIX, SOCK_DGRAM, 0, &error);
        ASSERT_GE(server, 0);
        // Creating the socket does not add it to an epoll set; for a datagram socket the bind slot
        // does, as the same check after the bind shows.
        EXPECT_FALSE(InSomeEpoll(server));
        Address address = PathAddress(dir.File("datagram"));
        SockAddr view = address.View();
        {
            LogCapture capture;
            ASSERT_EQ(Domain().bind(server, &view, 16), 0);
            EXPECT_TRUE(capture.Texts().empty());
        }
        EXPECT_TRUE(InSomeEpoll(server));
        int option = -1;
        socklen_t length = sizeof option;
        ASSERT_EQ(getsockopt(server, SOL_SOCKET, SO_ACCEPTCONN, &option, &length), 0);
        // The variable started at -1, so 0 is an answer from the kernel and not a leftover.
        EXPECT_EQ(option, 0);

        // A connected datagram client; disconnect dissolves the association.
        int client = Domain().createSocket(AF_UNIX, SOCK_DGRAM, 0, &error);
        ASSERT_GE(client, 0);
        ASSERT_EQ(Domain().connect(client, nullptr, &view, SOCK_TIMEOUT_NONE), 0);
        char byte = 'd';
        EXPECT_EQ(Domain().send(client, &byte, 1, 0, &error, SOCK_TIMEOUT_NONE), 1);
        char got = 0;
        SockIoBuf in{&got, 1};
        // The null fourth argument asks for no sender address; the data alone is checked.
        EXPECT_EQ(Domain().recvfrom(server, &in, 0, nullptr, &error, 5000000000), 1);
        EXPECT_EQ(got, 'd');
        {
            LogCapture capture;
            EXPECT_EQ(Domain().disconnect(client), 0);
            EXPECT_TRUE(capture.Texts().empty());
        }
        // Cleared first, so that the ENOTCONN below can only come from the failed send.
        error = 0;
        EXPECT_EQ(Domain().send(client, &byte, 1, 0, &error, SOCK_TIMEOUT_NONE), -1);
        EXPECT_EQ(error, ENOTCONN);
        // The disconnect released the write lock.
        EXPECT_EQ(Domain().connect(client, nullptr, &view, SOCK_TIMEOUT_NONE), 0);
        EXPECT_EQ(Domain().close(client), 0);
        EXPECT_EQ(Domain().close(server), 0);
    });
}

TEST(Domainsock, DisconnectOfAStreamSocketIsRefused)
{
    int error = 0;
    int fd = QV_DomainsockCreate(AF_UNIX, SOCK_STREAM, 0, &error);
    ASSERT_GE(fd, 0);
    LogCapture capture;
    EXPECT_EQ(DomainsockDisconnect(fd), static_cast<int>(SOCK_ERR_TYPE_INVALID));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].code, SOCK_ERR_TYPE_INVALID);
    EXPECT_EQ(capture.Lines()[0].text, "unix socket type isn't SOCK_DGRAM, fd: " + std::to_string(fd));
    // From here the number names no open descriptor, so the next disconnect fails while asking for
    // the socket type and returns the plain errno value instead of SOCK_ERR_TYPE_INVALID. Nothing
    // may open a descriptor in between, or the number could be reused.
    EXPECT_EQ(QV_VRT_SockCloseGeneral(fd), 0);
    LogCapture closed;
    EXPECT_EQ(DomainsockDisconnect(fd), EBADF);
    EXPECT_EQ(closed.Texts(), std::vector<std::string>{"getsockopt failed, fd: " + std::to_string(fd)});
}

TEST(Domainsock, LocksAreReleasedAfterFailures)
{
    SocketDir dir;
    OnUserThread([&] {
        int error = 0;
        int fd = Domain().createSocket(AF_UNIX, SOCK_STREAM, 0, &error);
        ASSERT_GE(fd, 0);
        std::string missing = dir.File("missing");
        // Nothing ever creates "missing", so a path below it has no parent directory and both bind
        // and connect report ENOENT.
        Address nowhere = PathAddress(missing + "/under");
        SockAddr bad = nowhere.View();
        std::string fdText = std::to_string(fd);
        {
            LogCapture capture;
            EXPECT_EQ(Domain().bind(fd, &bad, 4), ENOENT);
            EXPECT_EQ(capture.Texts(),
                      std::vector<std::string>{"bind failed, fd: " + fdText + ", path: " + missing +
                                               "/under,addrlen: " + std::to_string(nowhere.length)});
        }
        {
            LogCapture capture;
            // Without a local address the call goes straight to connecting. The failure leaves two
            // lines, the inner one with the descriptor first and then the one naming the failed
            // stage.
            EXPECT_EQ(Domain().connect(fd, nullptr, &bad, SOCK_TIMEOUT_NONE), ENOENT);
            EXPECT_EQ(capture.Texts(),
                      (std::vector<std::string>{"domain connect failed, fd: " + fdText, "DomainsockConnect failed"}));
        }
        {
            LogCapture capture;
            // A local address makes connect bind first, so the same bad path now fails in that
            // stage. Only the last line is compared, since the bind writes its own line before it.
            EXPECT_EQ(Domain().connect(fd, &bad, &bad, SOCK_TIMEOUT_NONE), ENOENT);
            EXPECT_EQ(capture.Texts().back(), "DomainsockBind failed");
        }
        // Both directions' locks are free again: bind-listen and connect proceed.
        Address good = PathAddress(dir.File("good"));
        SockAddr view = good.View();
        EXPECT_EQ(Domain().bind(fd, &view, 4), 0);
        int client = Domain().createSocket(AF_UNIX, SOCK_STREAM, 0, &error);
        EXPECT_EQ(Domain().connect(client, nullptr, &view, SOCK_TIMEOUT_NONE), 0);
        int accepted = -1;
        // A Unix-domain stream connect completes once it is queued on the listener, so one thread
        // can connect first and accept afterwards.
        EXPECT_EQ(Domain().accept(fd, &accepted, nullptr, 5000000000), 0);
        for (int open : {client, accepted, fd}) {
            EXPECT_EQ(Domain().close(open), 0);
        }
    });
}

TEST(DomainsockBind, FailureLineReadsOnlyTheCallersAddress)
{
    // A 108-byte path without a terminator, in a block of exactly its length (ASan sees a read
    // past it), under a directory that does not exist.
    std::string path = "/qv-domainsock-missing-" + std::to_string(getpid()) + "/";
    // Pads the path with 'p' until it fills sun_path to the last byte, leaving no room for a
    // terminator. The padding follows the slash, so it is a file name inside the missing
    // directory.
    path.resize(sizeof(sockaddr_un::sun_path), 'p');
    // The 2-byte family plus 108 path bytes, 110 in all, which is also the addrlen expected in the
    // line.
    socklen_t fullLength = sizeof(sockaddr_un);
    std::unique_ptr<unsigned char[]> full(new unsigned char[fullLength]);
    sa_family_t family = AF_UNIX;
    std::memcpy(full.get(), &family, sizeof family);
    std::memcpy(full.get() + sizeof family, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    {
        LogCapture capture;
        // The kernel accepts a full path without a terminator, so the bind gets as far as the
        // missing directory. The failure leaves fd unbound and usable for the attempts below.
        EXPECT_EQ(QV_DomainsockBind(fd, reinterpret_cast<sockaddr*>(full.get()), fullLength), ENOENT);
        EXPECT_EQ(capture.Texts(),
                  std::vector<std::string>{"bind failed, fd: " + std::to_string(fd) + ", path: " + path +
                                           ",addrlen: " + std::to_string(fullLength)});
    }
    // An abstract name already taken, in a block of exactly its length: the text stops at its
    // leading 0 byte.
    Address name = AbstractAddress("taken");
    int holder = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Holds the name until the end of the test, so that the second bind of the same bytes fails
    // with EADDRINUSE.
    ASSERT_EQ(bind(holder, name.Raw(), name.length), 0);
    std::unique_ptr<unsigned char[]> abstract(new unsigned char[name.length]);
    std::memcpy(abstract.get(), &name.storage, name.length);
    {
        LogCapture capture;
        EXPECT_EQ(QV_DomainsockBind(fd, reinterpret_cast<sockaddr*>(abstract.get()), name.length), EADDRINUSE);
        // The path comes out empty because the name's first byte is 0, while addrlen still reports
        // the full length of the name.
        EXPECT_EQ(capture.Texts(),
                  std::vector<std::string>{"bind failed, fd: " + std::to_string(fd) +
                                           ", path: ,addrlen: " + std::to_string(name.length)});
    }
    {
        // A null address prints no path; a one-byte path without a terminator, on a socket
        // already bound (an autobind), prints that byte alone.
        ASSERT_EQ(QV_DomainsockBind(fd, reinterpret_cast<sockaddr*>(abstract.get()), sizeof family), 0);
        // Exactly 2 + 1 = 3 bytes, matching the addrlen in the expected line. Printing has to stop
        // by the length, as no 0 byte follows the 'x'.
        unsigned char shortPath[sizeof family + 1];
        std::memcpy(shortPath, &family, sizeof family);
        shortPath[sizeof family] = 'x';
        LogCapture capture;
        // The length still claims 110 bytes, so the failure line has to check the pointer itself
        // before it reads a path.
        EXPECT_EQ(QV_DomainsockBind(fd, nullptr, fullLength), EFAULT);
        // EINVAL comes from the socket already having an address, not from the short path.
        EXPECT_EQ(QV_DomainsockBind(fd, reinterpret_cast<sockaddr*>(shortPath), sizeof shortPath), EINVAL);
        EXPECT_EQ(capture.Texts(),
                  (std::vector<std::string>{"bind failed, fd: " + std::to_string(fd) +
                                                ", path: ,addrlen: " + std::to_string(fullLength),
                                            "bind failed, fd: " + std::to_string(fd) + ", path: x,addrlen: 3"}));
    }
    // Closing the holder also frees its abstract name; unlike a path, it leaves no file to remove.
    close(holder);
    close(fd);
}

} // namespace
