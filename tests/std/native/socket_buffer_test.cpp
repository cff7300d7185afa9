// Socket buffers against the scripted fake of the runtime's socket calls: clipping, the choice
// of call and the order of its words, copies, the close, the result when an operation's own
// release frees the record, the count when a close comes between an operation's count and its
// handle read, and a receive blocked while another thread closes.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/socket_fake/socket_fake.h"
#include "std/native/socket_buffer.h"
#include "tests/support/spin_until.h"

namespace {

namespace Fake = QvStandIn::SocketFake;
using Fake::Op;
using Quorvel::Native::SocketBufferPoint;
using Quorvel::Native::socketBufferSeams;

// Atomic because the last release, and so the free, may happen on a reader thread as well as on
// the main one.
std::atomic<int> g_frees{0};

void CountFree(SocketBuffer*)
{
    ++g_frees;
}

// The seams and the fake are global to the process, so each test starts by resetting both and ends
// by removing its hooks; otherwise a later test would run with another test's allocator or close
// hook.
class SocketBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fake::Reset();
        g_frees = 0;
        // Clearing comes before the hook is set, as the assignment replaces every seam at once.
        socketBufferSeams = {};
        socketBufferSeams.freeing = CountFree;
    }
    void TearDown() override { socketBufferSeams = {}; }
};

// The read and write sizes differ on purpose for the tables below: a call that used the wrong
// buffer's size would clip to 16 where 8 is expected, or the reverse.
constexpr int64_t kHandle = 41;
constexpr int32_t kReadSize = 16;
constexpr int32_t kWriteSize = 8;

// The new record holds one count, which the close gives up. A test that makes a record has to
// close it for the free to be counted.
SocketBuffer* NewBuffer()
{
    return QV_SOCKET_BufferInit(kHandle, kReadSize, kWriteSize);
}

// ---- creation ----

TEST_F(SocketBufferTest, InitRefusesClosedHandlesAndEmptySizes)
{
    // Each row spoils one argument and keeps the other two valid, so no refusal can hide behind
    // another.
    struct Row {
        int64_t handle;
        int32_t readSize;
        int32_t writeSize;
    } rows[] = {{-1, 16, 16}, {3, 0, 16}, {3, 16, 0}, {3, -1, 16}, {3, 16, INT32_MIN}};
    for (const Row& row : rows) {
        EXPECT_EQ(QV_SOCKET_BufferInit(row.handle, row.readSize, row.writeSize), nullptr)
            << row.handle << " " << row.readSize << " " << row.writeSize;
    }
    EXPECT_EQ(QV_SOCKET_MallocWithInit(0), nullptr);
    EXPECT_EQ(QV_SOCKET_MallocWithInit(-5), nullptr);
}

TEST_F(SocketBufferTest, InitGivesZeroFilledBuffersAndOneCount)
{
    SocketBuffer* b = NewBuffer();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->handle.load(), kHandle);
    EXPECT_EQ(b->refCount.load(), 1);
    EXPECT_EQ(b->readSize, kReadSize);
    EXPECT_EQ(b->writeSize, kWriteSize);
    // Building the string with an explicit length compares every byte; a plain C string would stop
    // at the first zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->readBuf), kReadSize), std::string(kReadSize, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->writeBuf), kWriteSize), std::string(kWriteSize, '\0'));
    Fake::Script(Op::Close, Fake::Step::Returning(77));
    // A handle argument of -1 closes whatever handle the record has. The 77 scripted for the
    // runtime's close comes back unchanged, so the caller sees the runtime's own result.
    EXPECT_EQ(QV_SOCKET_BufferClose(b, -1), 77);
    EXPECT_EQ(g_frees, 1);
    ASSERT_EQ(Fake::CountOf(Op::Close), 1u);
    EXPECT_EQ(Fake::Calls()[0].handle, kHandle);
}

// Counts requests from 1, since FailingAllocate adds before it compares. A g_failAt of 0 therefore
// never matches and lets every request through.
int g_allocations = 0;
int g_failAt = 0;
std::vector<void*> g_live;

