// QV_CONSOLE_Write and QV_CONSOLE_Flush: every byte arrives on pipes that are slow, non-blocking
// or interrupted by signals.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "std/native/console.h"
#include "tests/std/native/child_run.h"
#include "tests/support/spin_until.h"

namespace {

// Sends known bytes through a real pipe and compares what comes out with what went in. The table
// cases fit in the pipe, so they write first and read afterwards; the larger outputs exceed what a
// pipe holds and need SlowReader draining it on another thread while the write runs. Either way
// the write end must be closed before the reader can see the end of the data, so CloseWrite comes
// before ReadToEnd or Finish. The flush test uses no pipe and looks at return values, with the
// failing case in a child so that this process keeps its own standard output.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int ends[2];
        if (pipe(ends) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe()
    {
        CloseWrite();
        close(read);
    }
    void CloseWrite()
    {
        if (write >= 0) {
            close(write);
            // Marks the end as closed, so the destructor's second call does nothing. Otherwise it
            // would close a descriptor number that may belong to another file by then.
            write = -1;
        }
    }
};

std::string Pattern(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        // i * 7 alone repeats every 256 bytes; the i / 251 term breaks that. If 4096 bytes went
        // missing, the bytes after the gap would be off by 16 or 17, so a lost or doubled block
        // cannot pass for the right text.
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

// Reads the pipe to its end in small pieces with pauses, on its own thread.
class SlowReader {
public:
    explicit SlowReader(int fd)
        : thread_([this, fd] {
              char piece[4096];
              ssize_t got;
              while ((got = ::read(fd, piece, sizeof piece)) > 0) {
                  text_.append(piece, static_cast<size_t>(got));
                  // The pause lets a fast writer fill the pipe, which forces it to block, or to
                  // meet EAGAIN on a non-blocking end.
                  std::this_thread::sleep_for(std::chrono::microseconds(100));
              }
          })
    {
    }
    std::string Finish()
    {
        // The join makes text_ complete and visible to this thread. It waits forever while a write
        // end of the pipe is still open.
        thread_.join();
        return text_;
    }

private:
    // Declared before thread_, so the string exists before the thread starts appending to it.
    std::string text_;
    std::thread thread_;
};

void Write(int fd, const std::string& bytes, bool newline)
{
    QV_CONSOLE_Write(fd, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()), newline);
}

TEST(ConsoleWrite, BytesAndTheLineFeed)
{
    struct Case {
        const char* name;
        const char* bytes;
        int64_t len;
        bool newline;
        std::string expected;
    } cases[] = {
        {"bytes", "abc", 3, false, "abc"},
        {"bytes and line feed", "abc", 3, true, "abc\n"},
        {"line feed only", "abc", 0, true, "\n"},
        {"nothing", "abc", 0, false, ""},
        {"negative length writes nothing", "abc", -1, true, "\n"},
        {"null bytes write nothing", nullptr, 3, false, ""},
    };
    for (const Case& c : cases) {
        Pipe pipe;
        QV_CONSOLE_Write(pipe.write, reinterpret_cast<const uint8_t*>(c.bytes), c.len, c.newline);
        pipe.CloseWrite();
        std::string got;
        ASSERT_TRUE(NativeTest::ReadToEnd(pipe.read, &got));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ConsoleWrite, SlowReaderGetsEveryByte)
{
    // 1048576 bytes, many times the 65536 a Linux pipe holds by default, so the output cannot go
    // out in a single write to an empty pipe.
    const std::string bytes = Pattern(1 << 20);
    for (bool nonBlocking : {false, true}) {
        Pipe pipe;
        if (nonBlocking) {
            // The two ends have separate status flags, so the reader's end keeps blocking. F_GETFL
            // first keeps the flags already set.
            ASSERT_EQ(fcntl(pipe.write, F_SETFL, fcntl(pipe.write, F_GETFL) | O_NONBLOCK), 0);
        }
        SlowReader reader(pipe.read);
        Write(pipe.write, bytes, true);
        pipe.CloseWrite();
        std::string got = reader.Finish();
        EXPECT_EQ(got.size(), bytes.size() + 1) << (nonBlocking ? "non-blocking" : "blocking");
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both megabyte strings.
        EXPECT_TRUE(got == bytes + "\n") << (nonBlocking ? "non-blocking" : "blocking");
    }
}

std::atomic<int> g_interruptions{0};

void CountInterruption(int)
{
    g_interruptions.fetch_add(1, std::memory_order_relaxed);
}

TEST(ConsoleWrite, SignalsDoNotCutTheOutput)
{
    // Without SA_RESTART a signal ends a blocked pipe write early: short counts and EINTR.
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = CountInterruption;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    g_interruptions = 0;

    const std::string bytes = Pattern(4 << 20);
    Pipe pipe;
    SlowReader reader(pipe.read);
    std::atomic<bool> done{false};
    pthread_t writerThread{};
    std::atomic<bool> started{false};
    std::thread writer([&] {
        writerThread = pthread_self();
        started = true;
        Write(pipe.write, bytes, false);
        done = true;
    });
    // pthread_kill needs a valid id, and writerThread is set before started.
    QvTest::SpinUntil("the writer thread", [&] { return started.load(); });
    while (!done) {
        // Aimed at the writer alone, so the reader's read is not interrupted. The id stays valid
        // after the writer returns, because the thread is joined only after this loop.
        pthread_kill(writerThread, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    writer.join();
    pipe.CloseWrite();
    std::string got = reader.Finish();
    // Restored only after the writer is joined, when no more signals are sent: the default action
    // of SIGUSR1 ends the process.
    sigaction(SIGUSR1, &previous, nullptr);

    // Without at least one handled signal the comparisons below would say nothing about
    // interruption.
    EXPECT_GT(g_interruptions.load(), 0);
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes);
}

TEST(ConsoleFlush, StandardStreams)
{
    EXPECT_EQ(QV_CONSOLE_Flush(1), 0);
    EXPECT_EQ(QV_CONSOLE_Flush(2), 0);
    // A failing flush reports EOF: standard output on a device that is always full.
    std::string reported = NativeTest::RunInChild([] {
        int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, 1) < 0) {
            return std::string("no /dev/full");
        }
        // The text waits in the stdio buffer, so the device's error shows up at the flush.
        fputs("lost", stdout);
        int result = QV_CONSOLE_Flush(1);
        return std::string(result == EOF ? "EOF" : "not EOF");
    });
    EXPECT_EQ(reported, "EOF");
}

} // namespace
