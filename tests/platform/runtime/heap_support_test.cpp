// What the statistics read from outside the runtime core: the number texts, the runtime's
// parameters from the environment, the log file and the test clock.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/runtime/log_file.h"
#include "platform/runtime/pretty.h"
#include "platform/runtime/runtime_object.h"
#include "platform/runtime/time_util.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace VorneRuntime {
namespace {

TEST(Pretty, NumberTexts)
{
    // The lambdas capture nothing, so they convert to the plain function pointer and fix the unit.
    // Byte units step by 1024 (1536 / 1024 = 1.50KB) and times by 1000. The unit is chosen with
    // rounding in mind: 999999999 ns reads "1.00s", not "1000.00ms". Seconds are the largest time
    // unit, so an hour stays "3600.00s".
    const struct {
        CString (*format)(uint64_t);
        uint64_t value;
        const char* text;
    } cases[] = {
        {&Pretty, 0, "0"},
        {&Pretty, 999, "999"},
        {&Pretty, 1000, "1,000"},
        {&Pretty, 13421772, "13,421,772"},
        {&Pretty, UINT64_MAX, "18,446,744,073,709,551,615"},
        {[](uint64_t v) { return PrettyOrderInfo(v, "B"); }, 0, "0B"},
        {[](uint64_t v) { return PrettyOrderInfo(v, "B"); }, 1023, "1023B"},
        {[](uint64_t v) { return PrettyOrderInfo(v, "B"); }, 1024, "1.00KB"},
        {[](uint64_t v) { return PrettyOrderInfo(v, "B"); }, 1536, "1.50KB"},
        {[](uint64_t v) { return PrettyOrderInfo(v, "B"); }, 1048575, "1.00MB"}, // 1023.999KB rounds up
        {[](uint64_t v) { return PrettyOrderInfo(v, "B"); }, 13421772, "12.80MB"},
        {[](uint64_t v) { return PrettyOrderInfo(v, "B"); }, uint64_t{4} << 30, "4.00GB"},
        {[](uint64_t v) { return PrettyOrderInfo(v, "B"); }, UINT64_MAX, "16.00EB"},
        {[](uint64_t v) { return PrettyOrderMathNano(v, "s"); }, 0, "0ns"},
        {[](uint64_t v) { return PrettyOrderMathNano(v, "s"); }, 999, "999ns"},
        {[](uint64_t v) { return PrettyOrderMathNano(v, "s"); }, 1000, "1.00us"},
        {[](uint64_t v) { return PrettyOrderMathNano(v, "s"); }, 1500000, "1.50ms"},
        {[](uint64_t v) { return PrettyOrderMathNano(v, "s"); }, 999999999, "1.00s"},
        {[](uint64_t v) { return PrettyOrderMathNano(v, "s"); }, 3600000000000, "3600.00s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.format(c.value), c.text) << c.value;
    }
}

// Sets or unsets environment variables for one test.
class Environment {
public:
    // A null value unsets the variable. Only the pointer to the name is kept, so the name must
    // outlive this object; the tests pass literals.
    void Set(const char* name, const char* value)
    {
        names.push_back(name);
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Unsets each variable named and does not bring back an earlier value, so later tests in the
    // same process find them unset. A name recorded several times does no harm, since unsetting an
    // absent variable succeeds.
    ~Environment()
    {
        for (const char* name : names) {
            unsetenv(name);
        }
    }

private:
    std::vector<const char*> names;
};

TEST(RuntimeParam, SettingsFromTheEnvironment)
{
    Environment env;
    // The environment that started the tests may already hold these variables, and the defaults
    // are only visible without them.
    env.Set("VRT_HEAP_SIZE", nullptr);
    env.Set("VRT_GC_THRESHOLD", nullptr);
    env.Set("VRT_GC_MARK_PASS", nullptr);
    RuntimeParam param = ReadRuntimeParamFromEnvironment();
    EXPECT_EQ(param.heapParam.maxCapacity, HeapParam::DEFAULT_MAX_CAPACITY);
    // The default threshold is 20 * 1,048,576 = 20,971,520 bytes.
    EXPECT_EQ(param.gcParam.gcThreshold, size_t{20} << 20);
    EXPECT_FALSE(param.gcParam.markPass);

    // The suffixes are powers of 1024, so "64K" is 65,536. The same text goes into both variables,
    // as both follow one syntax.
    const struct {
        const char* text;
        size_t size;
    } sizes[] = {{"4096", 4096}, {"64K", 64u << 10}, {"256M", 256u << 20}, {"1G", size_t{1} << 30}};
    for (const auto& s : sizes) {
        env.Set("VRT_HEAP_SIZE", s.text);
        env.Set("VRT_GC_THRESHOLD", s.text);
        param = ReadRuntimeParamFromEnvironment();
        EXPECT_EQ(param.heapParam.maxCapacity, s.size) << s.text;
        EXPECT_EQ(param.gcParam.gcThreshold, s.size) << s.text;
    }
    for (const char* flag : {"1", "true", "TRUE"}) {
        env.Set("VRT_GC_MARK_PASS", flag);
        EXPECT_TRUE(ReadRuntimeParamFromEnvironment().gcParam.markPass) << flag;
    }
    // An unknown flag text simply means off, even the near miss "True".
    for (const char* flag : {"0", "yes", "", "True"}) {
        env.Set("VRT_GC_MARK_PASS", flag);
        EXPECT_FALSE(ReadRuntimeParamFromEnvironment().gcParam.markPass) << flag;
    }
}

TEST(RuntimeParam, ABadSizeIsReportedAndTheDefaultUsed)
{
    Environment env;
    // The rows fail in different ways: no digits, zero, a sign, a lower-case or unknown suffix, a
    // fraction, a leading blank, and a number too large for 64 bits. An empty value counts as bad,
    // unlike an unset variable.
    for (const char* text : {"", "0", "-1", "12k", "1.5G", "G", " 64", "99999999999999999999", "4T"}) {
        env.Set("VRT_HEAP_SIZE", text);
        // A new capture for each text keeps the messages of earlier rounds out of the count.
        LogCapture capture;
        EXPECT_EQ(ReadRuntimeParamFromEnvironment().heapParam.maxCapacity, HeapParam::DEFAULT_MAX_CAPACITY) << text;
        // ASSERT, because the next checks index the first line, which must exist.
        ASSERT_EQ(capture.Lines().size(), 1u) << text;
        EXPECT_EQ(capture.Lines()[0].level, RTLOG_ERROR);
        EXPECT_EQ(capture.Lines()[0].text,
                  CString::FormatString("VRT_HEAP_SIZE: \"%s\" is not a size (digits, optionally followed by K, M or "
                                        "G); the default %zu is used",
                                        text, HeapParam::DEFAULT_MAX_CAPACITY)
                      .Str());
    }
    // A size beyond the address width overflows (on 32-bit targets already 4G).
    env.Set("VRT_HEAP_SIZE", nullptr);
    // The digits alone fit into 64 bits; the suffix causes the overflow. 17179869184 is 2^34, and
    // times 2^30 that is 2^64, one more than the largest size_t. On 32 bits, 4G is 2^32 in the
    // same way.
    env.Set("VRT_GC_THRESHOLD", sizeof(size_t) == 8 ? "17179869184G" : "4G");
    LogCapture capture;
    EXPECT_EQ(ReadRuntimeParamFromEnvironment().gcParam.gcThreshold, size_t{20} << 20);
    // One line is expected only because VRT_HEAP_SIZE was unset above; the "4T" left by the loop
    // would have added a second.
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(RuntimeParam, TheProcessRuntimeHasTheParameters)
{
    // ASSERT, since the pointer is dereferenced next.
    ASSERT_NE(Runtime::runtime, nullptr);
    const RuntimeParam& param = Runtime::runtime->GetRuntimeParam();
    // Equal addresses show that the getter returns one stored object, not a new reading for each
    // call.
    EXPECT_EQ(&param, &Runtime::runtime->GetRuntimeParam()); // read once
    EXPECT_GT(param.heapParam.maxCapacity, 0u);
}

TEST(LogFile, AppendsOneLinePerWriteWhileOpen)
{
    const QvTest::TempDir dir;
    const std::string path = dir.Write("runtime.log", "");
    // The log file is static state shared by the whole process, so the test checks that it starts
    // closed and leaves it closed.
    EXPECT_FALSE(LogFile::logFile);
    WriteLog(true, LOG_TYPE_REPORT, "before %d", 1); // not open: nothing
    ASSERT_TRUE(LogFile::Open(path.c_str(), RTLOG_INFO));
    EXPECT_TRUE(LogFile::logFile);
    EXPECT_EQ(LogFile::logLevel, RTLOG_INFO);
    WriteLog(true, LOG_TYPE_REPORT, "size: %s", "1,536");
    // This text brings its own newline and gets no second one, while the write before it has one
    // added.
    WriteLog(true, LOG_TYPE_REPORT, "%s", "ends with a newline\n");
    LogFile::Close();
    EXPECT_FALSE(LogFile::logFile);
    WriteLog(true, LOG_TYPE_REPORT, "after");
    // Read after Close, so text still buffered has reached the file. Neither "before 1" nor
    // "after" is in it, because both were written while the log was closed.
    EXPECT_EQ(QvTest::ReadFile(path), "size: 1,536\nends with a newline\n");
    // A failed open must leave the log closed, so that later writes are still dropped.
    EXPECT_FALSE(LogFile::Open("/nonexistent-dir/log"));
    EXPECT_FALSE(LogFile::logFile);
}

TEST(TimeUtil, TheTestClockReplacesTheMonotonicClock)
{
    const uint64_t a = TimeUtil::NanoSeconds();
    const uint64_t b = TimeUtil::NanoSeconds();
    // Two readings may be equal if the clock has not advanced between them.
    EXPECT_LE(a, b);
    TimeUtil::SetTestClock(42);
    EXPECT_EQ(TimeUtil::NanoSeconds(), 42u);
    // The test clock may be set backwards, here from 42 to 7; the value is taken as given.
    TimeUtil::SetTestClock(7);
    EXPECT_EQ(TimeUtil::NanoSeconds(), 7u);
    TimeUtil::ClearTestClock();
    // Comparing with b, taken before the test clock was set, shows that the real clock is back: a
    // leftover 7 would normally be far below it.
    EXPECT_GE(TimeUtil::NanoSeconds(), b);
}

} // namespace
} // namespace VorneRuntime
