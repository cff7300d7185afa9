// Byte-string search and counting natives over the two-way matcher.
#include <cstdlib>

#include "std/core/string_natives.h"
#include "std/core/two_way.h"

using Quorvel::Core::ForwardBytes;
using Quorvel::Core::ReversedBytes;
using Quorvel::Core::TwoWayMatcher;

namespace {

// Finds and counts byte patterns by building a two-way matcher from the pattern and running it
// over the text, with reversed accessors when the last occurrence is wanted. This check must come
// before the matcher is built, because the matcher needs a pattern of at least one byte. An empty
// pattern is therefore never found: the searches give -1 and the counts 0.
bool Searchable(const uint8_t* text, const uint8_t* pattern, int64_t textSize, int64_t patternSize)
{
    return text != nullptr && pattern != nullptr && patternSize > 0 && textSize >= patternSize;
}

// Calls visit(index) for each non-overlapping occurrence from the left; returns their count.
template <typename Visit>
int64_t ForEachOccurrence(const uint8_t* text, const uint8_t* pattern, int64_t textSize, int64_t patternSize,
                          Visit visit)
{
    if (!Searchable(text, pattern, textSize, patternSize)) {
        return 0;
    }
    TwoWayMatcher<ForwardBytes> matcher(ForwardBytes{pattern}, patternSize);
    ForwardBytes haystack{text};
    int64_t count = 0;
    // Resuming at at + patternSize keeps matches apart: "aa" in "aaaa" is found at 0 and 2, and
    // the next search from 4 lies past the last possible start, 2, and ends the loop.
    for (int64_t at = matcher.Find(haystack, textSize, 0); at >= 0;
         at = matcher.Find(haystack, textSize, at + patternSize)) {
        visit(count, at);
        ++count;
    }
    return count;
}

} // namespace

int64_t QV_CORE_IndexOfString(const uint8_t* text, const uint8_t* pattern, int64_t textSize, int64_t patternSize,
                              int64_t start)
{
    if (start < 0) {
        start = 0;
    }
    // The size check runs first, so the subtraction cannot go negative; comparing this way also
    // avoids start + patternSize, which could overflow for a huge start.
    if (!Searchable(text, pattern, textSize, patternSize) || start > textSize - patternSize) {
        return -1;
    }
    TwoWayMatcher<ForwardBytes> matcher(ForwardBytes{pattern}, patternSize);
    return matcher.Find(ForwardBytes{text}, textSize, start);
}

int64_t QV_CORE_LastIndexOfString(const uint8_t* text, const uint8_t* pattern, int64_t textSize, int64_t patternSize,
                                  int64_t start)
{
    if (start < 0) {
        start = 0;
    }
    if (!Searchable(text, pattern, textSize, patternSize) || start > textSize - patternSize) {
        return -1;
    }
    // An occurrence at j in the text is one at textSize - patternSize - j in the reversed text;
    // the reversed text is cut so that no occurrence starting before start is seen.
    TwoWayMatcher<ReversedBytes> matcher(ReversedBytes{pattern, patternSize}, patternSize);
    // For "ab" in "abcab" with start 1, the first 4 bytes of the reversed text are "bacb"; "ba"
    // matches at 0, which maps back to 5 - 2 - 0 = 3.
    int64_t reversed = matcher.Find(ReversedBytes{text, textSize}, textSize - start, 0);
    return reversed < 0 ? -1 : textSize - patternSize - reversed;
}

int64_t QV_CORE_CountString(const uint8_t* text, const uint8_t* pattern, int64_t textSize, int64_t patternSize)
{
    return ForEachOccurrence(text, pattern, textSize, patternSize, [](int64_t, int64_t) {});
}

int64_t* QV_CORE_CountAndIndexString(const uint8_t* text, const uint8_t* pattern, int64_t textSize, int64_t patternSize)
{
    int64_t count = QV_CORE_CountString(text, pattern, textSize, patternSize);
    size_t bytes = 0;
    // A count of zero still gets a block of one Int64, so null is kept for failure.
    if (!Quorvel::Core::StringNatives::IndexBlockBytes(count, bytes)) {
        return nullptr;
    }
    auto* block = static_cast<int64_t*>(std::malloc(bytes));
    if (block == nullptr) {
        return nullptr;
    }
    block[0] = count;
    // This second pass repeats the counting pass to fill the slots, so the text and pattern must
    // not change in between, or the writes could overrun the block.
    ForEachOccurrence(text, pattern, textSize, patternSize, [block](int64_t n, int64_t at) { block[n + 1] = at; });
    return block;
}