// Only blocks really handed out enter g_live, so an empty list after a failed init means that
// everything allocated before the failure was released.
void* FailingAllocate(size_t size)
{
    if (++g_allocations == g_failAt) {
        return nullptr;
    }
    void* block = calloc(1, size);
    g_live.push_back(block);
    return block;
}

// Null is passed over because it was never entered in g_live. Any other block must have come from
// FailingAllocate, as it is looked up in the list before it is freed.
void TrackedRelease(void* block)
{
    if (block != nullptr) {
        g_live.erase(std::find(g_live.begin(), g_live.end(), block));
        free(block);
    }
}

TEST_F(SocketBufferTest, FailedInitLeavesNothingAllocated)
{
    // The two seams are replaced together, so that every block released is one that the list
    // knows.
    socketBufferSeams.allocate = FailingAllocate;
    socketBufferSeams.release = TrackedRelease;
    // The record, the read buffer, the write buffer.
    for (int failAt = 1; failAt <= 3; ++failAt) {
        g_allocations = 0;
        g_failAt = failAt;
        EXPECT_EQ(QV_SOCKET_BufferInit(kHandle, 4096, 4096), nullptr) << "allocation " << failAt << " fails";
        // Init stops at the first failure. With failAt 2 the record is allocated, the read buffer
        // fails, the count stays at 2 and the record is released again.
        EXPECT_EQ(g_allocations, failAt);
        EXPECT_TRUE(g_live.empty()) << "allocation " << failAt << " fails";
    }
    g_failAt = 0;
    SocketBuffer* b = QV_SOCKET_BufferInit(kHandle, 4096, 4096);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(g_live.size(), 3u);
    // This close drops the only count, so the record and both its buffers leave g_live.
    QV_SOCKET_BufferClose(b, -1);
    EXPECT_TRUE(g_live.empty());
}

// ---- receives and sends ----

enum class Kind { Read, RecvFrom, Write, Sendto };

// Gives the four transfers one signature so that tables can drive them. c reaches only the two
// address forms; Read and Write take a as their single extra word.
int32_t RunKind(Kind kind, SocketBuffer* b, int32_t offset, int32_t length, int64_t timeout = -1, intptr_t a = 0,
                intptr_t c = 0)
{
    switch (kind) {
        case Kind::Read: return QV_SOCKET_BufferRead(b, offset, length, timeout, a);
        case Kind::RecvFrom: return QV_SOCKET_BufferRecvFrom(b, offset, length, timeout, a, c);
        case Kind::Write: return QV_SOCKET_BufferWrite(b, offset, length, timeout, a);
        case Kind::Sendto: return QV_SOCKET_BufferSendto(b, offset, length, timeout, a, c);
    }
    // Reached only for a value outside the enumeration; no row expects -99, so it would show up as
    // a failure.
    return -99;
}

const char* NameOf(Kind kind)
{
    // Indexed by the enumerator's value, so the names must stay in the order of Kind.
    static const char* const names[] = {"Read", "RecvFrom", "Write", "Sendto"};
    return names[static_cast<int>(kind)];
}

