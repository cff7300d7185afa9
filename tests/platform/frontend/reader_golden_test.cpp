// Golden tests of the reader: the dump of the fixture holding every construct, and the one
// diagnostic of each malformed fixture. QV_UPDATE_GOLDEN=1 rewrites the expected files.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "quorvel/ast/dump.h"
#include "reader_fixture.h"

namespace {

TEST(ReaderGolden, AllConstructsDump)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, QvTest::ReadFile(QvTest::FixturePath("golden/all_constructs.qvo")), "all_constructs.qvo");
    // The message reads the first error only if there is one, so a failed parse that reported
    // nothing still fails cleanly here instead of indexing an empty list.
    ASSERT_TRUE(p.pkg) << (p.diag.GetErrors().empty() ? "" : p.diag.GetErrors()[0]);
    EXPECT_EQ(p.diag.GetErrorCount(), 0u);
    std::ostringstream out;
    Quorvel::AST::DumpTree(*p.pkg, p.sm, out);
    QvTest::ExpectGolden(QvTest::FixturePath("golden/all_constructs.dump"), out.str());
}

TEST(ReaderGolden, EveryMalformedFixtureGivesItsOneDiagnostic)
{
    namespace fs = std::filesystem;
    // Counts the fixtures tried. The final check needs it, since a directory without `.qvo` files
    // would otherwise pass with nothing tested.
    std::size_t cases = 0;
    for (const auto& entry : fs::directory_iterator(QvTest::FixturePath("malformed"))) {
        if (entry.path().extension() != ".qvo") {
            continue;
        }
        ++cases;
        std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        QvTest::Parsed p;
        QvTest::ParseInto(p, QvTest::ReadFile(entry.path().string()), name);
        EXPECT_FALSE(p.pkg);
        // Fatal because the first error is indexed below. It ends the whole test, so the remaining
        // fixtures are not tried after such a failure.
        ASSERT_EQ(p.diag.GetErrorCount(), 1u);
        fs::path expected = entry.path();
        expected.replace_extension(".err");
        // The newline is added because the stored message lacks the line end that the `.err` file
        // has.
        QvTest::ExpectGolden(expected.string(), p.diag.GetErrors()[0] + "\n");
    }
    EXPECT_GT(cases, 0u);
}

} // namespace
