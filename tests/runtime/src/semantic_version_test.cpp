// Semantic version parsing, order and the package compatibility rule.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/logger.h"
#include "runtime/src/semantic_version.h"

namespace VorneRuntime {
namespace {

// Feeds version texts to the parser and checks the fields and the log lines that come out, then
// uses parsed versions to check ordering and compatibility. Parsing reports failure through a zero
// version and an error line, not a return value, so the parsing tests look at both. The later
// tests build on that: a text without a usable version compares as 0.0.0 and falls below the
// stable version.
TEST(SemanticVersion, ParsesWellFormedTexts)
{
    struct Case {
        const char* text;
        uint64_t major, minor, patch;
        const char* preRelease;
        const char* build;
    };
    const Case cases[] = {
        {"1.2.3-beta+exp.7", 1, 2, 3, "beta", "exp.7"},
        {"1.3.0-alpha.06", 1, 3, 0, "alpha.06", ""},
        {"0.59.6", 0, 59, 6, "", ""},
        {"10.20.30+build", 10, 20, 30, "", "build"},
        {"1.2.3-rc-1", 1, 2, 3, "rc-1", ""},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        // The capture has to exist before this line, because parsing happens in the constructor
        // and a complaint logged there would otherwise be missed.
        const SemanticVersionInfo v{CString(c.text)};
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        EXPECT_STREQ(v.preRelease.Str(), c.preRelease) << c.text;
        EXPECT_STREQ(v.build.Str(), c.build) << c.text;
        EXPECT_TRUE(capture.Lines().empty()) << c.text;
    }
}

TEST(SemanticVersion, MalformedTextsAreReportedAndLeftZero)
{
    const char* const texts[] = {
        "1.2.3+b-x", // '+' before '-'
        "1.2.3-",    "1.2.3+", "1.2", "1.2.3.4", "1..3", "x.59.6", "1.2.3 ", "-1.2.3",
    };
    for (const char* text : texts) {
        LogCapture capture;
        // The braces matter: with parentheses, CString(text) would be read as a parameter named
        // text and the line would declare a function.
        const SemanticVersionInfo v{CString(text)};
        // A partial parse shows up here: if "1.2" had stored its numbers before being refused, the
        // sum would be 3.
        EXPECT_EQ(v.major + v.minor + v.patch, 0u) << text;
        EXPECT_TRUE(v.preRelease.IsEmpty() && v.build.IsEmpty()) << text;
        const auto lines = capture.Lines();
        // Stops the test on a wrong count, since lines[0] below would be out of range when nothing
        // was logged.
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].level, RTLOG_ERROR);
        EXPECT_EQ(lines[0].text, std::string("The version ") + text + " is incorrect.");
    }
}

TEST(SemanticVersion, EmptyTextIsSilent)
{
    LogCapture capture;
    const SemanticVersionInfo v{CString("")};
    EXPECT_EQ(v.major + v.minor + v.patch, 0u);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(SemanticVersion, OrderComparesMajorThenMinorThenPatch)
{
    struct Case {
        const char* v;
        const char* floor;
        bool atLeast;
    };
    // Rows such as 1.0.9 against 2.0.5 catch a comparison that takes each number by itself: patch
    // 9 exceeds 5, yet major 1 against 2 has already decided.
    const Case cases[] = {
        {"0.59.6", "0.59.6", true},
        {"0.59.5", "0.59.6", false},
        {"0.60.0", "0.59.6", true},
        {"1.0.0", "0.59.6", true},
        {"0.59.7", "0.59.6", true},
        // A lower major never reaches a higher one, whatever its minor and patch.
        {"1.0.0", "2.0.0", false},
        {"1.5.0", "2.0.0", false},
        {"1.0.9", "2.0.5", false},
        {"2.0.0", "1.9.9", true},
        {"2.1.0", "2.0.9", true},
        {"2.0.1", "2.1.0", false},
        {"1.3.0-alpha.06", "1.3.0", true}, // pre-release never counts
    };
    for (const Case& c : cases) {
        LogCapture capture;
        EXPECT_EQ(
            SemanticVersionInfo::AtLeast(SemanticVersionInfo{CString(c.v)}, SemanticVersionInfo{CString(c.floor)}),
            c.atLeast)
            << c.v << " >= " << c.floor;
    }
}

TEST(SemanticVersion, CompatibilityWithThisRuntime)
{
    const QvSemanticVersion check;
    // The cases below depend on these versions. They accept 0.59.6 and later within majors 0 and
    // 1, and refuse 2.0.0, so a change of the runtime or stable version means working the table
    // out again.
    EXPECT_STREQ(QvSemanticVersion::GetRuntimeSDKVersion(), "1.3.0-alpha.06");
    EXPECT_EQ(check.RuntimeVersion().major, 1u);
    EXPECT_EQ(check.StableVersion().minor, 59u);
    struct Case {
        const char* version;
        bool compatible;
    };
    const Case cases[] = {
        {"0.59.6", true},  {"1.0.0", true},  {"1.3.0-alpha.06", true}, {"1.99.0+any", true}, {"0.60.1", true},
        {"0.59.5", false}, {"2.0.0", false}, {"0.1.0", false},         {"3.1.4", false},     {"", false},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        EXPECT_EQ(check.IsCompatible(CString(c.version)), c.compatible) << c.version;
        // Both entry points must give the same answer for the same version.
        EXPECT_EQ(check.CheckPackageCompatibility(CString("any.package"), CString(c.version)), c.compatible)
            << c.version;
    }
}

TEST(SemanticVersion, UnstableVersionsAreBelowTheStableOne)
{
    const QvSemanticVersion check;
    struct Case {
        const char* version;
        bool unstable;
    };
    // 0.59.5 and 0.59.6 sit on either side of the limit, and 0.60.0 shows that a higher minor
    // outweighs its lower patch.
    const Case cases[] = {{"0.59.5", true}, {"0.1.0", true}, {"0.59.6", false}, {"1.0.0", false}, {"0.60.0", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(check.IsUnstableVersion(SemanticVersionInfo{CString(c.version)}), c.unstable) << c.version;
    }
}

} // namespace
} // namespace VorneRuntime
