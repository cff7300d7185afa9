// qvcompat's entry: exit statuses, a failed load, null-pointer reporting.
#include <gtest/gtest.h>

#include "quorvel/basic/null_pointer_exception.h"
#include "tests/support/stream_capture.h"
#include "tools/qvcompat/entry.h"
#include "tools/qvcompat/qv_complience_checker.h"

namespace {

// The codes around the word switch the terminal colour to red and back; they are part of the
// expected bytes, so the comparisons below fail if the colouring changes.
const std::string ERROR = "\x1b[31merror\x1b[0m: ";

TEST(EntryTest, MissingOldFileFailsTheRun)
{
    QvComplienceChecker checker;
    checker.oldPath = "/nonexistent/a.qvo";
    checker.newPath = "b.qvo";
    // Starts at a value neither outcome returns, so a run that sets no status can't pass for a
    // failure.
    int status = -1;
    QvTest::Captured c = QvTest::CaptureOutput([&] { status = checker.Run(); });
    // The hint goes to standard output while the errors go to standard error, so each stream is
    // checked whole.
    EXPECT_EQ(c.out,
              "\x1b[32minfo\x1b[0m: Check if the .qvo file of the package and all packages it depends on exists in "
              "QUORVEL_PATH or QUORVEL_HOME, or use '--import-path' to specify the .qvo file path.\n");
    // One failure gives two error lines, first for the open and then for the load. b.qvo is not
    // mentioned, as the old file's failure already ends the run.
    EXPECT_EQ(c.err,
              ERROR + "cannot open interface file '/nonexistent/a.qvo'\n" + ERROR +
                  "Cannot load file /nonexistent/a.qvo\n");
    EXPECT_EQ(status, 1);
}

TEST(EntryTest, NullPointerBecomesOneErrorLineAndStatusOne)
{
    int status = -1;
    QvTest::Captured c = QvTest::CaptureOutput([&] {
        // The lambda's body only throws, so its return type has to be spelled out; it would be
        // deduced as void otherwise.
        status = RunReportingNullPointer([]() -> int { throw Quorvel::NullPointerException("Decl of FuncTy"); });
    });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, ERROR + "Internal error, null pointer accessed: Decl of FuncTy\n");
    EXPECT_EQ(status, 1);
}

TEST(EntryTest, BodyResultPassesThrough)
{
    EXPECT_EQ(RunReportingNullPointer([] { return 0; }), 0);
    EXPECT_EQ(RunReportingNullPointer([] { return 1; }), 1);
}

TEST(EntryTest, OtherExceptionsAreNotCaught)
{
    EXPECT_THROW(RunReportingNullPointer([]() -> int { throw std::logic_error("x"); }), std::logic_error);
}

TEST(EntryTest, StatusFromParseResult)
{
    const char* noArgs[] = {"qvcompat", nullptr};
    const char* env[] = {"QUORVEL_HOME=/", nullptr};
    const char* noEnv[] = {nullptr};
    int withHome = -1;
    int withoutHome = -1;
    QvTest::CaptureOutput([&] {
        // Both calls pass the same arguments, so the environment alone decides between 0 and 1.
        withHome = QvCompatMain(1, noArgs, env);
        withoutHome = QvCompatMain(1, noArgs, noEnv);
    });
    EXPECT_EQ(withHome, 0);
    EXPECT_EQ(withoutHome, 1);
}

} // namespace
