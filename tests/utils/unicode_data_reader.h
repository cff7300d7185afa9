// The tests' own reading of the Unicode database files and their own width classification,
// to hold the generated tables against.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace UtilsTest {

constexpr uint32_t CODE_POINTS = 0x110000;

struct UnicodeData {
    std::string version;                  // from EastAsianWidth.txt's first line
    std::vector<std::string> category;    // general category per code point ("Cn" unassigned)
    std::vector<std::string> eastAsian;   // East_Asian_Width per listed code point, "" unlisted
    std::vector<std::string> script;      // Script per listed code point
    std::vector<bool> defaultIgnorable;   // Default_Ignorable_Code_Point
    std::vector<bool> prependedMark;      // Prepended_Concatenation_Mark
    std::vector<bool> hangulVowelOrFinal; // Hangul_Syllable_Type V or T
    std::vector<bool> emojiPresentation;  // Emoji_Presentation
    std::set<uint32_t> emojiStyleBases;   // bases of "base FE0F ; emoji style"
    std::set<uint32_t> textStyleBases;    // bases of "base FE0E ; text style"
};

// Reads the files under dir; a file that cannot be read fails the calling test (empty data).
UnicodeData ReadUnicodeData(const std::string& dir);

// Width class (0, 1, 2, 3 = ambiguous) of every code point by the rules the tables follow.
std::vector<int> WidthClasses(const UnicodeData& data);

} // namespace UtilsTest
