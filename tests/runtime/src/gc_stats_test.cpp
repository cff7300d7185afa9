// GCStats and the request table: the threshold, the statistics line and the log-file line with
// the heap's figures, and which requests come too soon, on the test clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/log_file.h"
#include "platform/runtime/logger.h"
#include "platform/runtime/pretty.h"
#include "platform/runtime/runtime_object.h"
#include "platform/runtime/time_util.h"
#include "platform/runtime/unit_heap.h"
#include "runtime/src/gc_stats.h"
#include "runtime/src/object_alloc.h"
#include "tests/runtime/src/fake_heap.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace VorneRuntime {
namespace {

using Testing::FakeHeap;
using Testing::ScopedHeap;

// Exercises the collector's bookkeeping: the threshold, the record of one collection, the lines
// printed from it, and the table that decides whether a request comes too soon. Tests install a
// FakeHeap or a TestRuntime and set the clock by hand, then read the outcome from a GCStats, the
// captured log or ShouldBeIgnored. The collection times, the request rows and the runtime pointer
// are shared statics, so GCStatsTest saves them before a test and restores them afterwards.
constexpr int64_t kMs = 1000000;

class TestRuntime final : public Runtime {
public:
    // Sets the one parameter the threshold depends on; the rest of param is as RuntimeParam
    // initialises it.
    explicit TestRuntime(size_t gcThreshold) { param.gcParam.gcThreshold = gcThreshold; }
    const RuntimeParam& GetRuntimeParam() const override { return param; }
    RuntimeParam param;
};

// Keeps the statics, the table and the clock as each test found them.
class GCStatsTest : public testing::Test {
protected:
    void SetUp() override
    {
        start = GCStats::prevGcStartTime;
        finish = GCStats::prevGcFinishTime;
        // The rows are copied by value, so a test may write to the live table and still have it
        // restored whole.
        std::copy(std::begin(g_gcRequests), std::end(g_gcRequests), std::begin(rows));
        runtime = Runtime::runtime;
    }
    void TearDown() override
    {
        GCStats::prevGcStartTime = start;
        GCStats::prevGcFinishTime = finish;
        std::copy(std::begin(rows), std::end(rows), std::begin(g_gcRequests));
        // Tests point this at a TestRuntime on their own stack or at null, so the earlier pointer
        // has to return before other code reads it.
        Runtime::runtime = runtime;
        TimeUtil::ClearTestClock();
        LogFile::Close();
    }