// Clipping goes by the room left after the offset. At offset 7 with length INT32_MAX a read gets
// 16 - 7 = 9 bytes and a write 8 - 7 = 1. Adding offset and length in 32 bits would overflow here,
// so the comparison must be with the remaining room.
TEST_F(SocketBufferTest, TransfersClipToTheBufferAndRefuseOutsideIt)
{
    // readSize 16, writeSize 8; n -1: refused without a call.
    struct Row {
        int32_t offset;
        int32_t length;
        int32_t readN;
        int32_t writeN;
    } rows[] = {
        {0, 1, 1, 1},         {0, 8, 8, 8},    {0, 100, 16, 8},        {4, 100, 12, 4},        {7, 1, 1, 1},
        {7, INT32_MAX, 9, 1}, {8, 1, 1, -1},   {15, 3, 1, -1},         {16, 1, -1, -1},        {0, 0, -1, -1},
        {0, -5, -1, -1},      {-1, 4, -1, -1}, {INT32_MIN, 4, -1, -1}, {INT32_MAX, 4, -1, -1},
    };
    for (Kind kind : {Kind::Read, Kind::RecvFrom, Kind::Write, Kind::Sendto}) {
        bool reads = kind == Kind::Read || kind == Kind::RecvFrom;
        for (const Row& row : rows) {
            // Empties the list of calls, so that the checks below see this row's transfer alone.
            Fake::Reset();
            SocketBuffer* b = NewBuffer();
            ASSERT_NE(b, nullptr);
            int32_t n = reads ? row.readN : row.writeN;
            int32_t result = RunKind(kind, b, row.offset, row.length);
            std::vector<Fake::Call> calls = Fake::Calls();
            SCOPED_TRACE(std::string(NameOf(kind)) + " offset " + std::to_string(row.offset) + " length " +
                         std::to_string(row.length));
            if (n < 0) {
                // A refusal gives 0, the same number that stands for the end of the stream, so the
                // empty call list is what proves that the runtime was not reached.
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(calls.empty());
            } else {
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].n, n);
                EXPECT_EQ(calls[0].buf, (reads ? b->readBuf : b->writeBuf) + row.offset);
                EXPECT_EQ(calls[0].handle, kHandle);
                EXPECT_EQ(result, n); // the fake answers n
            }
            // The operation's own count has been given back, after a refusal as well as after a
            // transfer.
            EXPECT_EQ(b->refCount.load(), 1);
            QV_SOCKET_BufferClose(b, -1);
        }
    }
    // Every row makes and closes one record for each kind: 4 times 14 rows is 56 frees.
    EXPECT_EQ(g_frees, 4 * static_cast<int>(sizeof rows / sizeof rows[0]));
}

// For Read and Write a negative timeout of any size picks the untimed call, and 0 already picks
// the timed one. Where the chosen call has no timeout, the rows expect -1 in the record of the
// call.
TEST_F(SocketBufferTest, TimeoutChoosesTheCallAndWordsPassUnchanged)
{
    struct Row {
        Kind kind;
        int64_t timeout;
        Op op;
        intptr_t wordA; // as the runtime receives them
        intptr_t wordB;
        int64_t passedTimeout;
    } rows[] = {
        {Kind::Read, -1, Op::Recv, 0x11, 0, -1},
        {Kind::Read, INT64_MIN, Op::Recv, 0x11, 0, -1},
        {Kind::Read, 0, Op::RecvTimeout, 0x11, 0, 0},
        {Kind::Read, 5000000, Op::RecvTimeout, 0x11, 0, 5000000},
        {Kind::Write, -7, Op::Send, 0x11, 0, -1},
        {Kind::Write, 0, Op::SendTimeout, 0x11, 0, 0},
        {Kind::Write, INT64_MAX, Op::SendTimeout, 0x11, 0, INT64_MAX},
        // The address forms hand extraB on first; RecvFrom is always timed, Sendto never.
        {Kind::RecvFrom, -1, Op::RecvfromTimeout, 0x22, 0x11, -1},
        {Kind::RecvFrom, 250, Op::RecvfromTimeout, 0x22, 0x11, 250},
        {Kind::Sendto, 250, Op::Sendto, 0x22, 0x11, -1},
        {Kind::Sendto, -1, Op::Sendto, 0x22, 0x11, -1},
    };
    for (const Row& row : rows) {
        Fake::Reset();
        SocketBuffer* b = NewBuffer();
        ASSERT_NE(b, nullptr);
        // A negative result must come through as it is, so that the caller can tell the runtime's
        // errors apart.
        Fake::Script(row.op, Fake::Step::Returning(-104));
        // The two words differ, so an exchange of their order shows: the address forms must
        // deliver 0x22 first and 0x11 second.
        EXPECT_EQ(RunKind(row.kind, b, 2, 3, row.timeout, 0x11, 0x22), -104);
        std::vector<Fake::Call> calls = Fake::Calls();
        SCOPED_TRACE(std::string(NameOf(row.kind)) + " timeout " + std::to_string(row.timeout));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, row.op);
        EXPECT_EQ(calls[0].wordA, row.wordA);
        EXPECT_EQ(calls[0].wordB, row.wordB);
        EXPECT_EQ(calls[0].timeout, row.passedTimeout);
        QV_SOCKET_BufferClose(b, -1);
    }
}

