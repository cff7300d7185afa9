// Terminal size on a pseudo-terminal and on a file, the ANSI switches, StructureString's layout.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "std/native/console.h"
#include "tests/std/native/child_run.h"

namespace {

// Runs the size queries in a child whose standard output is fd.
std::string SizeWithOutputOn(int fd)
{
    // Redirecting descriptor 1 in a child leaves the test's own output alone. A failed dup2 comes
    // back as text that matches no expected size.
    return NativeTest::RunInChild([fd] {
        if (dup2(fd, 1) < 0) {
            return std::string("dup2 failed");
        }
        return std::to_string(GetTerminalWidth()) + "x" + std::to_string(GetTerminalHeight());
    });
}

TEST(TerminalSize, PseudoTerminal)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side can be opened only after grantpt and unlockpt have succeeded.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    winsize size{};
    // Rows and columns differ, so swapping them would give 37x141 and fail.
    size.ws_row = 37;
    size.ws_col = 141;
    // Both ends of a pseudo-terminal share one window size, so setting it on the master is seen
    // through the slave.
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(SizeWithOutputOn(slave), "141x37");
    close(slave);
    close(master);
}

TEST(TerminalSize, NoTerminal)
{
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(SizeWithOutputOn(fileno(file)), "0x0");
    fclose(file);
}

TEST(TerminalAnsi, NothingToSwitch)
{
    EXPECT_TRUE(EnableANSITerminal());
    DisableANSITerminal();
}

TEST(StructureStringLayout, TwoWords)
{
    // A pointer and a word of the same size: 16 bytes with 8-byte pointers, 8 with 4-byte ones.
    EXPECT_EQ(sizeof(StructureString), sizeof(void*) == 8 ? 16u : 8u);
    EXPECT_EQ(offsetof(StructureString, buffer), 0u);
    EXPECT_EQ(offsetof(StructureString, length), sizeof(void*));
}

} // namespace