    int64_t start = 0;
    int64_t finish = 0;
    GCRequest rows[GC_REASON_COUNT] = {};
    Runtime* runtime = nullptr;
};

TEST_F(GCStatsTest, TheThresholdIsTheSmallestOfSettingTwentyMiBAndAFifthOfTheHeap)
{
    // A fifth of 64 MiB is 67108864 / 5 = 13421772.8, cut to 13421772. A fifth of 1 GiB is
    // 214748364, above 20 MiB (20971520), so there the cap or the setting decides.
    const struct {
        size_t setting;
        size_t heapMax;
        uint64_t threshold;
    } cases[] = {
        {32u << 20, 64u << 20, 13421772}, // min(32 MiB, 20 MiB, 12.8 MiB)
        {32u << 20, 1u << 30, 0x1400000}, // 20 MiB
        {1000, 1u << 30, 1000},           // the setting
        {32u << 20, 0, 0},                // an empty heap
        {32u << 20, 7, 1},                // 1.4 truncated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heapMax);
        TestRuntime testRuntime(c.setting);
        // Installed along with the heap before Init, which takes the setting from the one and the
        // maximum from the other.
        Runtime::runtime = &testRuntime;
        FakeHeap heap(c.heapMax);
        ScopedHeap scope(heap);
        GCStats stats;
        stats.Init();
        EXPECT_EQ(stats.gcThreshold, c.threshold);
        // The static function must agree with the value Init stored.
        EXPECT_EQ(GCStats::Threshold(), c.threshold);
    }
}

TEST_F(GCStatsTest, InitClearsTheRecordAndStartsBothTimesNow)
{
    TimeUtil::SetTestClock(5 * kMs);
    GCStats stats;
    // The fields are first given values that Init must visibly replace or, for the reason, leave
    // alone.
    stats.reason = GC_REASON_FORCE;
    stats.collectorFlag = true;
    stats.async = true;
    stats.gcStartTime = 1;
    stats.gcEndTime = 2;
    stats.reachedObjects = 3;
    stats.collectedBytes = 4;
    stats.allocatedAtStart = 5;
    stats.Init();
    EXPECT_EQ(stats.reason, GC_REASON_FORCE); // the reason is the caller's
    EXPECT_FALSE(stats.collectorFlag);
    EXPECT_FALSE(stats.async);
    EXPECT_EQ(stats.gcStartTime, uint64_t(5 * kMs));
    // Equal start and end times make the duration zero until a collection sets them.
    EXPECT_EQ(stats.gcEndTime, uint64_t(5 * kMs));
    EXPECT_EQ(stats.reachedObjects, 0u);
    EXPECT_EQ(stats.collectedBytes, 0u);
    EXPECT_EQ(stats.allocatedAtStart, 0u);
}

TEST_F(GCStatsTest, InitNeedsTheRuntime)
{
    // The statement runs in a child process, so the null runtime does not reach this one. The
    // leading anchor requires the check's message to be the first thing printed.
    EXPECT_DEATH(
        {
            Runtime::runtime = nullptr;
            GCStats().Init();
        },
        "^Check failed: runtime != nullptr\n");
}

std::vector<std::string> DumpLines(const GCStats& stats)
{
    // Has to exist before Dump runs, or the line would not be captured.
    LogCapture capture;
    stats.Dump();
    std::vector<std::string> lines;
    for (const LogLine& line : capture.Lines()) {
        // A non-fatal check, since the ASSERT forms cannot be used in a function that returns a
        // value.
        EXPECT_EQ(line.level, RTLOG_WARNING);
        lines.push_back(line.text);
    }
    return lines;
}

TEST_F(GCStatsTest, DumpPrintsOneLineWithTheHeapsFigures)
{
    // Utilization is allocated over heap size: 1536 / 4096 is 37.50%. The last row has a heap size
    // of zero and must print 0.00%, not the result of a division by zero. 999 ns stays in
    // nanoseconds, while 1500000 ns becomes 1.50ms.
    const struct {
        GCReason reason;
        bool async;
        size_t allocated;
        size_t heapSize;
        uint64_t gcNs;
        const char* line;
    } cases[] = {
        {GC_REASON_USER, false, 1536, 4096, 1500000,
         "GC for user: sync: collected objects: 0->0B, 37.50% utilization (1536->1.50KB/4096->4.00KB), "
         "total GC time: 1500000->1.50ms"},
        {GC_REASON_HEURISTIC, true, 3u << 20, 4u << 20, 999,
         "GC for heuristic: async: collected objects: 0->0B, 75.00% utilization (3145728->3.00MB/4194304->4.00MB), "
         "total GC time: 999->999ns"},
        {GC_REASON_NATIVE_ALLOC_SYNC, false, 0, 0, 0,
         "GC for native_alloc_sync: sync: collected objects: 0->0B, 0.00% utilization (0->0B/0->0B), "
         "total GC time: 0->0ns"},
    };
    for (const auto& c : cases) {
        // The arguments are the maximum, the current size and the allocated bytes, in that order.
        FakeHeap heap(0, c.heapSize, c.allocated);
        ScopedHeap scope(heap);
        GCStats stats;
        stats.reason = c.reason;
        stats.async = c.async;
        // A start other than zero shows that the printed time is end minus start and not the end
        // alone.
        stats.gcStartTime = 1000;
        stats.gcEndTime = 1000 + c.gcNs;
        EXPECT_EQ(DumpLines(stats), std::vector<std::string>{c.line});
    }
}

TEST_F(GCStatsTest, DumpUsesTheProcessHeap)
{
    // Static because the object stays on the process heap after the test, and the type record it
    // was made from should last as long.
    static TypeInfo type = {.name = "test:Thing", .kind = TypeKind::Class, .size = 24};
    ASSERT_NE(MObject::NewObject(&type, 32), nullptr);
    const Heap& heap = Heap::GetHeap();
    // Both figures are read before Dump reads them again, so nothing may allocate on this heap in
    // between.
    const size_t allocated = heap.GetAllocatedSize();
    const size_t heapSize = heap.GetCurrentCapacity();
    ASSERT_GT(allocated, 0u);
    // Also keeps the division in the expected text away from zero.
    ASSERT_GE(heapSize, RegionInfo::UNIT_SIZE);
    GCStats stats;
    stats.collectedBytes = 2048;
    // No reason is set above, so the text also pins that a new GCStats reads as user and sync.
    const std::string expected = CString::FormatString("GC for user: sync: collected objects: 2048->2.00KB, %.2f%% "
                                                       "utilization (%zu->%s/%zu->%s), total GC time: 0->0ns",
                                                       100.0 * static_cast<double>(allocated) /
                                                           static_cast<double>(heapSize),
                                                       allocated, PrettyOrderInfo(allocated, "B").Str(), heapSize,
                                                       PrettyOrderInfo(heapSize, "B").Str())
                                     .Str();
    EXPECT_EQ(DumpLines(stats), std::vector<std::string>{expected});
}

TEST_F(GCStatsTest, AnOpenLogFileGetsTheUtilizationLine)
{
    const QvTest::TempDir dir;
    const std::string path = (dir.path / "runtime.log").string();
    ASSERT_TRUE(LogFile::Open(path.c_str()));
    // 1536 / 4194304 is 0.0366%, which the file line rounds to 0.04%.
    FakeHeap heap(0, 4194304, 1536);
    ScopedHeap scope(heap);
    GCStats stats;
    DumpLines(stats);
    LogFile::Close();
    // The comparison below is with the whole file, so a second line written after Close would fail
    // it.
    DumpLines(stats); // closed: nothing more
    EXPECT_EQ(QvTest::ReadFile(path), "allocated size: 1,536, heap size: 4,194,304, heap utilization: 0.04%\n");
}

TEST_F(GCStatsTest, TheTableListsTheEightReasons)
{
    const struct {
        const char* name;
        bool isSync;
        bool isConcurrent;
        uint64_t minIntervalNs;
    } expected[] = {
        {"user", false, true, 0},
        {"oom", true, false, 0},
        {"backup", true, false, 0},
        {"heuristic", false, true, 200000000},
        {"native_alloc", false, true, 1000000000},
        {"heuristic_sync", true, true, 0},
        {"native_alloc_sync", true, true, 0},
        {"force", true, false, 0},
    };
    // Taken after the load-time values were set, so it can only bound them from above; hence the
    // LE comparisons below.
    const int64_t now = static_cast<int64_t>(TimeUtil::NanoSeconds());
    for (size_t i = 0; i < GC_REASON_COUNT; ++i) {
        SCOPED_TRACE(expected[i].name);
        // Row index and reason value must match, because the table is indexed directly by reason.
        EXPECT_EQ(g_gcRequests[i].reason, static_cast<GCReason>(i));
        EXPECT_STREQ(g_gcRequests[i].name, expected[i].name);
        EXPECT_EQ(g_gcRequests[i].isSync, expected[i].isSync);
        EXPECT_EQ(g_gcRequests[i].isConcurrent, expected[i].isConcurrent);
        EXPECT_EQ(g_gcRequests[i].minIntervalNs, expected[i].minIntervalNs);
        if (expected[i].minIntervalNs == 0) {
            EXPECT_EQ(g_gcRequests[i].prevRequestTime, 0);
        } else {
            // Set at load to the load time minus the interval.
            EXPECT_LE(g_gcRequests[i].prevRequestTime, now - static_cast<int64_t>(expected[i].minIntervalNs));
        }
    }
    EXPECT_EQ(GCStats::prevGcStartTime, GCStats::prevGcFinishTime);
    // The finish time starts at least 200 ms in the past, so the heuristic interval does not hold
    // back the first request.
    EXPECT_LE(GCStats::prevGcFinishTime, now - 200 * kMs);
}

TEST_F(GCStatsTest, HeuristicRequestsWithin200MsOfTheLastFinishAreIgnored)
{
    const GCRequest& heuristic = g_gcRequests[GC_REASON_HEURISTIC];
    GCStats::prevGcFinishTime = 10000 * kMs;
    // Offsets in nanoseconds from the finish time. The interval is half-open: one nanosecond short
    // of 200 ms is ignored, exactly 200 ms is let through.
    const struct {
        int64_t after;
        bool ignored;
    } cases[] = {{0, true}, {100 * kMs, true}, {200 * kMs - 1, true}, {200 * kMs, false}, {5000 * kMs, false}};
    for (const auto& c : cases) {
        TimeUtil::SetTestClock(static_cast<uint64_t>(GCStats::prevGcFinishTime + c.after));
        EXPECT_EQ(heuristic.ShouldBeIgnored(), c.ignored) << c.after;
    }
    // A clock before the finish time wraps in the unsigned comparison: not ignored.
    TimeUtil::SetTestClock(static_cast<uint64_t>(GCStats::prevGcFinishTime - kMs));
    // The difference is -1000000, which as an unsigned 64-bit number is 2^64 - 1000000, far above
    // the interval of 200000000.
    EXPECT_FALSE(heuristic.ShouldBeIgnored());
}

TEST_F(GCStatsTest, FromLoadHeuristicIsLetThroughAndNativeAllocWaits800Ms)
{
    // The finish time was set to 200 ms before load, so adding them gives load back. The
    // native_alloc interval of 1000 ms also runs from that finish time: it ends at load - 200 +
    // 1000, which is 800 ms after load.
    const int64_t load = GCStats::prevGcFinishTime + 200 * kMs;
    const struct {
        GCReason reason;
        int64_t after;
        bool ignored;
    } cases[] = {
        {GC_REASON_HEURISTIC, 0, false},
        {GC_REASON_NATIVE_ALLOC, 0, true},
        {GC_REASON_NATIVE_ALLOC, 799 * kMs, true},
        {GC_REASON_NATIVE_ALLOC, 800 * kMs, false},
    };
    for (const auto& c : cases) {
        TimeUtil::SetTestClock(static_cast<uint64_t>(load + c.after));
        EXPECT_EQ(g_gcRequests[c.reason].ShouldBeIgnored(), c.ignored) << g_gcRequests[c.reason].name << " " << c.after;
    }
}

TEST_F(GCStatsTest, TheOtherReasonsAreNeverIgnored)
{
    for (GCReason reason : {GC_REASON_USER, GC_REASON_OOM, GC_REASON_BACKUP, GC_REASON_HEURISTIC_SYNC,
                            GC_REASON_NATIVE_ALLOC_SYNC, GC_REASON_FORCE}) {
        // The list copies its values once, before the first pass, so the assignments in the body
        // do not alter the later ones. With both times equal to the clock no time has passed, the
        // case in which an interval would most surely apply.
        for (int64_t now : {int64_t{0}, GCStats::prevGcFinishTime, g_gcRequests[reason].prevRequestTime}) {
            GCStats::prevGcFinishTime = now;
            g_gcRequests[reason].prevRequestTime = now;
            TimeUtil::SetTestClock(static_cast<uint64_t>(now));
            EXPECT_FALSE(g_gcRequests[reason].ShouldBeIgnored()) << g_gcRequests[reason].name;
        }
    }
}

TEST_F(GCStatsTest, OomAndForceWithAnIntervalCountFromTheirLastRequest)
{
    for (GCReason reason : {GC_REASON_OOM, GC_REASON_FORCE}) {
        // A copy, so the intervals set here do not touch the table.
        GCRequest row = g_gcRequests[reason];
        row.minIntervalNs = 50 * kMs;
        row.prevRequestTime = 1000 * kMs;
        // The interval ends at 1000 + 50 = 1050 ms: 1049 is still inside it, 1050 is not.
        TimeUtil::SetTestClock(static_cast<uint64_t>(1049 * kMs));
        EXPECT_TRUE(row.ShouldBeIgnored()) << row.name;
        TimeUtil::SetTestClock(static_cast<uint64_t>(1050 * kMs));
        EXPECT_FALSE(row.ShouldBeIgnored()) << row.name;
        // The user reason has no interval rule, whatever its row says.
        GCRequest user = g_gcRequests[GC_REASON_USER];
        user.minIntervalNs = 50 * kMs;
        // The clock still stands at 1050 ms, so this is 1 ms into a 50 ms interval and would be
        // ignored if the row's interval counted.
        user.prevRequestTime = 1049 * kMs;
        EXPECT_FALSE(user.ShouldBeIgnored());
    }
}

} // namespace
} // namespace VorneRuntime
