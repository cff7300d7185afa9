// The scanning engines over string and stream sources: integer conversions with their length
// modifiers and range checks, sized text conversions, suppression, literals, the end-of-input
// rule and refused formats.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/edgeguard/brindle_engines.h"
#include "tests/support/edgeguard_calls.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/temp_dir.h"

using namespace QvTest;

namespace {

// Runs BrindleInputS and BrindleInputSW on small inputs and compares the returned count or code,
// the stored values and the bytes around them. Scan and ScanWide turn a variable argument list
// into a va_list and build a string source for the call. Integer rows go through ScanInteger,
// which picks the destination type, and ScanInto, which checks that nothing past it was written.
// Tests that need a source of their own, for its length, its consumed count or a stream, fill one
// by hand and call ScanSource.
BrindleInputSource StringSource(const char* text)
{
    BrindleInputSource s = {};
    s.kind = BRINDLE_SOURCE_STRING;
    s.text = text;
    // The length leaves out the terminator, so the end of input comes from textBytes and not from
    // a zero character.
    s.textBytes = std::strlen(text);
    return s;
}

BrindleInputSource WideSource(const wchar_t* text)
{
    BrindleInputSource s = {};
    s.kind = BRINDLE_SOURCE_STRING;
    s.text = text;
    // The length is in bytes even for wide text: L"ab" gives 2 * sizeof(wchar_t).
    s.textBytes = std::wcslen(text) * sizeof(wchar_t);
    return s;
}

int ScanText(const char* input, const char* format, va_list ap)
{
    // The source lives only for this call, so its consumed count is lost; a test that wants it
    // must use ScanSource.
    BrindleInputSource source = StringSource(input);
    return BrindleInputS(&source, format, ap);
}
int ScanTextWide(const wchar_t* input, const wchar_t* format, va_list ap)
{
    BrindleInputSource source = WideSource(input);
    return BrindleInputSW(&source, format, ap);
}
QV_TEST_VA_TRAMPOLINE(int, Scan, (const char* input, const char* format, ...), format, ScanText(input, format, ap))
QV_TEST_VA_TRAMPOLINE(int, ScanWide, (const wchar_t* input, const wchar_t* format, ...), format,
                      ScanTextWide(input, format, ap))

// An integer destination followed by guard bytes: the store writes sizeof(T) bytes only.
template <class T>
struct Guarded {
    T value;
    // Byte alignment puts the guard directly after value without padding, so a store that is too
    // wide lands here.
    unsigned char guard[8];
};

// Scans one integer into a T and widens it to long long for comparison. The largest unsigned long
// long becomes -1 on the way, which is the value its table row expects.
template <class T>
int ScanInto(const char* input, const char* format, long long& out, bool& guardIntact)
{
    Guarded<T> g;
    // Value and guard are both marked before the scan; marking later would wipe out the evidence
    // of a wide store.
    std::memset(&g, kMarker, sizeof g);
    int r = Scan(input, format, &g.value);
    // After a failed scan value still holds marker bytes, so out is given as 0, the value the
    // failing rows expect.
    out = r == 1 ? static_cast<long long>(g.value) : 0;
    guardIntact = true;
    for (unsigned char b : g.guard)
        guardIntact = guardIntact && b == kMarker;
    return r;
}

// Picks the destination type from the format's length modifier and conversion.
int ScanInteger(const char* input, const char* format, long long& out, bool& guardIntact)
{
    std::string f(format);
    // The letters are searched in the whole format, so this suits formats with a single conversion
    // and no literal text.
    bool isSigned = f.find('d') != std::string::npos || f.find('i') != std::string::npos;
    auto has = [&](const char* m) { return f.find(m) != std::string::npos; };
    // The doubled modifiers are tested before the single ones because a search for h also finds
    // hh, and l also finds ll. In the other order %hhd would get a short and read back one stored
    // byte beside one marker byte.
    if (has("hh"))
        return isSigned ? ScanInto<signed char>(input, format, out, guardIntact)
                        : ScanInto<unsigned char>(input, format, out, guardIntact);
    if (has("h"))
        return isSigned ? ScanInto<short>(input, format, out, guardIntact)
                        : ScanInto<unsigned short>(input, format, out, guardIntact);
    if (has("ll"))
        return isSigned ? ScanInto<long long>(input, format, out, guardIntact)
                        : ScanInto<unsigned long long>(input, format, out, guardIntact);
    if (has("l"))
        return isSigned ? ScanInto<long>(input, format, out, guardIntact)
                        : ScanInto<unsigned long>(input, format, out, guardIntact);
    if (has("j"))
        return isSigned ? ScanInto<intmax_t>(input, format, out, guardIntact)
                        : ScanInto<uintmax_t>(input, format, out, guardIntact);
    if (has("z"))
        return ScanInto<size_t>(input, format, out, guardIntact);
    if (has("t"))
        return ScanInto<ptrdiff_t>(input, format, out, guardIntact);
    return isSigned ? ScanInto<int>(input, format, out, guardIntact)
                    : ScanInto<unsigned>(input, format, out, guardIntact);
}

} // namespace

