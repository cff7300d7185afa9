// Reads the database files line by line ("range ; value # comment") into per-code-point arrays.
#include "tests/utils/unicode_data_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace UtilsTest {

namespace {

// A carriage return is dropped at the end only, which lets files with CRLF line ends read the same
// as those with LF.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Calls each(first, last, fields) for every data line of the file.
void ForEachLine(const std::string& path,
                 const std::function<void(uint32_t, uint32_t, const std::vector<std::string>&)>& each)
{
    std::ifstream in(path);
    // ASSERT_TRUE records the failure and returns from this function only. The caller carries on
    // with the defaults it assigned beforehand.
    ASSERT_TRUE(in) << "cannot read " << path;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        if (Trim(line).empty()) {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, ';')) {
            fields.push_back(Trim(field));
        }
        const std::string& range = fields[0];
        // For "0041..005A" dots is 4, so first is read from "0041" and last from "005A", two
        // characters further on. For a single code point dots is npos, the whole field is read and
        // last equals first.
        size_t dots = range.find("..");
        uint32_t first = static_cast<uint32_t>(std::stoul(range.substr(0, dots), nullptr, 16));
        uint32_t last = dots == std::string::npos
            ? first
            : static_cast<uint32_t>(std::stoul(range.substr(dots + 2), nullptr, 16));
        each(first, last, fields);
    }
}

void ReadFlag(const std::string& path, const std::string& name, std::vector<bool>& flags)
{
    // The array gets its full size before the file is opened, so later indexing by code point
    // stays in bounds even when the file can't be read.
    flags.assign(CODE_POINTS, false);
    ForEachLine(path, [&](uint32_t first, uint32_t last, const std::vector<std::string>& f) {
        // One file lists many properties, so lines naming another property are passed over.
        if (f.size() > 1 && f[1] == name) {
            for (uint32_t c = first; c <= last; ++c) {
                flags[c] = true;
            }
        }
    });
}

void ReadValue(const std::string& path, std::vector<std::string>& values)
{
    values.assign(CODE_POINTS, "");
    ForEachLine(path, [&](uint32_t first, uint32_t last, const std::vector<std::string>& f) {
        for (uint32_t c = first; c <= last; ++c) {
            // Both ends of the range are included, and a later line for the same code point
            // replaces an earlier one.
            values[c] = f[1];
        }
    });
}

} // namespace

UnicodeData ReadUnicodeData(const std::string& dir)
{
    UnicodeData data;
    std::ifstream eaw(dir + "/EastAsianWidth.txt");
    std::string first;
    std::getline(eaw, first);
    // The version is the text between the first dash and ".txt" in the file's title line. If
    // either is absent, it stays empty and the version test fails.
    size_t dash = first.find('-'), txt = first.find(".txt");
    if (dash != std::string::npos && txt != std::string::npos) {
        data.version = first.substr(dash + 1, txt - dash - 1);
    }

    // UnicodeData.txt lists assigned code points, so whatever its rows don't reach has to start as
    // unassigned.
    data.category.assign(CODE_POINTS, "Cn");
    uint32_t rangeStart = 0;
    // UnicodeData.txt: code;name;category;... with <..., First> / <..., Last> pairs for ranges.
    std::ifstream in(dir + "/UnicodeData.txt");
    EXPECT_TRUE(in) << "cannot read " << dir << "/UnicodeData.txt";
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, ';')) {
            f.push_back(field);
        }
        if (f.size() < 3) {
            continue;
        }
        uint32_t c = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
        // A First row only remembers where the range begins, and the Last row that follows fills
        // it. 4E00 followed by 9FFF sets all of 0x4E00 to 0x9FFF. An ordinary row starts and ends
        // at its own code point.
        if (f[1].find(", First>") != std::string::npos) {
            rangeStart = c;
            continue;
        }
        uint32_t from = f[1].find(", Last>") != std::string::npos ? rangeStart : c;
        for (uint32_t k = from; k <= c; ++k) {
            data.category[k] = f[2];
        }
    }

    ReadValue(dir + "/EastAsianWidth.txt", data.eastAsian);
    ReadValue(dir + "/Scripts.txt", data.script);
    ReadFlag(dir + "/DerivedCoreProperties.txt", "Default_Ignorable_Code_Point", data.defaultIgnorable);
    ReadFlag(dir + "/PropList.txt", "Prepended_Concatenation_Mark", data.prependedMark);
    std::vector<std::string> hangul;
    ReadValue(dir + "/HangulSyllableType.txt", hangul);
    data.hangulVowelOrFinal.assign(CODE_POINTS, false);
    for (uint32_t c = 0; c < CODE_POINTS; ++c) {
        // Only lone vowels and finals are flagged. Leading consonants and whole syllables (L, LV,
        // LVT) keep the width their other properties give them.
        data.hangulVowelOrFinal[c] = hangul[c] == "V" || hangul[c] == "T";
    }
    ReadFlag(dir + "/emoji/emoji-data.txt", "Emoji_Presentation", data.emojiPresentation);

    std::ifstream variations(dir + "/emoji/emoji-variation-sequences.txt");
    EXPECT_TRUE(variations) << "cannot read the emoji variation sequences";
    while (std::getline(variations, line)) {
        line = line.substr(0, line.find('#'));
        unsigned base = 0, selector = 0;
        char style[16] = {};
        // Comment and blank lines don't yield all three fields and drop out here. %15s stops at a
        // space, so "emoji style" is read as "emoji", and 15 characters plus the terminator fill
        // the buffer exactly.
        if (sscanf(line.c_str(), "%x %x ; %15s", &base, &selector, style) == 3) {
            std::string kind = style;
            if (selector == 0xFE0F && kind == "emoji") {
                data.emojiStyleBases.insert(base);
            } else if (selector == 0xFE0E && kind == "text") {
                data.textStyleBases.insert(base);
            }
        }
    }
    return data;
}

// The rules are tried in order and the first match wins: zero width, then wide, then ambiguous,
// else 1. The order matters for a combining mark such as U+0300, which is also ambiguous in
// East_Asian_Width but must get 0, not 3.
std::vector<int> WidthClasses(const UnicodeData& data)
{
    // Unassigned code points of these blocks and planes are wide (UAX #11).
    const uint32_t wideDefaults[][2] = {
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
    std::vector<int> classes(CODE_POINTS);
    for (uint32_t c = 0; c < CODE_POINTS; ++c) {
        const std::string& gc = data.category[c];
        std::string eaw = data.eastAsian[c];
        // An unlisted code point is neutral unless it is also unassigned and inside one of the
        // wide ranges.
        if (eaw.empty()) {
            eaw = "N";
            for (const auto& r : wideDefaults) {
                if (gc == "Cn" && c >= r[0] && c <= r[1]) {
                    eaw = "W";
                }
            }
        }
        int widthClass = 1;
        if (gc == "Mn" || gc == "Me" || c == 0xAD || (gc == "Cf" && !data.prependedMark[c]) ||
            data.defaultIgnorable[c] || data.hangulVowelOrFinal[c]) {
            widthClass = 0;
        } else if (eaw == "W" || eaw == "F") {
            widthClass = 2;
        } else if (eaw == "A") {
            // Ambiguous letters that belong to a particular script count as narrow: Greek alpha
            // (U+03B1) gets 1, while the inverted exclamation mark (U+00A1), which is no letter,
            // gets 3.
            bool letterOfAScript = gc[0] == 'L' && data.script[c] != "Common";
            widthClass = letterOfAScript ? 1 : 3;
        }
        classes[c] = widthClass;
    }
    return classes;
}

} // namespace UtilsTest
