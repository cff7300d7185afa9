// Whole-file reads and writes, and the golden comparison.
#include "tests/support/file_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace QvTest {

// Reads and writes files in binary mode so bytes pass unchanged, and builds the golden check on
// both.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool UpdatingGolden()
{
    // Only presence counts, so even an empty value or "0" turns updating on.
    return std::getenv("QV_UPDATE_GOLDEN") != nullptr;
}

void ExpectGolden(const std::string& expectedPath, const std::string& actual)
{
    // Updating skips the comparison, so a mismatch cannot fail that run, but an unwritable path
    // throws.
    if (UpdatingGolden()) {
        WriteFile(expectedPath, actual);
        return;
    }
    EXPECT_EQ(ReadFile(expectedPath), actual) << "differs from " << expectedPath;
}

} // namespace QvTest
