// QV_CONSOLE_Readline and its line reader: standard input is a pipe or a pseudo-terminal in a
// forked child, which reports what each call returned.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/console.h"
#include "std/native/console_line.h"
#include "tests/std/native/child_run.h"

namespace {

using Quorvel::Native::kLineCapacityLimit;
using Quorvel::Native::LineRead;
using Quorvel::Native::ReadLine;
using Lines = std::vector<std::optional<std::string>>;

std::string Describe(const std::optional<std::string>& line)
{
    return line ? "[" + std::to_string(line->size()) + ":" + *line + "]" : "[null]";
}

std::string Describe(const Lines& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += Describe(line);
    }
    return text;
}

// Takes the line apart and frees it the way package code does: buffer, then record.
std::optional<std::string> Take(StructureString* line)
{
    if (line == nullptr) {
        return std::nullopt;
    }
    std::string bytes(reinterpret_cast<const char*>(line->buffer), line->length);
    free(line->buffer);
    free(line);
    return bytes;
}

// Bytes that differ from their neighbours, so that a lost or repeated one shows.
std::string Pattern(size_t count)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>('a' + i % 26));
    }
    return bytes;
}

struct PublicCase {
    const char* name;
    std::string input;
    Lines lines; // what each call returns, in order
};

TEST(ConsoleReadline, LinesOfAPipe)
{
    const std::string long600 = Pattern(600) + "\n";
    const std::string exact512 = Pattern(511) + "\n";
    const std::string long5000 = Pattern(5000) + "\n";
    const PublicCase cases[] = {
        {"three letters and a line feed", "abc\n", {"abc\n", std::nullopt}},
        {"three letters, then end of input", "abc", {"abc", std::nullopt}},
        {"end of input", "", {std::nullopt}},
        {"two lines", "x\ny\n", {"x\n", "y\n", std::nullopt}},
        {"carriage return kept", "ab\r\n", {"ab\r\n", std::nullopt}},
        {"zero byte inside", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        {"600 bytes", long600, {long600}},
        {"512 bytes with the line feed", exact512 + "z", {exact512, "z"}},
        {"several doublings", long5000, {long5000, std::nullopt}},
    };
    for (const PublicCase& c : cases) {
        std::string reported = NativeTest::RunWithStdin(c.input, [&] {
            Lines got;
            for (size_t i = 0; i < c.lines.size(); ++i) {
                got.push_back(Take(QV_CONSOLE_Readline()));
            }
            return Describe(got);
        });
        EXPECT_EQ(reported, Describe(c.lines)) << c.name;
    }
}

struct CapacityCase {
    const char* name;
    std::string input;
    size_t limit;
    std::vector<std::string> lines; // the lines, then null
    std::vector<size_t> capacities; // buffer size of each line
};

// One call: its bytes, its capacity and whether the buffer is zero beyond the bytes.
std::string DescribeRead(const LineRead& read)
{
    if (read.line == nullptr) {
        return "[null]";
    }
    const uint8_t* buffer = read.line->buffer;
    bool zeroTail = true;
    for (size_t i = read.line->length; i < read.capacity; ++i) {
        zeroTail = zeroTail && buffer[i] == 0;
    }
    std::string text = "[cap " + std::to_string(read.capacity) + (zeroTail ? "" : " dirty") + " " +
        std::to_string(read.line->length) + ":" +
        std::string(reinterpret_cast<const char*>(buffer), read.line->length) + "]";
    free(read.line->buffer);
    free(read.line);
    return text;
}

TEST(ConsoleReadline, BufferGrowthAndTheSizeLimit)
{
    const std::string cut = Pattern(1500) + "\n";
    const std::string full = std::string(512, 'q');
    const CapacityCase cases[] = {
        {"short line", "abc\n", kLineCapacityLimit, {"abc\n"}, {512}},
        {"600 bytes grow once", Pattern(600) + "\n", kLineCapacityLimit, {Pattern(600) + "\n"}, {1024}},
        {"512 bytes fill the first buffer exactly",
         Pattern(511) + "\n",
         kLineCapacityLimit,
         {Pattern(511) + "\n"},
         {512}},
        // At the limit the byte just read stays in the stream: the next call starts with it.
        {"limit 1024", cut, 1024, {cut.substr(0, 1024), cut.substr(1024)}, {1024, 512}},
        {"limit 512", full + "b\n", 512, {full, "b\n"}, {512, 512}},
    };
    for (const CapacityCase& c : cases) {
        std::string expected;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            expected += "[cap " + std::to_string(c.capacities[i]) + " " + std::to_string(c.lines[i].size()) + ":" +
                c.lines[i] + "]";
        }
        expected += "[null]";
        std::string reported = NativeTest::RunWithStdin(c.input, [&] {
            std::string text;
            for (size_t i = 0; i <= c.lines.size(); ++i) {
                text += DescribeRead(ReadLine(stdin, c.limit, malloc));
            }
            return text;
        });
        EXPECT_EQ(reported, expected) << c.name;
    }
}

