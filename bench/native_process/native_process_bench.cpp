// Child-process starts and console line input, each next to the C library's way of doing it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "std/native/console.h"
#include "std/native/process_ffi_unix.h"

namespace {

// Each benchmark pair runs the same work through the Quorvel runtime and through the C library.
// The process half starts a trivial program and waits for it in every iteration, with the parent's
// held memory and the kind of standard streams as variables. The input half replaces descriptor 0
// with a pipe, drains it through a reader passed in as a callable, and puts the real standard
// input back afterwards. Both halves use process-wide descriptors, so these benchmarks must not
// run on several threads at once.
char g_program[] = "/bin/true";
char* g_argv[] = {g_program, nullptr};

int NullDescriptor()
{
    // Opened on the first call and kept for the life of the process. Close-on-exec keeps this
    // descriptor out of the child; the copies dup2 makes on 0, 1 and 2 lack the flag and survive.
    static const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd;
}

// Memory of the parent while it starts children: range(0) MiB, every page written. A start by
// fork would copy the page tables of what the parent holds; a child that shares the parent's
// memory until it executes (both starts here) does not.
std::vector<char> HoldResident(const benchmark::State& state)
{
    std::vector<char> held(static_cast<size_t>(state.range(0)) << 20, 1);
    benchmark::DoNotOptimize(held.data());
    return held;
}

// Starts /bin/true with standard streams on /dev/null, or on new pipes, and waits for it.
void StartAndWait(benchmark::State& state, bool pipes)
{
    std::vector<char> resident = HoldResident(state);
    // With pipes, -1 goes in for each stream, and the parent's ends come back in the result.
    int streams = pipes ? -1 : NullDescriptor();
    ProcessStartInfo info{g_program, g_argv, 1, nullptr, nullptr, 0, streams, streams, streams};
    for (auto _ : state) {
        ProcessRtnData* started = QV_OS_StartProcess(&info);
        if (started == nullptr || started->errorCode != 0) {
            state.SkipWithError("start failed");
            break;
        }
        // Closes the pipe ends handed to the parent; left open, they would add up over the
        // iterations until the process ran out of descriptors. Negative entries hold no
        // descriptor.
        for (int fd : {started->stdinFd, started->stdoutFd, started->stderrFd}) {
            if (fd >= 0) {
                QV_OS_CloseFile(fd);
            }
        }
        // The wait comes before the release because the pid is read from the result record. It
        // also reaps the child within the timed iteration.
        benchmark::DoNotOptimize(QV_OS_WaitSubProcessExit(started->pid));
        QV_OS_FreeProcessRtnData(started);
    }
}

void SpawnAndWait(benchmark::State& state, bool pipes)
{
    std::vector<char> resident = HoldResident(state);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int ends[3][2];
        for (int i = 0; i < 3; ++i) {
            int childEnd = NullDescriptor();
            if (pipes) {
                if (pipe2(ends[i], O_CLOEXEC) != 0) {
                    state.SkipWithError("pipe failed");
                    return;
                }
                // The child reads from stream 0 and writes to 1 and 2, so it gets the read end of
                // the first pipe and the write ends of the others.
                childEnd = i == 0 ? ends[i][0] : ends[i][1];
            }
            posix_spawn_file_actions_adddup2(&actions, childEnd, i);
        }
        pid_t pid = -1;
        int failed = posix_spawn(&pid, g_program, &actions, nullptr, g_argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes both ends of each pipe, whether or not the spawn succeeded: the child
        // has its own copies by then.
        if (pipes) {
            for (auto& pair : ends) {
                close(pair[0]);
                close(pair[1]);
            }
        }
        if (failed != 0) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        benchmark::DoNotOptimize(status);
    }
}

void BM_StartAndWait_Quorvel(benchmark::State& state)
{
    StartAndWait(state, false);
}
void BM_StartAndWait_PosixSpawn(benchmark::State& state)
{
    SpawnAndWait(state, false);
}
void BM_StartAndWaitWithPipes_Quorvel(benchmark::State& state)
{
    StartAndWait(state, true);
}
void BM_StartAndWaitWithPipes_PosixSpawn(benchmark::State& state)
{
    SpawnAndWait(state, true);
}

// Wall time is used because much of the work happens in the child, which the parent's CPU time
// would leave out. The argument is the MiB that HoldResident reads through range(0), so even the
// pipe variants must pass one.
BENCHMARK(BM_StartAndWait_Quorvel)->Arg(0)->Arg(256)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartAndWait_PosixSpawn)->Arg(0)->Arg(256)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartAndWaitWithPipes_Quorvel)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartAndWaitWithPipes_PosixSpawn)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 100 MB of 80-byte lines (79 bytes and a line feed), written into a pipe that is standard
// input by a thread while the benchmark reads it.
constexpr size_t kLineBytes = 80;
constexpr size_t kLinesPerChunk = 1000;
constexpr size_t kChunks = 1250;
// 80 * 1000 * 1250 = 100,000,000 bytes, the exact count a reader has to return.
constexpr size_t kInputBytes = kLineBytes * kLinesPerChunk * kChunks;

