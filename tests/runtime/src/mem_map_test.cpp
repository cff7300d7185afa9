// MemMap through wrapped mmap, mprotect, munmap and prctl (this binary links with --wrap for
// each): the mapping's size and protection, its name, and the failure paths. In death tests the
// wrappers print each call to standard error, so the expected output shows the order of the
// calls before the failure lines.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/src/mem_map.h"

namespace {

// Records or prints the memory calls that MemMap makes and checks the mapping that results. The
// __wrap_ functions note their arguments and pass the call on through __real_, except that
// mprotect and munmap fail on request through the g_fail flags. The records are globals that grow
// across tests, so a test clears the ones it compares before the calls it is about. The death
// tests rely on the printed lines instead, because their calls happen in a child process whose
// records the parent cannot see.
struct PrctlCall {
    unsigned long arg2;
    void* start;
    size_t size;
    std::string name;
};
std::vector<PrctlCall> g_prctlCalls;
std::vector<size_t> g_mprotectSizes;
struct Range {
    void* start;
    size_t size;
    bool operator==(const Range&) const = default;
};
std::vector<Range> g_munmapped; // successful munmap calls
// These three flags are set inside EXPECT_DEATH statements, which run in a child process, so the
// parent's copies stay false for the following cases and tests.
bool g_traceCalls = false;
bool g_failMprotect = false;
bool g_failMunmap = false;

void Trace(const char* call, size_t size)
{
    if (g_traceCalls) {
        std::fprintf(stderr, "%s %zu\n", call, size);
    }
}

} // namespace

extern "C" {
int __real_prctl(int option, ...);
int __real_mprotect(void* addr, size_t len, int prot);
int __real_munmap(void* addr, size_t len);
void* __real_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset);

int __wrap_prctl(int option, ...)
{
    // Four arguments are read whatever the option, since all of them are passed on unchanged; each
    // is taken as an unsigned long, which on Linux can hold a pointer or a size.
    va_list args;
    va_start(args, option);
    const unsigned long a2 = va_arg(args, unsigned long);
    const unsigned long a3 = va_arg(args, unsigned long);
    const unsigned long a4 = va_arg(args, unsigned long);
    const unsigned long a5 = va_arg(args, unsigned long);
    va_end(args);
    if (option == PR_SET_VMA) {
        const char* name = reinterpret_cast<const char*>(a5);
        // The name is copied into a string at once, so the record does not depend on the caller's
        // buffer later; a null name becomes an empty one, because a std::string must not be built
        // from null.
        g_prctlCalls.push_back({a2, reinterpret_cast<void*>(a3), static_cast<size_t>(a4), name != nullptr ? name : ""});
    }
    return __real_prctl(option, a2, a3, a4, a5);
}

int __wrap_mprotect(void* addr, size_t len, int prot)
{
    Trace("mprotect", len);
    // Noted before the failure check, so a refused call is recorded too.
    g_mprotectSizes.push_back(len);
    if (g_failMprotect) {
        errno = ENOMEM;
        return -1;
    }
    return __real_mprotect(addr, len, prot);
}

int __wrap_munmap(void* addr, size_t len)
{
    Trace("munmap", len);
    if (g_failMunmap) {
        errno = EINVAL;
        return -1;
    }
    const int rc = __real_munmap(addr, len);
    if (rc == 0) {
        g_munmapped.push_back({addr, len});
    }
    return rc;
}

void* __wrap_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset)
{
    Trace("mmap", len);
    return __real_mmap(addr, len, prot, flags, fd, offset);
}
} // extern "C"