TEST(ConsoleReadline, TwoReadersGetWholeLines)
{
    // Lines longer than the stream's buffer, so that reads refill it in the middle of a line.
    std::string input;
    std::vector<std::string> expected;
    for (int i = 0; i < 600; ++i) {
        expected.push_back(std::to_string(i) + ":" + Pattern(static_cast<size_t>(100 + i * 7 % 6000)) + "\n");
        input += expected.back();
    }
    std::sort(expected.begin(), expected.end());
    std::string reported = NativeTest::RunWithStdin(input, [&] {
        std::vector<std::string> lines[2];
        std::thread readers[2];
        for (int r = 0; r < 2; ++r) {
            readers[r] = std::thread([&lines, r] {
                while (auto line = Take(QV_CONSOLE_Readline())) {
                    lines[r].push_back(*line);
                }
            });
        }
        readers[0].join();
        readers[1].join();
        // Each line read must be one of the input's; together they are all of them.
        std::vector<std::string> all(lines[0]);
        all.insert(all.end(), lines[1].begin(), lines[1].end());
        std::sort(all.begin(), all.end());
        return std::string(all == expected ? "whole lines" : "split lines");
    });
    EXPECT_EQ(reported, "whole lines");
}

// Allocation failures: the n-th allocation of one read fails.
int g_allocations = 0;
int g_failingAllocation = 0;

void* FailingAllocate(size_t bytes)
{
    return ++g_allocations == g_failingAllocation ? nullptr : malloc(bytes);
}

TEST(ConsoleReadline, FailedAllocationFreesEverything)
{
    // Allocations: the record, the first buffer, the grown buffer. Leaks show under ASan.
    std::string input = Pattern(1000) + "\n";
    for (int failing = 1; failing <= 3; ++failing) {
        FILE* in = fmemopen(input.data(), input.size(), "r");
        ASSERT_NE(in, nullptr);
        g_allocations = 0;
        g_failingAllocation = failing;
        LineRead read = ReadLine(in, kLineCapacityLimit, FailingAllocate);
        EXPECT_EQ(read.line, nullptr) << "allocation " << failing;
        EXPECT_EQ(g_allocations, failing) << "no allocation after the failing one";
        fclose(in);
    }
}

// A pseudo-terminal whose slave side is a child's standard input.
struct Terminal {
    int master = -1;
    int slave = -1;
    Terminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        }
    }
    ~Terminal()
    {
        close(slave);
        close(master);
    }
};

TEST(ConsoleReadline, TerminalReadsAgainAfterClearingEndOfFile)
{
    Terminal terminal;
    ASSERT_GE(terminal.slave, 0);
    int reports[2];
    int goes[2];
    ASSERT_EQ(pipe(reports), 0);
    ASSERT_EQ(pipe(goes), 0);
    // End of file (VEOF at the start of a line); once the child has seen it, two more lines.
    std::thread typist([&] {
        char report;
        pollfd ready{reports[0], POLLIN, 0};
        if (NativeTest::WriteAll(terminal.master, "\x04") && poll(&ready, 1, 60000) == 1 &&
            read(reports[0], &report, 1) == 1) {
            NativeTest::WriteAll(terminal.master, "x\ny\n");
        }
        NativeTest::WriteAll(goes[1], "g");
    });
    std::string reported = NativeTest::RunInChild(
        [&] {
            std::string text = Describe(Take(QV_CONSOLE_Readline()));
            char go;
            if (!NativeTest::WriteAll(reports[1], "r") || read(goes[0], &go, 1) != 1) {
                return std::string("no go");
            }
            // The stream's end-of-file indicator holds until it is cleared.
            text += Describe(Take(QV_CONSOLE_Readline()));
            QV_CONSOLE_ClearstdInerr();
            text += Describe(Take(QV_CONSOLE_Readline()));
            return text + Describe(Take(QV_CONSOLE_Readline()));
        },
        terminal.slave);
    typist.join();
    for (int fd : {reports[0], reports[1], goes[0], goes[1]}) {
        close(fd);
    }
    EXPECT_EQ(reported, "[null][null][2:x\n][2:y\n]");
}

} // namespace