TEST_F(SocketBufferTest, BytesMoveBetweenTheBuffersAndTheCallersArrays)
{
    SocketBuffer* b = NewBuffer();
    ASSERT_NE(b, nullptr);
    // The fake puts "hello" into the buffer it is given, as a real receive would, and the copy
    // below then takes it from the start of the read buffer.
    Fake::Script(Op::Recv, Fake::Step::Returning(5).Filling("hello"));
    EXPECT_EQ(QV_SOCKET_BufferRead(b, 0, 16, -1, 0), 5);
    uint8_t out[8] = {};
    EXPECT_EQ(QV_SOCKET_BufferRCopy(b, out, sizeof out, 5), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "hello");

    const uint8_t in[] = {'p', 'i', 'n', 'g'};
    EXPECT_EQ(QV_SOCKET_BufferWCopy(b, in, sizeof in, 4), 4);
    EXPECT_EQ(QV_SOCKET_BufferWrite(b, 0, 4, -1, 0), 4);
    std::vector<Fake::Call> calls = Fake::Calls();
    // Only the receive and the send count as calls; the two copies work on the record's memory and
    // never reach the runtime.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].sent, "ping");
    QV_SOCKET_BufferClose(b, -1);
}

// A count or length of zero or less gives 0 before any size is compared. After that, a count
// larger than the caller's room or the record's buffer gives -1: 9 fits the 16-byte read buffer
// but not the 8-byte write buffer. The INT64_MAX row needs the length kept in 64 bits, since cut
// to 32 it would be -1 and give 0.
TEST_F(SocketBufferTest, CopyResults)
{
    // readSize 16, writeSize 8; the caller's array has `length` bytes of room (count -1: null).
    struct Row {
        int32_t count;
        int64_t length;
        int32_t rcopy;
        int32_t wcopy;
    } rows[] = {
        {0, 32, 0, 0}, {-3, 32, 0, 0}, {4, 0, 0, 0},     {4, -1, 0, 0},    {5, 4, -1, -1},
        {8, 8, 8, 8},  {9, 32, 9, -1}, {16, 16, 16, -1}, {17, 32, -1, -1}, {4, INT64_MAX, 4, 4},
    };
    // 32 bytes is more than the largest count copied, 16, so the INT64_MAX row never touches
    // memory past the array, whatever length it claims.
    std::vector<uint8_t> array(32, 0xAB);
    for (const Row& row : rows) {
        SocketBuffer* b = NewBuffer();
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE("count " + std::to_string(row.count) + " length " + std::to_string(row.length));
        EXPECT_EQ(QV_SOCKET_BufferRCopy(b, array.data(), row.length, row.count), row.rcopy);
        EXPECT_EQ(QV_SOCKET_BufferWCopy(b, array.data(), row.length, row.count), row.wcopy);
        EXPECT_EQ(b->refCount.load(), 1);
        QV_SOCKET_BufferClose(b, -1);
    }
    // A failed copy (no array) is -1.
    SocketBuffer* b = NewBuffer();
    EXPECT_EQ(QV_SOCKET_BufferRCopy(b, nullptr, 8, 4), -1);
    EXPECT_EQ(QV_SOCKET_BufferWCopy(b, nullptr, 8, 4), -1);
    EXPECT_EQ(QV_SOCKET_BufferClose(b, -1), 0);
    // One free for each row, and one for the record used with the null arrays.
    EXPECT_EQ(g_frees, static_cast<int>(sizeof rows / sizeof rows[0]) + 1);
}

