// Display width over the generated trie and presentation leaves.
#include "utils/UnicodeWidth.h"

#include <vector>

namespace Quorvel::Unicode {

namespace {

// A leaf is 128 bytes holding one bit per code point, so it covers the 1024 code points that share
// c >> 10, from which callers pick the leaf. For U+2764 that block is 9, the byte 108 and the bit
// 4. A negative leaf means no match and is tested first, so it never becomes an index.
bool InLeaf(const uint8_t* leaves, int leaf, uint32_t c)
{
    return leaf >= 0 && ((leaves[leaf * 128 + ((c >> 3) & 0x7F)] >> (c & 7)) & 1) != 0;
}

// Printer columns of the tab (4) and of the other controls 0..8, 11..31 and 127 (8); 0 for
// everything else.
int ControlColumns(uint32_t c)
{
    if (c == '\t') {
        return 4;
    }
    return c <= 8 || (c >= 11 && c <= 31) || c == 127 ? 8 : 0;
}

} // namespace

int SingleCharWidth(uint32_t c, bool eastAsian)
{
    return c < 160 ? 1 : LookupWidth(c, eastAsian);
}

int DisplayWidth(unsigned int c, bool eastAsian)
{
    int control = ControlColumns(c);
    // Zero means "not handled above", not zero width: a line feed falls through here and gets 1.
    return control != 0 ? control : SingleCharWidth(c, eastAsian);
}

bool StartsEmojiPresentationSeq(uint32_t c)
{
    return InLeaf(EMOJI_PRESENTATION_LEAVES, EmojiPresentationLeaf(c >> 10), c);
}

bool StartsNonIdeographicTextPresentationSeq(uint32_t c)
{
    return InLeaf(TEXT_PRESENTATION_LEAVES, TextPresentationLeaf(c >> 10), c);
}

WidthAndInfo WidthInStr(uint32_t c, bool eastAsian, NextCharInfo next)
{
    if ((c == '<' || c == '=' || c == '>') && next == NextCharInfo::SOLIDUS_OVERLAY && eastAsian) {
        // A negated relation sign, which is ambiguous.
        return {2, NextCharInfo::NOTHING};
    }
    // Has to stay above the c <= 0xA0 branch, as does the relation sign test, since that branch
    // would return 1 for a low base and ignore next.
    if (next == NextCharInfo::EMOJI_PRESENTATION && StartsEmojiPresentationSeq(c)) {
        return {2, NextCharInfo::NOTHING};
    }
    if (c <= 0xA0) {
        if (c == '\n') {
            return {1, NextCharInfo::LINE_FEED};
        }
        // The line feed has already counted 1, so the pair takes one column; a carriage return
        // without one after it counts 1 itself.
        if (c == '\r' && next == NextCharInfo::LINE_FEED) {
            return {0, NextCharInfo::NOTHING};
        }
        return {1, NextCharInfo::NOTHING};
    }
    if (c >= 0xA4F8 && c <= 0xA4FB && next == NextCharInfo::LISU_TONE) {
        return {0, NextCharInfo::NOTHING};
    }
    if (c == 0x0338) {
        return {0, NextCharInfo::SOLIDUS_OVERLAY};
    }
    if (c == 0xA4FC || c == 0xA4FD) {
        return {1, NextCharInfo::LISU_TONE};
    }
    if (c == 0xFE0E) {
        return {0, NextCharInfo::TEXT_PRESENTATION};
    }
    if (c == 0xFE0F) {
        return {0, NextCharInfo::EMOJI_PRESENTATION};
    }
    // Comes before the table lookup, which would give the wide base its 2 columns.
    if (next == NextCharInfo::TEXT_PRESENTATION && !eastAsian && StartsNonIdeographicTextPresentationSeq(c)) {
        return {1, NextCharInfo::NOTHING};
    }
    return {LookupWidth(c, eastAsian), NextCharInfo::NOTHING};
}

namespace {

// Walks the code points from the last to the first; display mode gives the tab and the
// controls their printer columns, outside the context rules.
size_t TextWidth(StringRef text, bool eastAsian, bool display)
{
    std::vector<uint32_t> codePoints = text.ToUTF32();
    size_t width = 0;
    NextCharInfo next = NextCharInfo::NOTHING;
    // Runs backwards because a character's width can depend on the one after it, whose info is
    // carried in next.
    for (auto it = codePoints.rbegin(); it != codePoints.rend(); ++it) {
        uint32_t c = *it;
        int control = display ? ControlColumns(c) : 0;
        if (control != 0) {
            width += static_cast<size_t>(control);
            // A control ends any sequence, so what followed it must not reach the character before
            // it.
            next = NextCharInfo::NOTHING;
            continue;
        }
        WidthAndInfo step = WidthInStr(c, eastAsian, next);
        width += static_cast<size_t>(step.width);
        next = step.info;
    }
    return width;
}

} // namespace

size_t StrWidth(StringRef text, bool eastAsian)
{
    return TextWidth(text, eastAsian, false);
}

size_t DisplayWidth(StringRef text, bool eastAsian)
{
    // "\r\n" gives 9 here, 8 for the carriage return and 1 for the line feed, but 1 in StrWidth.
    return TextWidth(text, eastAsian, true);
}

} // namespace Quorvel::Unicode
