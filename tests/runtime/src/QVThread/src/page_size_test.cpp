// The page-size constructor of each object: the value it stores and its failure line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/page_size.h"

using namespace Quorvel::Scheduler;

namespace {

// Stands in for a failing sysconf: it returns -1 and leaves the reason in errno.
long FailingPageSize()
{
    errno = EINVAL;
    return -1;
}

} // namespace

TEST(PageSize, LoadTimeConstructorsStoredTheSystemPageSize)
{
    // Nothing in this test runs a constructor; the value was stored before main began.
    EXPECT_EQ(sysconf(_SC_PAGESIZE), QV_GPageSize);
}

TEST(PageSize, FailureLineNamesEachObjectsOwnFile)
{
    int count = 0;
    const PageSizeConstructor* constructors = PageSizeConstructors(&count);
    std::set<std::string> files;
    for (int i = 0; i < count; ++i) {
        // A set drops duplicates, so two constructors naming the same file would make it smaller
        // than count.
        files.insert(BaseName(constructors[i].file));
    }
    EXPECT_EQ(static_cast<size_t>(count), files.size()) << "one constructor per object";
    EXPECT_TRUE(files.count("qvthread_key.cpp"));
    // Objects without a page-size constructor.
    for (const char* none : {"netpoll.cpp", "netpoll_common.cpp", "basetime.cpp", "page_size.h"}) {
        EXPECT_FALSE(files.count(none)) << none;
    }
    SetPageSizeQuery(FailingPageSize);
    for (int i = 0; i < count; ++i) {
        // A fresh capture for each constructor ties the one line to the object that logged it.
        LogCapture capture;
        constructors[i].run();
        auto lines = capture.Lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(LOG_LEVEL_ERROR, lines[0].level);
        EXPECT_EQ(static_cast<unsigned int>(EINVAL), lines[0].code);
        // The size is printed as unsigned 32-bit, so -1 reads as 2^32 - 1 = 4294967295.
        EXPECT_EQ("page_size wrong. size is: 4294967295", lines[0].text);
        EXPECT_EQ(std::string(constructors[i].file), lines[0].file);
        // The failed value is stored all the same, which is why the constructors are run once more
        // below.
        EXPECT_EQ(-1, QV_GPageSize);
    }
    // Null brings back the system's query. Running the constructors again then repairs
    // QV_GPageSize for later tests.
    SetPageSizeQuery(nullptr);
    LogCapture capture;
    for (int i = 0; i < count; ++i) {
        constructors[i].run();
    }
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(sysconf(_SC_PAGESIZE), QV_GPageSize);
}