TEST_F(SocketBufferTest, NullRecordIsRefused)
{
    uint8_t byte = 0;
    EXPECT_EQ(QV_SOCKET_BufferRead(nullptr, 0, 1, -1, 0), 0);
    EXPECT_EQ(QV_SOCKET_BufferRecvFrom(nullptr, 0, 1, -1, 0, 0), 0);
    EXPECT_EQ(QV_SOCKET_BufferWrite(nullptr, 0, 1, -1, 0), 0);
    EXPECT_EQ(QV_SOCKET_BufferSendto(nullptr, 0, 1, 0, 0, 0), 0);
    EXPECT_EQ(QV_SOCKET_BufferRCopy(nullptr, &byte, 1, 1), 0);
    EXPECT_EQ(QV_SOCKET_BufferWCopy(nullptr, &byte, 1, 1), 0);
    // The close answers -1 for a missing record, where the transfers and copies answer 0.
    EXPECT_EQ(QV_SOCKET_BufferClose(nullptr, -1), -1);
    EXPECT_TRUE(Fake::Calls().empty());
}

// ---- the close ----

TEST_F(SocketBufferTest, CloseWithAnotherHandleChangesNothing)
{
    SocketBuffer* b = NewBuffer();
    // The argument names the handle the caller expects to close. On a mismatch the record keeps
    // its handle and its count, so the write below still works and the matching close afterwards
    // does the real work.
    EXPECT_EQ(QV_SOCKET_BufferClose(b, kHandle + 1), -1);
    EXPECT_EQ(Fake::CountOf(Op::Close), 0u);
    EXPECT_EQ(b->handle.load(), kHandle);
    EXPECT_EQ(QV_SOCKET_BufferWrite(b, 0, 4, -1, 0), 4);
    Fake::Script(Op::Close, Fake::Step::Returning(9));
    EXPECT_EQ(QV_SOCKET_BufferClose(b, kHandle), 9);
    EXPECT_EQ(g_frees, 1);
}

// The script for the receive runs its function inside the runtime's call, so all of it happens
// while the receive holds its count. The record starts at 1 and the receive makes it 2; the close
// takes it back to 1, where the refused operations leave it. The receive's release then brings it
// to 0.
TEST_F(SocketBufferTest, SecondCloseAndLaterOperationsWhileAReceiveHoldsTheRecord)
{
    SocketBuffer* b = NewBuffer();
    // -99 is a result none of these calls is expected to give, so a value that was never assigned
    // fails the checks.
    int32_t secondClose = -99;
    int32_t laterWrite = -99;
    int32_t laterCopy = -99;
    int32_t countDuring = 0;
    int32_t countAfter = 0;
    Fake::Script(Op::Close, Fake::Step::Returning(5));
    Fake::Script(Op::Recv, Fake::Step::Returning(12).Running([&] {
        EXPECT_EQ(QV_SOCKET_BufferClose(b, -1), 5);
        countDuring = b->refCount.load();
        // The handle is already gone, so this close gives 0 and must not give up a second count;
        // doing so would free the record under the receive.
        secondClose = QV_SOCKET_BufferClose(b, -1);
        laterWrite = QV_SOCKET_BufferWrite(b, 0, 4, -1, 0);
        uint8_t out[4];
        laterCopy = QV_SOCKET_BufferRCopy(b, out, 4, 4);
        countAfter = b->refCount.load();
    }));
    // The receive's own release frees the record: it reports 0, not the runtime's 12.
    EXPECT_EQ(QV_SOCKET_BufferRead(b, 0, 16, -1, 0), 0);
    EXPECT_EQ(secondClose, 0);
    EXPECT_EQ(laterWrite, 0);
    EXPECT_EQ(laterCopy, 0);
    EXPECT_EQ(countDuring, 1);
    EXPECT_EQ(countAfter, 1);
    EXPECT_EQ(Fake::CountOf(Op::Close), 1u);
    EXPECT_EQ(Fake::CountOf(Op::Send), 0u);
    EXPECT_EQ(g_frees, 1);
}

// A copy that returns early must still give its count back. If it did not, the count would stay at
// 2, the close would bring it only to 1 and the record would never be freed.
TEST_F(SocketBufferTest, CopyOfNothingStillLetsTheCloseFree)
{
    SocketBuffer* b = NewBuffer();
    uint8_t out[4];
    EXPECT_EQ(QV_SOCKET_BufferRCopy(b, out, 4, 0), 0);
    EXPECT_EQ(b->refCount.load(), 1);
    QV_SOCKET_BufferClose(b, -1);
    EXPECT_EQ(g_frees, 1);
}

// ---- an operation whose own release frees the record ----

SocketBuffer* g_closeTarget = nullptr;
SocketBufferPoint g_closePoint = SocketBufferPoint::Counted;

// Acts as the seam's hook for one record at one point. The target is cleared before the close, so
// the hook fires once and cannot close again if a point is reached from inside that close. A test
// has to set g_closeTarget anew for every record.
void CloseAtPoint(SocketBuffer* buffer, SocketBufferPoint point)
{
    if (buffer == g_closeTarget && point == g_closePoint) {
        g_closeTarget = nullptr;
        QV_SOCKET_BufferClose(buffer, -1);
    }
}

// What an operation reports after freeing the record depends on whether its work still counts.
// Received bytes went with the read buffer, so the receives give 0; bytes sent have already left,
// so the sends keep the runtime's 6.
TEST_F(SocketBufferTest, OwnReleaseFreesTheRecord)
{
    // The close comes inside the runtime's call (transfers) or after the copy (copies).
    struct Row {
        const char* what;
        int32_t (*run)(SocketBuffer*);
        Op op;
        int32_t expected;
    } rows[] = {
        {"Read", [](SocketBuffer* b) { return QV_SOCKET_BufferRead(b, 0, 16, -1, 0); }, Op::Recv, 0},
        {"Read timed", [](SocketBuffer* b) { return QV_SOCKET_BufferRead(b, 0, 16, 9, 0); }, Op::RecvTimeout, 0},
        {"RecvFrom", [](SocketBuffer* b) { return QV_SOCKET_BufferRecvFrom(b, 0, 16, 9, 0, 0); }, Op::RecvfromTimeout,
         0},
        {"Write", [](SocketBuffer* b) { return QV_SOCKET_BufferWrite(b, 0, 8, -1, 0); }, Op::Send, 6},
        {"Write timed", [](SocketBuffer* b) { return QV_SOCKET_BufferWrite(b, 0, 8, 9, 0); }, Op::SendTimeout, 6},
        {"Sendto", [](SocketBuffer* b) { return QV_SOCKET_BufferSendto(b, 0, 8, 0, 0, 0); }, Op::Sendto, 6},
    };
    for (const Row& row : rows) {
        Fake::Reset();
        g_frees = 0;
        SocketBuffer* b = NewBuffer();
        // The close runs while the operation is inside the fake's call, which leaves the
        // operation's own count as the last one.
        Fake::Script(row.op, Fake::Step::Returning(6).Running([b] { QV_SOCKET_BufferClose(b, -1); }));
        EXPECT_EQ(row.run(b), row.expected) << row.what;
        EXPECT_EQ(g_frees, 1) << row.what;
    }

    // Copies make no runtime call that a script could hook, so their close has to come through the
    // seam instead. It is set only now, so the transfer rows above run without it.
    socketBufferSeams.at = CloseAtPoint;
    g_closePoint = SocketBufferPoint::BeforeRelease;
    // RCopy keeps its result, 4 or -1, since the caller's array outlives the record. WCopy gives 0
    // in both cases, as the buffer it wrote to no longer exists.
    struct CopyRow {
        const char* what;
        int32_t (*run)(SocketBuffer*);
        int32_t expected;
    } copies[] = {
        {"RCopy",
         [](SocketBuffer* b) {
             uint8_t out[4];
             return QV_SOCKET_BufferRCopy(b, out, 4, 4);
         },
         4},
        {"RCopy too large",
         [](SocketBuffer* b) {
             uint8_t out[4];
             return QV_SOCKET_BufferRCopy(b, out, 4, 5);
         },
         -1},
        {"WCopy",
         [](SocketBuffer* b) {
             const uint8_t in[4] = {};
             return QV_SOCKET_BufferWCopy(b, in, 4, 4);
         },
         0},
        {"WCopy too large",
         [](SocketBuffer* b) {
             const uint8_t in[4] = {};
             return QV_SOCKET_BufferWCopy(b, in, 4, 5);
         },
         0},
    };
    for (const CopyRow& row : copies) {
        g_frees = 0;
        SocketBuffer* b = NewBuffer();
        // Set again for each record because CloseAtPoint clears it.
        g_closeTarget = b;
        EXPECT_EQ(row.run(b), row.expected) << row.what;
        EXPECT_EQ(g_frees, 1) << row.what;
    }
}

