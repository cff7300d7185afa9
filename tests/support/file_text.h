// Whole files as byte strings, and expected files that QV_UPDATE_GOLDEN=1 rewrites.
#pragma once

#include <string>

namespace QvTest {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file's contents; throws std::runtime_error when it cannot be written.
void WriteFile(const std::string& path, const std::string& bytes);

// Whether QV_UPDATE_GOLDEN is set: golden comparisons then rewrite their expected files.
bool UpdatingGolden();
// Compares `actual` with the expected file, or rewrites the file while updating.
void ExpectGolden(const std::string& expectedPath, const std::string& actual);

} // namespace QvTest