TEST(BrindleInputS, IntegerConversions)
{
    struct Case {
        const char* input;
        const char* format;
        int result;
        long long value;
    };
    // Values outside the destination's range are refused, not wrapped: 128 for %hhd gives 0. A
    // minus sign is still accepted for unsigned types, so -1 with %u gives 4294967295. A width
    // counts the sign: -12 with %1d spends its one character on the minus and finds no digit. With
    // %i the leading 0 of 08 selects octal, where 8 is no digit, so the scan stops and stores 0.
    // The %ld and %lu rows fit in 32 bits and so hold for either width of long.
    const Case cases[] = {
        {"42", "%d", 1, 42},
        {"-17", "%d", 1, -17},
        {"+5", "%d", 1, 5},
        {"  \t\n 8", "%d", 1, 8},
        {"2147483647", "%d", 1, 2147483647},
        {"2147483648", "%d", 0, 0},
        {"-2147483648", "%d", 1, -2147483647LL - 1},
        {"-2147483649", "%d", 0, 0},
        {"127", "%hhd", 1, 127},
        {"128", "%hhd", 0, 0},
        {"-128", "%hhd", 1, -128},
        {"255", "%hhu", 1, 255},
        {"256", "%hhu", 0, 0},
        {"32767", "%hd", 1, 32767},
        {"-32769", "%hd", 0, 0},
        {"65535", "%hu", 1, 65535},
        {"-5", "%ld", 1, -5},
        {"2147483647", "%lu", 1, 2147483647},
        {"9223372036854775807", "%lld", 1, std::numeric_limits<long long>::max()},
        {"9223372036854775808", "%lld", 0, 0},
        {"-9223372036854775808", "%lld", 1, std::numeric_limits<long long>::min()},
        {"18446744073709551615", "%llu", 1, -1},
        {"18446744073709551616", "%llu", 0, 0},
        {"99999999999999999999999", "%llu", 0, 0},
        {"-1", "%u", 1, 4294967295LL},
        {"-9", "%jd", 1, -9},
        {"123", "%zu", 1, 123},
        {"-3", "%td", 1, -3},
        {"0x1f", "%x", 1, 31},
        {"1F", "%X", 1, 31},
        {"0X1f", "%x", 1, 31},
        {"0x", "%x", 0, 0},
        {"017", "%o", 1, 15},
        {"8", "%o", 0, 0},
        {"0x10", "%i", 1, 16},
        {"010", "%i", 1, 8},
        {"10", "%i", 1, 10},
        {"-0x10", "%i", 1, -16},
        {"08", "%i", 1, 0},
        {"12345", "%3d", 1, 123},
        {"-12", "%1d", 0, 0},
        {"-", "%d", 0, 0},
        {"abc", "%d", 0, 0},
        {"", "%d", BRINDLE_SCAN_EOF, 0},
        {"   ", "%d", BRINDLE_SCAN_EOF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on \"" + c.input + "\"");
        long long value = 0;
        bool guardIntact = false;
        EXPECT_EQ(ScanInteger(c.input, c.format, value, guardIntact), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_TRUE(guardIntact);
    }
}

TEST(BrindleInputS, SizedTextConversions)
{
    struct Case {
        const char* input;
        const char* format;
        size_t size;
        int result;
        const char* text; // what dest holds; null: dest[0] is zero
        size_t length;    // %c: the characters stored (no terminator)
    };
    // For %s and sets the size includes the terminator: hello fits in 6 and is refused in 5, never
    // cut short. %c stores no terminator, so %3c needs just 3. Only %s skips leading blanks; %c
    // takes the blank itself and a set fails on it. A ] directly after the opening bracket belongs
    // to the set, and - matches itself when it comes first or in the reversed z-a.
    const Case cases[] = {
        {"hello world", "%s", 16, 1, "hello", 0},
        {"hello", "%s", 6, 1, "hello", 0},
        {"hello", "%s", 5, 0, nullptr, 0},
        {"hello", "%3s", 4, 1, "hel", 0},
        {"hello", "%s", 1, 0, nullptr, 0},
        {"  lead", "%s", 8, 1, "lead", 0},
        {"abc", "%c", 1, 1, "a", 1},
        {" x", "%c", 1, 1, " ", 1},
        {"abc", "%3c", 3, 1, "abc", 3},
        {"abc", "%3c", 2, 0, nullptr, 0},
        {"ab", "%3c", 3, BRINDLE_SCAN_EOF, nullptr, 0},
        {"abc123", "%[a-z]", 8, 1, "abc", 0},
        {"abc123", "%[^0-9]", 8, 1, "abc", 0},
        {"]x]y", "%[]x]", 8, 1, "]x]", 0},
        {"a-b-c", "%[-ab]", 8, 1, "a-b-", 0},
        {"z-a", "%[z-a]", 8, 1, "z-a", 0},
        {"123", "%[a-z]", 8, 0, nullptr, 0},
        {"abcdef", "%[a-z]", 4, 0, nullptr, 0},
        {"abcdef", "%3[a-z]", 4, 1, "abc", 0},
        {" abc", "%[a-z]", 8, 0, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on \"" + c.input + "\" size " + std::to_string(c.size));
        GuardedBuffer<char> buf(c.size);
        EXPECT_EQ(Scan(c.input, c.format, buf.data(), c.size), c.result);
        EXPECT_TRUE(buf.GuardsIntact());
        if (c.text == nullptr) {
            EXPECT_EQ(buf[0], '\0');
        } else if (c.length != 0) {
            // There is no terminator to stop at after %c, so the comparison goes by length.
            EXPECT_EQ(std::string(buf.data(), c.length), c.text);
        } else {
            EXPECT_TRUE(buf.Holds(c.text)) << std::string(buf.data(), c.size);
        }
    }
}

TEST(BrindleInputS, SizeZeroWritesNothing)
{
    GuardedBuffer<char> buf(4);
    // The size is written as size_t because a plain 0 would pass through the variable arguments as
    // an int. With no room at all, not even the zero that marks a failed conversion may be stored.
    EXPECT_EQ(Scan("abc", "%s", buf.data(), size_t{0}), 0);
    EXPECT_EQ(Scan("abc", "%c", buf.data(), size_t{0}), 0);
    EXPECT_EQ(Scan("abc", "%[a-c]", buf.data(), size_t{0}), 0);
    EXPECT_TRUE(buf.Untouched());
}

TEST(BrindleInputS, WideDestinationsFromBytes)
{
    GuardedBuffer<wchar_t> word(4);
    GuardedBuffer<wchar_t> ch(1);
    // The set stops at the exclamation mark, which %lc then takes. Three letters and the
    // terminator fill word exactly, while ch needs a single element.
    EXPECT_EQ(Scan("xyz!", "%l[a-z]%lc", word.data(), size_t{4}, ch.data(), size_t{1}), 2);
    EXPECT_TRUE(word.Holds(L"xyz"));
    EXPECT_EQ(ch[0], L'!');
    EXPECT_TRUE(word.GuardsIntact());
    EXPECT_TRUE(ch.GuardsIntact());
}

TEST(BrindleInputS, SuppressedConversionsTakeNoArguments)
{
    int a = 0;
    char word[4] = {};
    char c = 0;
    // The result counts stored values only, so two conversions with one suppressed give 1.
    EXPECT_EQ(Scan("1 2", "%*d %d", &a), 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(Scan("skipped 7", "%*s %d", &a), 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(Scan("xy", "%*c%c", &c, size_t{1}), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(Scan("abc12 de", "%*[a-z]%d %s", &a, word, sizeof word), 2);
    EXPECT_EQ(a, 12);
    EXPECT_STREQ(word, "de");
    // A suppressed %s has no size to exceed, so a word of any length may be skipped.
    EXPECT_EQ(Scan("longer-than-any-buffer 3", "%*s %d", &a), 1);
    EXPECT_EQ(a, 3);
}

TEST(BrindleInputS, LiteralsAndEndOfInput)
{
    struct Case {
        const char* input;
        const char* format;
        int result;
    };
    // White space in the format matches any amount, even none, so "%d , %d" accepts 5,6. Input
    // that ends before the first conversion gives BRINDLE_SCAN_EOF, but 5 with "%*d%d" gives 0
    // because a suppressed conversion has already succeeded. An empty format asks for no input and
    // gives 0 even on an empty text.
    const Case cases[] = {
        {"a=5", "a=%d", 1}, {"b=5", "a=%d", 0},    {"5%", "%d%%", 1},
        {"5 %", "%d%%", 1}, {"5 ,6", "%d ,%d", 2}, {"5,6", "%d , %d", 2},
        {"5", "%d %d", 1},  {"5", "%*d%d", 0},     {"a", "a%d", BRINDLE_SCAN_EOF},
        {"", "", 0},        {"x", "", 0},          {"", "%%", BRINDLE_SCAN_EOF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on \"" + c.input + "\"");
        int a = 0, b = 0;
        EXPECT_EQ(Scan(c.input, c.format, &a, &b), c.result);
    }
}

TEST(BrindleInputS, RefusedFormatsAndArguments)
{
    struct Case {
        const char* format;
        int result;
    };
    // A bad conversion decides the result even after a good one: "%d%n" on 5 gives
    // BRINDLE_SCAN_BAD_FORMAT and not 1.
    const Case cases[] = {
        {"%n", BRINDLE_SCAN_BAD_FORMAT},  {"%d%n", BRINDLE_SCAN_BAD_FORMAT}, {"%f", BRINDLE_SCAN_BAD_FORMAT},
        {"%p", BRINDLE_SCAN_BAD_FORMAT},  {"%0d", BRINDLE_SCAN_BAD_FORMAT},  {"%[abc", BRINDLE_SCAN_BAD_FORMAT},
        {"%", BRINDLE_SCAN_BAD_FORMAT},   {"%Ls", BRINDLE_SCAN_BAD_FORMAT},  {"%Ld", BRINDLE_SCAN_BAD_FORMAT},
        {"%hs", BRINDLE_SCAN_BAD_FORMAT}, {"%llc", BRINDLE_SCAN_BAD_FORMAT}, {"%99999999999d", BRINDLE_SCAN_BAD_FORMAT},
        {"%y", BRINDLE_SCAN_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        int a = 0;
        EXPECT_EQ(Scan("5", c.format, &a, size_t{1}), c.result);
    }
    EXPECT_EQ(Scan("5", "%d", static_cast<int*>(nullptr)), BRINDLE_SCAN_BAD_ARGUMENT);
    EXPECT_EQ(Scan("ab", "%s", static_cast<char*>(nullptr), size_t{4}), BRINDLE_SCAN_BAD_ARGUMENT);
    BrindleInputSource unknown = {};
    unknown.kind = 3;
    int a = 0;
    EXPECT_EQ(ScanSource(&unknown, "%d", &a), BRINDLE_SCAN_BAD_ARGUMENT);
    BrindleInputSource noStream = {};
    noStream.kind = BRINDLE_SOURCE_STREAM;
    EXPECT_EQ(ScanSource(&noStream, "%d", &a), BRINDLE_SCAN_BAD_ARGUMENT);
    // Neither refused source led to a store.
    EXPECT_EQ(a, 0);
}

TEST(BrindleInputS, StringSourceEndsAtItsLength)
{
    const char text[] = "123456";
    BrindleInputSource source = {};
    source.kind = BRINDLE_SOURCE_STRING;
    source.text = text;
    // Six digits are there but the source ends after three, so the number is 123 and not 123456.
    source.textBytes = 3;
    int a = 0;
    EXPECT_EQ(ScanSource(&source, "%d", &a), 1);
    EXPECT_EQ(a, 123);
    EXPECT_EQ(source.consumed, 3u);
}

TEST(BrindleInputS, StreamSourceReturnsItsLookAhead)
{
    TempInput input("12;34");
    BrindleInputSource source = {};
    source.kind = BRINDLE_SOURCE_STREAM;
    source.stream = input.stream();
    int a = 0;
    EXPECT_EQ(ScanSource(&source, "%d", &a), 1);
    EXPECT_EQ(a, 12);
    // The engine has to read the semicolon to learn that 12 has ended, and must put it back for
    // the next reader of the stream.
    EXPECT_EQ(std::fgetc(input.stream()), ';');
    BrindleInputSource again = {};
    again.kind = BRINDLE_SOURCE_STREAM;
    again.stream = input.stream();
    // A new source carries on where the stream stands. The input ends after 34, so the second %d
    // adds nothing to the count.
    EXPECT_EQ(ScanSource(&again, "%d%d", &a, &a), 1);
    EXPECT_EQ(a, 34);
}

TEST(BrindleInputSW, WideConversions)
{
    int n = 0;
    GuardedBuffer<wchar_t> wide(8);
    GuardedBuffer<char> narrow(8);
    GuardedBuffer<wchar_t> ch(2);
    // In a wide format %s still fills a narrow buffer, and %ls a wide one. The blank before %2lc
    // is needed because %lc does not skip white space itself.
    EXPECT_EQ(ScanWide(L"-12 wide narrow xy", L"%d %ls %s %2lc", &n, wide.data(), size_t{8}, narrow.data(), size_t{8},
                       ch.data(), size_t{2}),
              4);
    EXPECT_EQ(n, -12);
    EXPECT_TRUE(wide.Holds(L"wide"));
    EXPECT_TRUE(narrow.Holds("narrow"));
    EXPECT_EQ(ch[0], L'x');
    EXPECT_EQ(ch[1], L'y');
    EXPECT_TRUE(wide.GuardsIntact() && narrow.GuardsIntact() && ch.GuardsIntact());
}

TEST(BrindleInputSW, NarrowDestinationRefusesWideCharacters)
{
    GuardedBuffer<char> narrow(8);
    // Character 0x263a does not fit in one byte, so the whole conversion is refused and the a
    // before it is not kept.
    EXPECT_EQ(ScanWide(L"a\x263a", L"%s", narrow.data(), size_t{8}), 0);
    EXPECT_EQ(narrow[0], '\0');
    EXPECT_TRUE(narrow.GuardsIntact());
    GuardedBuffer<char> bytes(8);
    // 0xe9 does fit and is stored as that single byte, without any multibyte encoding.
    EXPECT_EQ(ScanWide(L"\x00e9t\x00e9", L"%s", bytes.data(), size_t{8}), 1);
    EXPECT_TRUE(bytes.Holds("\xe9t\xe9"));
}

TEST(BrindleInputSW, SizesCountWideCharacters)
{
    GuardedBuffer<wchar_t> word(3);
    // Three letters and the terminator need four elements, one more than the size allows. Two
    // letters fit below, which would fail if the size were taken as bytes.
    EXPECT_EQ(ScanWide(L"abc", L"%ls", word.data(), size_t{3}), 0);
    EXPECT_EQ(word[0], L'\0');
    EXPECT_TRUE(word.GuardsIntact());
    EXPECT_EQ(ScanWide(L"ab", L"%l[a-b]", word.data(), size_t{3}), 1);
    EXPECT_TRUE(word.Holds(L"ab"));
}