namespace VorneRuntime {
namespace {

// Whether the byte at address may be read: the kernel reports EFAULT instead of faulting.
bool Readable(const void* address)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    // One byte fits into an empty pipe, so the write does not block although nobody reads.
    const bool readable = write(fds[1], address, 1) == 1;
    close(fds[0]);
    close(fds[1]);
    return readable;
}

// Whether [start, start + size) is mapped (msync fails with ENOMEM on unmapped pages).
bool Mapped(void* start, size_t size)
{
    return msync(start, size, MS_ASYNC) == 0;
}

const MemMap::Option kReadWrite = {"test_map", nullptr, MAP_PRIVATE | MAP_ANONYMOUS, PROT_READ | PROT_WRITE, false};

TEST(MemMap, MapsWholePagesAndOpensTheInitialSizeOnly)
{
    g_prctlCalls.clear();
    g_mprotectSizes.clear();
    // 5000 bytes round up to two pages of 4096, so 8192 are mapped, and 4096 of them are opened:
    // base + 4095 is the last readable byte and base + 4096 the first closed one.
    MemMap* map = MemMap::MapMemory(5000, 4096, kReadWrite);
    char* base = static_cast<char*>(map->GetBaseAddr());
    EXPECT_EQ(map->GetMappedSize(), 8192u);
    EXPECT_EQ(map->GetInitSize(), 4096u);
    EXPECT_EQ(map->GetCurrEndAddr(), base + 4096);
    EXPECT_EQ(map->GetMappedEndAddr(), base + 8192);
    EXPECT_TRUE(Mapped(base, 8192));
    EXPECT_TRUE(Readable(base));
    EXPECT_TRUE(Readable(base + 4095));
    EXPECT_FALSE(Readable(base + 4096));
    EXPECT_FALSE(Readable(base + 8191));
    // Writing to the last open byte shows that the first page is writable as well as readable;
    // otherwise the test would crash here.
    base[4095] = 1;

    ASSERT_EQ(g_prctlCalls.size(), 1u);
    EXPECT_EQ(g_prctlCalls[0].arg2, static_cast<unsigned long>(PR_SET_VMA_ANON_NAME));
    EXPECT_EQ(g_prctlCalls[0].start, base);
    EXPECT_EQ(g_prctlCalls[0].size, 8192u);
    EXPECT_EQ(g_prctlCalls[0].name, "test_map");
    EXPECT_EQ(g_mprotectSizes, std::vector<size_t>{4096});

    g_munmapped.clear();
    delete map;
    // The whole mapping goes (qemu-arm keeps its guest space reserved, so ask the wrapper).
    EXPECT_EQ(g_munmapped, (std::vector<Range>{{base, 8192}}));
}

TEST(MemMap, ProtectAllOpensTheWholeMapping)
{
    MemMap::Option all = kReadWrite;
    all.protAll = true;
    // With an initial size of 0, the readable last byte has to come from protAll.
    MemMap* map = MemMap::MapMemory(5000, 0, all);
    char* base = static_cast<char*>(map->GetBaseAddr());
    EXPECT_TRUE(Readable(base + 8191));
    EXPECT_TRUE(MemMap::ProtectMemInternal(base + 4096, 4096, PROT_NONE));
    EXPECT_FALSE(Readable(base + 4096));
    EXPECT_TRUE(Readable(base + 4095));
    delete map;
}

TEST(MemMapDeathTest, FailuresEndTheProcessWithTheirLinesAfterTheirCalls)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* output;
    };
    // Each pattern starts with ^, so a call printed before the expected ones would fail the match.
    // The numbers follow from the request: 5000 rounds up to 8192, and the initial size 12288
    // exceeds that, which is why its case expects no mmap line.
    const Case cases[] = {
        {"mprotect fails: the mapping is unmapped first",
         [] {
             g_failMprotect = true;
             MemMap::MapMemory(5000, 4096, kReadWrite);
         },
         "^mmap 8192\nmprotect 4096\nmunmap 8192\nCheck failed: !failure\n"
         "MemMap::MapMemory failed reqSize: 8192 initSize: 4096\n"},
        {"mprotect and munmap fail",
         [] {
             g_failMprotect = true;
             g_failMunmap = true;
             MemMap::MapMemory(5000, 4096, kReadWrite);
         },
         "^mmap 8192\nmprotect 4096\nmunmap 8192\nmunmap failed. Process terminating.\n"},
        {"mmap fails",
         [] {
             MemMap::MapMemory(5000, 4096, {"bad", nullptr, 0, PROT_READ, false});
         }, // neither shared nor private
         "^mmap 8192\nCheck failed: !failure\nMemMap::MapMemory failed reqSize: 8192 initSize: 4096\n"},
        {"an initial size beyond the mapping is refused before anything is mapped",
         [] { MemMap::MapMemory(5000, 12288, kReadWrite); },
         "^Check failed: !failure\nMemMap::MapMemory failed reqSize: 8192 initSize: 12288\n"},
        {"the destructor's munmap fails",
         [] {
             MemMap* map = MemMap::MapMemory(4096, 0, kReadWrite);
             // Set only after the mapping exists, so that the failing munmap is the destructor's.
             g_failMunmap = true;
             delete map;
         },
         "^mmap 4096\nmunmap 4096\nmunmap failed. Process terminating.\n"}, // nothing to open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                g_traceCalls = true;
                c.action();
            },
            c.output);
    }
}

} // namespace
} // namespace VorneRuntime
