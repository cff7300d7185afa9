// qvcompat's entry: exit statuses, a failed load, null-pointer reporting.
#include <gtest/gtest.h>

#include "quorvel/basic/null_pointer_exception.h"
#include "tools/qvcompat/entry.h"
#include "tools/qvcompat/qv_complience_checker.h"

namespace {

const std::string ERROR = "\x1b[31merror\x1b[0m: ";

TEST(EntryTest, MissingOldFileFailsTheRun)
{
    QvComplienceChecker checker;
    checker.oldPath = "/nonexistent/a.qvo";
    checker.newPath = "b.qvo";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = checker.Run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "\x1b[32minfo\x1b[0m: Check if the .qvo file of the package and all packages it depends on exists in "
        "QUORVEL_PATH or QUORVEL_HOME, or use '--import-path' to specify the .qvo file path.\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        ERROR + "cannot open interface file '/nonexistent/a.qvo'\n" + ERROR + "Cannot load file /nonexistent/a.qvo\n");
    EXPECT_EQ(status, 1);
}

TEST(EntryTest, NullPointerBecomesOneErrorLineAndStatusOne)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = RunReportingNullPointer([]() -> int { throw Quorvel::NullPointerException("Decl of FuncTy"); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ERROR + "Internal error, null pointer accessed: Decl of FuncTy\n");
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
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvCompatMain(1, noArgs, env), 0);
    EXPECT_EQ(QvCompatMain(1, noArgs, noEnv), 1);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

} // namespace
