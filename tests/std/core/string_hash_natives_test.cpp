// Rabin-Karp hashing and search, and the UTF-8 encoding of one code point.
#include <random>

#include "tests/std/core/string_natives_reference.h"

namespace {

using namespace StringNativesTest;

// Unsigned 32-bit arithmetic wraps modulo 2^32, so the reference powers and hashes below wrap
// without undefined behaviour.
constexpr uint32_t kP = 16777619u;

// P^e by repeated multiplication.
uint32_t DirectPower(int64_t e)
{
    // Starting at 1 makes an exponent of zero give 1, the power expected for an empty pattern.
    uint32_t r = 1;
    for (int64_t i = 0; i < e; ++i) {
        r *= kP;
    }
    return r;
}

// Forward hash as the sum of b[i] * P^(n-1-i); reverse as the sum of b[i] * P^i.
uint32_t DirectHash(const Bytes& b, bool reverse)
{
    uint32_t h = 0;
    const int64_t n = Size(b);
    for (int64_t i = 0; i < n; ++i) {
        // For bytes {a, b, c} the forward sum is a*P^2 + b*P + c and the reverse sum is a + b*P +
        // c*P^2. Each power is rebuilt from scratch, so the cost is quadratic and suits only short
        // inputs.
        h += b[static_cast<size_t>(i)] * DirectPower(reverse ? i : n - 1 - i);
    }
    return h;
}

// The nonzero defaults make an output that a native leaves unwritten fail the checks for hash 0
// and power 1.
struct Hashed {
    uint32_t hash = 0xDEAD;
    uint32_t power = 0xBEEF;
};

Hashed Hash(const Bytes& b, bool reverse)
{
    Hashed out;
    (reverse ? QV_CORE_HashStrRev : QV_CORE_HashStr)(b.data(), Size(b), &out.hash, &out.power);
    return out;
}

// The pattern must be hashed in the direction of the search, since the two directions weight the
// bytes differently. The spans only point into the vectors, which outlive the call.
int64_t Search(const Bytes& text, const Bytes& pattern, bool reverse)
{
    const Hashed h = Hash(pattern, reverse);
    const ByteSpan t{text.data(), Size(text)};
    const ByteSpan p{pattern.data(), Size(pattern)};
    return reverse ? QV_CORE_RabinKarpR(&t, &p, h.hash, h.power) : QV_CORE_RabinKarp(&t, &p, h.hash, h.power);
}

TEST(RabinKarp, HashAndPowerAgreeWithTheDirectFormula)
{
    std::mt19937_64 random(7);
    for (int64_t n : {0, 1, 2, 3, 7, 16, 40, 333}) {
        const Bytes b = DrawBytes(random, n);
        for (bool reverse : {false, true}) {
            const Hashed h = Hash(b, reverse);
            EXPECT_EQ(h.hash, DirectHash(b, reverse)) << n << " " << reverse;
            // The power is P^n for the pattern length n, not P^(n-1), and is the same in both
            // directions.
            EXPECT_EQ(h.power, DirectPower(n)) << n;
        }
    }
    // No bytes for a negative length: hash 0, power 1.
    const uint8_t x = 'x';
    for (auto* hash : {QV_CORE_HashStr, QV_CORE_HashStrRev}) {
        Hashed h;
        hash(&x, -4, &h.hash, &h.power);
        EXPECT_EQ(h.hash, 0u);
        EXPECT_EQ(h.power, 1u);
    }
    // The power of a long length (square-and-multiply against repeated multiplication).
    const Bytes zeros(1000003);
    // Zero bytes add nothing to the sum, so the hash stays 0 and the check rests on the power
    // alone.
    Hashed h;
    QV_CORE_HashStr(zeros.data(), Size(zeros), &h.hash, &h.power);
    EXPECT_EQ(h.hash, 0u);
    EXPECT_EQ(h.power, DirectPower(Size(zeros)));
}

TEST(RabinKarp, ThePartsRows)
{
    auto bytes = [](const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
    // Both results are start indexes counted from the front, or -1 without a match. Overlaps
    // count: "aa" in seven letters is last found at 7 - 2 = 5.
    struct Row {
        const char* text;
        const char* pattern;
        int64_t forward;
        int64_t backward;
    } rows[] = {
        {"abcdef", "abcdef", 0, 0}, // the pattern is the text
        {"abc", "abcd", -1, -1},    // the text is shorter
        {"abxyzabqq", "ab", 0, 5},  // at 0 and at 5
        {"abcde", "", 0, 5},        // the empty pattern: 0 forward, n backward
        {"", "", 0, 0},
        {"aaaaaaa", "aa", 0, 5},
        {"qqqqab", "ab", 4, 4},
        {"qqqqab", "ba", -1, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Search(bytes(row.text), bytes(row.pattern), false), row.forward) << row.text << " " << row.pattern;
        EXPECT_EQ(Search(bytes(row.text), bytes(row.pattern), true), row.backward) << row.text << " " << row.pattern;
    }
    const uint8_t t[] = "abc";
    const ByteSpan text{t, 3};
    // Hash 0 and power 1 are also the values of an empty pattern, which would match, so only the
    // length tells a negative span apart.
    const ByteSpan negative{t, -1};
    EXPECT_EQ(QV_CORE_RabinKarp(&text, &negative, 0, 1), -1);
    EXPECT_EQ(QV_CORE_RabinKarpR(&negative, &text, 0, 1), -1);
    EXPECT_EQ(QV_CORE_RabinKarpR(&text, &negative, 0, 1), -1);
}

TEST(RabinKarp, RandomCasesAgreeWithTheNaiveSearch)
{
    std::mt19937_64 random(0x4B);
    for (int i = 0; i < 50000; ++i) {
        const Bytes text = DrawBytes(random, static_cast<int64_t>(random() % 60));
        Bytes pattern;
        if (random() % 2 == 0 || text.empty()) {
            pattern = DrawBytes(random, static_cast<int64_t>(random() % 5));
        } else {
            // A pattern cut from the text guarantees a match. The + 1 in each modulus admits the
            // whole range: with 5 bytes and k = 5, at can only be 0.
            const size_t k = random() % (std::min<size_t>(text.size(), 12) + 1);
            const size_t at = random() % (text.size() - k + 1);
            pattern.assign(text.begin() + static_cast<std::ptrdiff_t>(at),
                           text.begin() + static_cast<std::ptrdiff_t>(at + k));
        }
        ASSERT_EQ(Search(text, pattern, false), NaiveFind(text, pattern)) << Hex(text) << " " << Hex(pattern);
        ASSERT_EQ(Search(text, pattern, true), NaiveFindLast(text, pattern)) << Hex(text) << " " << Hex(pattern);
    }
}

// An independent decoder of one well-formed sequence (surrogates included): its code point and length.
std::pair<uint32_t, int> Decode(const uint8_t* b)
{
    if (b[0] < 0x80) {
        return {b[0], 1};
    }
    const int n = b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : 2;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    uint32_t cp = b[0] & (0x7Fu >> n);
    for (int i = 1; i < n; ++i) {
        if ((b[i] & 0xC0) != 0x80) {
            // Length 0 equals no valid encoded length, so a bad continuation byte fails the
            // caller's comparison.
            return {0xFFFFFFFF, 0};
        }
        cp = (cp << 6) | (b[i] & 0x3F);
    }
    return {cp, n};
}

TEST(FromCharToUtf8, ThePartsRowsAndTheLimits)
{
    struct Row {
        uint32_t codePoint;
        Bytes bytes;
    } rows[] = {
        {0x00, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0xD800, {0xED, 0xA0, 0x80}}, // surrogates are written, as three bytes
        {0xDFFF, {0xED, 0xBF, 0xBF}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
    };
    for (const Row& row : rows) {
        // The filler shows which bytes were written: those after the sequence must keep it, and a
        // rejected code point must leave all four.
        uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        ASSERT_EQ(QV_CORE_FromCharToUtf8(row.codePoint, out), Size(row.bytes)) << row.codePoint;
        EXPECT_EQ(Bytes(out, out + row.bytes.size()), row.bytes) << row.codePoint;
        EXPECT_TRUE(std::all_of(out + row.bytes.size(), out + 4, [](uint8_t b) { return b == 0xEE; }));
    }
    for (uint32_t above : {0x110000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(QV_CORE_FromCharToUtf8(above, out), -1) << above;
        EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0xEE)) << above;
    }
}

TEST(FromCharToUtf8, EveryCodePointDecodesBack)
{
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Zeros are not continuation bytes, so a sequence written too short is caught by Decode.
        uint8_t out[4] = {};
        const int64_t n = QV_CORE_FromCharToUtf8(cp, out);
        const auto [decoded, length] = Decode(out);
        // Decode accepts overlong forms, for example C1 81 as 0x41, so the length is checked
        // separately against the shortest one.
        const int64_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        ASSERT_TRUE(n == shortest && length == n && decoded == cp) << std::hex << cp;
    }
}

} // namespace