template <typename ReadAll>
void ReadLines(benchmark::State& state, ReadAll readAll)
{
    std::string chunk;
    for (size_t i = 0; i < kLinesPerChunk; ++i) {
        // 79 equal letters and a line feed; the letter moves on with each line and starts again at
        // 'a' after 26.
        chunk += std::string(kLineBytes - 1, static_cast<char>('a' + i % 26)) + "\n";
    }
    int savedStdin = dup(0);
    for (auto _ : state) {
        int ends[2];
        if (pipe(ends) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        // A separate thread is needed because a pipe holds far less than the whole input: a write
        // from this thread would block with nobody reading.
        std::thread writer([&] {
            for (size_t i = 0; i < kChunks; ++i) {
                // write may accept only part of the chunk, so the loop goes on from the bytes
                // already taken.
                for (size_t done = 0; done < chunk.size();) {
                    ssize_t written = write(ends[1], chunk.data() + done, chunk.size() - done);
                    if (written <= 0) {
                        break;
                    }
                    done += static_cast<size_t>(written);
                }
            }
            // Closing the only write end is what gives the reader its end of file; without it
            // readAll would wait forever.
            close(ends[1]);
        });
        dup2(ends[0], 0);
        close(ends[0]);
        // The previous iteration left the end-of-file mark on stdin, which could make the next
        // read stop at once although a new pipe is in place.
        clearerr(stdin);
        size_t bytes = readAll();
        writer.join();
        if (bytes != kInputBytes) {
            state.SkipWithError("lost bytes");
            break;
        }
    }
    dup2(savedStdin, 0);
    close(savedStdin);
    clearerr(stdin);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInputBytes));
}

void BM_ReadLines_Readline(benchmark::State& state)
{
    ReadLines(state, [] {
        size_t bytes = 0;
        // Null ends the input. Each line comes as two allocations, the buffer and its record, both
        // freed here and so part of the timing. The lengths must include the line feed for the sum
        // to match the expected total.
        while (StructureString* line = QV_CONSOLE_Readline()) {
            bytes += line->length;
            free(line->buffer);
            free(line);
        }
        return bytes;
    });
}

void BM_ReadLines_Getline(benchmark::State& state)
{
    ReadLines(state, [] {
        size_t bytes = 0;
        char* line = nullptr;
        size_t capacity = 0;
        // getline reuses and grows one buffer across lines, so a single free after the loop is
        // enough; it returns -1 at end of file.
        for (ssize_t got; (got = getline(&line, &capacity, stdin)) > 0;) {
            bytes += static_cast<size_t>(got);
        }
        free(line);
        return bytes;
    });
}

BENCHMARK(BM_ReadLines_Readline)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLines_Getline)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
