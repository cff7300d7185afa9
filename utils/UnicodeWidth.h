// Terminal columns of code points and UTF-8 texts: East Asian Width with zero-width characters,
// presentation selectors and a few combining sequences, in a normal or an East Asian context
// (where ambiguous characters take two columns).
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel/unicode/string_ref.h"
#include "utils/unicode_width_tables.h"

namespace Quorvel::Unicode {

// What a character tells the one before it (texts are measured from their end).
enum class NextCharInfo : uint8_t {
    NOTHING = 0,
    LINE_FEED = 1,         // U+000A
    SOLIDUS_OVERLAY = 2,   // U+0338
    LISU_TONE = 3,         // U+A4FC, U+A4FD
    TEXT_PRESENTATION = 4, // U+FE0E
    EMOJI_PRESENTATION = 5 // U+FE0F
};

struct WidthAndInfo {
    int width;
    NextCharInfo info; // for the character before this one
};

// Width from the tables: 0, 1 or 2; an ambiguous character is 2 when eastAsian, else 1. Inline:
// three dependent loads, cheaper than a call.
inline int LookupWidth(uint32_t c, bool eastAsian)
{
    uint32_t block1 = TABLES_0[(c >> 13) & 0xFF];
    uint32_t block2 = TABLES_1[block1 * 128 + ((c >> 6) & 0x7F)];
    uint32_t packed = TABLES_2[block2 * 16 + ((c >> 2) & 0xF)];
    int widthClass = static_cast<int>((packed >> ((c & 3) * 2)) & 3);
    return widthClass == 3 ? (eastAsian ? 2 : 1) : widthClass;
}
// 1 below U+00A0, else LookupWidth.
int SingleCharWidth(uint32_t c, bool eastAsian);
// The columns a message printer gives c: 8 for controls other than tab and line feed (0..8,
// 11..31, 127), 4 for the tab, 1 for the line feed, printable ASCII and 128..159; else LookupWidth.
int DisplayWidth(unsigned int c, bool eastAsian);

// Width of c followed by a character that said next.
WidthAndInfo WidthInStr(uint32_t c, bool eastAsian, NextCharInfo next);
// Sum of the widths of the text's code points in context.
size_t StrWidth(StringRef text, bool eastAsian);
// The same, a tab counting 4 and the controls 0..8, 11..31 and 127 counting 8 each.
size_t DisplayWidth(StringRef text, bool eastAsian);

// c followed by U+FE0F is an emoji presentation sequence (and c alone is not wide).
bool StartsEmojiPresentationSeq(uint32_t c);
// c followed by U+FE0E is a text presentation sequence of a base that is wide alone.
bool StartsNonIdeographicTextPresentationSeq(uint32_t c);

} // namespace Quorvel::Unicode