// ---- a close between an operation's count and its handle read ----

TEST_F(SocketBufferTest, RefusedOperationFreesWhenItHeldTheLastCount)
{
    socketBufferSeams.at = CloseAtPoint;
    // At this point the operation has taken its count but not yet read the handle. The count goes
    // from 1 to 2, the close makes it 1, and the operation, finding the handle closed, releases
    // the last count and must free the record itself.
    g_closePoint = SocketBufferPoint::Counted;
    int32_t (*const operations[])(SocketBuffer*) = {
        [](SocketBuffer* b) { return QV_SOCKET_BufferRead(b, 0, 16, -1, 0); },
        [](SocketBuffer* b) { return QV_SOCKET_BufferRecvFrom(b, 0, 16, 9, 0, 0); },
        [](SocketBuffer* b) { return QV_SOCKET_BufferWrite(b, 0, 8, -1, 0); },
        [](SocketBuffer* b) { return QV_SOCKET_BufferSendto(b, 0, 8, 0, 0, 0); },
        [](SocketBuffer* b) {
            uint8_t out[4];
            return QV_SOCKET_BufferRCopy(b, out, 4, 4);
        },
        [](SocketBuffer* b) {
            const uint8_t in[4] = {};
            return QV_SOCKET_BufferWCopy(b, in, 4, 4);
        },
    };
    int index = 0;
    for (auto run : operations) {
        Fake::Reset();
        g_frees = 0;
        SocketBuffer* b = NewBuffer();
        g_closeTarget = b;
        EXPECT_EQ(run(b), 0) << "operation " << index;
        EXPECT_EQ(g_frees, 1) << "operation " << index;
        EXPECT_EQ(Fake::CountOf(Op::Close), 1u);
        // The single call is the close, so the operation stopped before its own runtime call.
        EXPECT_EQ(Fake::Calls().size(), 1u) << "operation " << index << " reached the runtime";
        ++index;
    }
}

// ---- threads ----

std::atomic<SocketBuffer*> g_counted{nullptr};

// Runs on the thread that performs the operation and publishes the record's address, which tells
// the main thread that the receive has taken its count.
void NoteCounted(SocketBuffer* buffer, SocketBufferPoint point)
{
    if (point == SocketBufferPoint::Counted) {
        g_counted = buffer;
    }
}

TEST_F(SocketBufferTest, ReceiveBlockedWhileAnotherThreadCloses)
{
    // One reader thread serves every round. Even rounds close once the receive is blocked in the
    // runtime; odd ones as soon as it has counted itself, racing its handle read and its call.
    socketBufferSeams.at = NoteCounted;
    // Both start at -1, below the first round, so that neither thread takes round 0 as begun or
    // finished too early.
    std::atomic<int> go{-1};
    std::atomic<int> done{-1};
    std::atomic<SocketBuffer*> shared{nullptr};
    int32_t received = -1;
    constexpr int kRounds = 10000;
    std::thread reader([&] {
        for (int round = 0; round < kRounds; ++round) {
            QvTest::SpinUntil("the next round", [&] { return go.load() == round; });
            // received is a plain int. The store to done after it and the main thread's load of
            // done before reading it put the two accesses in order.
            received = QV_SOCKET_BufferRead(shared.load(), 0, 64, -1, 0);
            done = round;
        }
    });
    int mismatches = 0;
    for (int round = 0; round < kRounds; ++round) {
        Fake::Reset();
        g_frees = 0;
        // The allocator may give a new record the address of an old one. A value left from the
        // last round could then end the wait of an odd round before the receive has counted
        // itself.
        g_counted = nullptr;
        SocketBuffer* b = QV_SOCKET_BufferInit(1000 + round, 64, 64);
        ASSERT_NE(b, nullptr);
        // Woken by the close, the layer reports the end of the stream. Which release comes last
        // is the race: either way one of them frees the record, once.
        Fake::Script(Op::Recv, Fake::Step::Returning(0).Blocking());
        Fake::Script(Op::Close, Fake::Step::Returning(3));
        // Stored before go, so a reader that sees the new round also loads this round's record.
        shared = b;
        go = round;
        if (round % 2 == 0) {
            QvTest::SpinUntil("the receive to block in the runtime", [] { return Fake::Blocked() == 1; });
        } else {
            QvTest::SpinUntil("the receive to count itself", [b] { return g_counted.load() == b; });
        }
        int32_t closed = QV_SOCKET_BufferClose(b, -1);
        // The round must be over before its results are read and before the next Fake::Reset,
        // which would otherwise change the script under a running receive.
        QvTest::SpinUntil("the receive to return", [&] { return done.load() == round; });
        // Rounds are tallied rather than checked one by one, so a broken race gives one number
        // instead of thousands of messages.
        if (closed != 3 || received != 0 || g_frees != 1) {
            ++mismatches;
        }
    }
    reader.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(SocketBufferTest, OperationsOfManyThreadsAroundOneClose)
{
    // A receive held inside the runtime keeps the record alive while four threads operate on it
    // and the main thread closes it; no operation starts once the receive has let go.
    for (int round = 0; round < 200; ++round) {
        Fake::Reset();
        g_frees = 0;
        SocketBuffer* b = QV_SOCKET_BufferInit(7, 64, 64);
        ASSERT_NE(b, nullptr);
        std::atomic<bool> letGo{false};
        // Keeps the holder thread inside the runtime's call until letGo is set, and with it one
        // count on the record.
        Fake::Script(Op::Recv, Fake::Step::Returning(1).Running([&] {
            while (!letGo.load()) {
                std::this_thread::yield();
            }
        }));
        int32_t received = -1;
        std::thread holder([&] { received = QV_SOCKET_BufferRead(b, 0, 64, -1, 0); });
        // The receive must hold its count before the close below. Without this wait the close
        // could drop the last count and free the record while the four threads still use it.
        QvTest::SpinUntil("the receive to hold the record", [] { return Fake::CountOf(Op::Recv) == 1; });
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                // Spins without yielding so that the threads start as close together as possible
                // and overlap the close.
                while (!go.load()) {
                }
                uint8_t bytes[8] = {};
                for (int i = 0; i < 50; ++i) {
                    // Sends read the write buffer, copies read the read buffer: the threads
                    // share the record, not bytes that one writes while another reads.
                    int32_t r = t % 2 == 0 ? QV_SOCKET_BufferWrite(b, 0, 8, -1, 0)
                                           : QV_SOCKET_BufferRCopy(b, bytes, 8, 8);
                    // Both answers are right, depending on which side of the close the operation
                    // fell: 8 bytes before it, 0 once the handle is gone.
                    EXPECT_TRUE(r == 0 || r == 8) << r;
                }
            });
        }
        go = true;
        QV_SOCKET_BufferClose(b, -1);
        for (auto& thread : threads) {
            thread.join();
        }
        // The close has given up the first count and each operation its own, so just the receive's
        // is left. That count is also what makes reading the record here valid after the close.
        EXPECT_EQ(b->refCount.load(), 1);
        EXPECT_EQ(g_frees, 0);
        // From here the record may be freed at any moment, so b is not touched again.
        letGo = true;
        holder.join();
        // Not the scripted 1: the receive's own release was the last one and freed the record.
        EXPECT_EQ(received, 0);
        EXPECT_EQ(g_frees, 1) << "round " << round;
    }
}

} // namespace
