// File kinds, the working directory, thread ids and the processor count.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/file_dirc.h"
#include "std/native/objectpool_ffi.h"
#include "std/native/runtime_ffi.h"
#include "tests/std/native/process_support.h"
#include "tests/support/temp_dir.h"

namespace {

// A block device of this machine, or "" when /dev shows none.
std::string SomeBlockDevice()
{
    DIR* dev = opendir("/dev");
    std::string found;
    while (dev != nullptr && found.empty()) {
        dirent* entry = readdir(dev);
        if (entry == nullptr) {
            break;
        }
        std::string path = std::string("/dev/") + entry->d_name;
        struct stat status;
        // lstat does not follow links, so a link to a block device is passed over. Such a path
        // would count as a link, kind 6, and not as the kind 4 expected of the result.
        if (lstat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) {
            found = path;
        }
    }
    if (dev != nullptr) {
        closedir(dev);
    }
    return found;
}

TEST(FileKinds, OneKindPerFile)
{
    QvTest::TempDir dir;
    const std::string file = dir.Write("file", "x");
    const std::string subdir = dir.Real() + "/dir";
    const std::string link = dir.Real() + "/link-to-dir";
    const std::string fifo = dir.Real() + "/fifo";
    const std::string socketPath = dir.Real() + "/socket";
    ASSERT_EQ(mkdir(subdir.c_str(), 0755), 0);
    // The link leads to a directory, so a check that follows links would answer kind 2 where 6 is
    // expected.
    ASSERT_EQ(symlink(subdir.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the closing null that strcpy writes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    strcpy(address.sun_path, socketPath.c_str());
    // Binding creates the socket file that the table looks at.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::string path;
        int kind; // the one kind of 1..7 it is, 0 for none
    };
    std::vector<Case> cases = {
        {file, 1}, {subdir, 2}, {"/dev/null", 3}, {fifo, 5}, {link, 6}, {socketPath, 7}, {dir.Real() + "/missing", 0},
    };
    std::string block = SomeBlockDevice();
    // A machine without a visible block device, such as many containers, runs the other cases
    // only.
    if (!block.empty()) {
        cases.push_back({block, 4});
    }
    // Indexed by kind, so modes[1] is S_IFREG and modes[7] is S_IFSOCK. The leading 0 only fills
    // the place of kind 0.
    const mode_t modes[] = {0, S_IFREG, S_IFDIR, S_IFCHR, S_IFBLK, S_IFIFO, S_IFLNK, S_IFSOCK};
    for (const Case& c : cases) {
        for (int kind = -1; kind <= 9; ++kind) {
            // Kinds outside 1..7 must be false for every path. The missing file has kind 0 in the
            // table, so without the second condition the test would expect true for it when kind
            // is 0.
            EXPECT_EQ(QV_OS_IsTypeFunc(c.path.c_str(), kind), kind == c.kind && kind != 0)
                << c.path << " kind " << kind;
        }
        // Starts at 1 to pass over the filler in modes[0].
        for (int kind = 1; kind <= 7; ++kind) {
            EXPECT_EQ(QV_OS_IsType(c.path.c_str(), static_cast<int32_t>(modes[kind])), kind == c.kind)
                << c.path << " mode of kind " << kind;
        }
    }
    EXPECT_FALSE(QV_OS_IsType(nullptr, S_IFREG));
    EXPECT_FALSE(QV_OS_IsTypeFunc(nullptr, 1));
    close(sock);
}

TEST(WorkingDirectory, SameAsGetcwd)
{
    char* cwd = QV_OS_GetCwd();
    ASSERT_NE(cwd, nullptr);
    char expected[4096];
    ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
    EXPECT_STREQ(cwd, expected);
    // The caller owns the returned string and frees it.
    free(cwd);
}

TEST(ThreadId, OnePerThread)
{
    EXPECT_EQ(QV_Gettid(), getpid()); // the main thread's id is the process id
    // Sized before the threads start, so the references they hold stay valid, and each thread
    // writes only its own element.
    std::vector<int64_t> ids(4);
    std::vector<std::thread> threads;
    for (int64_t& id : ids) {
        threads.emplace_back([&id] { id = QV_Gettid(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<int64_t> distinct(ids.begin(), ids.end());
    distinct.insert(QV_Gettid());
    // Four thread ids and the main thread's make five; a smaller set means that two threads shared
    // an id.
    EXPECT_EQ(distinct.size(), ids.size() + 1);
}

TEST(ProcessorCount, OnlineProcessors)
{
    EXPECT_GT(QV_OS_ProcessorCount(), 0);
    EXPECT_EQ(QV_OS_ProcessorCount(), sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace
