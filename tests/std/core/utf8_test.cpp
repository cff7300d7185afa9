// UTF-8: every validation and decoding message with its storage index, a differential run
// against an independent table automaton, the block path against the byte walk, the round trip
// of every scalar value, and the ASCII predicates and mappings of Rune and UInt8.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "std/core/char_extension.h"
#include "std/core/index_out_of_bounds_exception.h"
#include "std/core/string.h"
#include "std/core/string_builder.h"
#include "std/core/string_common.h"
#include "tests/std/core/thrown.h"

namespace Utf8Tests {
namespace {

using namespace Quorvel::Core;
using StdCoreTests::Thrown;
using StdCoreTests::ThrownBy;

// Storage holding `prefix` filler bytes, then the bytes; the window covers the bytes.
Array<UInt8> Window(const std::vector<UInt8>& bytes, Int64 prefix = 0)
{
    // The window's length excludes the filler, so byte i of the input lies at storage index prefix
    // + i. Tests use this to tell storage indexes from window indexes.
    const auto n = static_cast<Int64>(bytes.size());
    RawArray<UInt8>* raw = NewRawArray<UInt8>(prefix + n);
    // The filler is plain ASCII, so reading it by mistake causes no fault of its own; the mistake
    // shows up as a wrong index or wrong content.
    std::memset(raw->Elements(), 'x', static_cast<size_t>(prefix));
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (n != 0) {
        std::memcpy(raw->Elements() + prefix, bytes.data(), bytes.size());
    }
    return Array<UInt8>::make(raw, prefix, n);
}

// Builds the expected side of a comparison with ThrownBy, so class name and message are checked
// together.
Thrown Invalid(std::string message)
{
    return {"IllegalArgumentException", std::move(message)};
}

// Each message holds one '@' where the fault's index goes, which lets the same case be checked at
// several storage positions.
struct MessageCase {
    std::vector<UInt8> bytes;
    std::string message; // with the fault at storage index 0 + shift below
};

TEST(Utf8Validation, EveryMessageWithItsStorageIndex)
{
    // Several cases fix the order of the checks. E2 41 is reported as too short, although 41 could
    // not follow E2 anyway. E0 80 41 is reported as not a 3-byte encoding, because the form of all
    // following bytes is examined before the overlong range. F5 80 asks for 4 bytes before its
    // value is judged.
    const MessageCase cases[] = {
        {{0xC0, 0x80}, "Invalid UTF-8: byte sequence starting at index '@' is not a valid 2-byte UTF-8 encoding."},
        {{0xC1, 0xBF}, "Invalid UTF-8: byte sequence starting at index '@' is not a valid 2-byte UTF-8 encoding."},
        {{0xC3, 0x41}, "Invalid UTF-8: byte sequence starting at index '@' is not a valid 2-byte UTF-8 encoding."},
        {{0xE0, 0x80, 0x80}, "Invalid UTF-8: overlong encoding at index '@' (code point should use 2 bytes, not 3)."},
        {{0xE0, 0x80, 0x41},
         "Invalid UTF-8: byte sequence starting at index '@' is not a valid 3-byte UTF-8 encoding."},
        {{0xED, 0xA0, 0x80}, "Invalid UTF-8: surrogate code point U+D800-U+DFFF is not allowed at index '@'."},
        {{0xF0, 0x80, 0x80, 0x80},
         "Invalid UTF-8: overlong encoding at index '@' (code point should use 3 bytes, not 4)."},
        {{0xF4, 0x90, 0x80, 0x80}, "Invalid UTF-8: code point at index '@' exceeds Unicode maximum U+10FFFF."},
        {{0xF5, 0x80, 0x80, 0x80}, "Invalid UTF-8: code point at index '@' exceeds Unicode maximum U+10FFFF."},
        {{0xF0, 0x90, 0x41, 0x80},
         "Invalid UTF-8: byte sequence starting at index '@' is not a valid 4-byte UTF-8 encoding."},
        {{0x80}, "Invalid UTF-8: unexpected continuation byte '128' at index '@' (missing leading byte)."},
        {{0xF8}, "Invalid UTF-8: byte '248' at index '@' is not a valid UTF-8 leading byte."},
        {{0xFF, 0x80}, "Invalid UTF-8: byte '255' at index '@' is not a valid UTF-8 leading byte."},
        {{0xE2, 0x82}, "Invalid UTF-8: need 3 bytes from index '@', but only '2' byte(s) available."},
        {{0xF5, 0x80}, "Invalid UTF-8: need 4 bytes from index '@', but only '2' byte(s) available."},
        {{0xC3}, "Invalid UTF-8: need 2 bytes from index '@', but only '1' byte(s) available."},
        {{0xE2, 0x41}, "Invalid UTF-8: need 3 bytes from index '@', but only '2' byte(s) available."},
    };
    // The fault after two valid bytes, in a window that starts at storage index 10: index 12.
    for (const MessageCase& c : cases) {
        // Prefix 0 puts the fault at storage index 2, prefix 10 at 12. An index counted from the
        // window's start would pass the first and fail the second.
        for (Int64 prefix : {Int64{0}, Int64{10}}) {
            std::vector<UInt8> bytes = {'o', 'k'};
            bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
            const Array<UInt8> window = Window(bytes, prefix);
            std::string expected = c.message;
            // Replaces the single placeholder; for prefix 10 "index '@'" becomes "index '12'".
            expected.replace(expected.find('@'), 1, std::to_string(prefix + 2));
            SCOPED_TRACE(expected);
            // checkInvalid takes the raw storage with absolute start and end positions, whereas
            // the String and StringBuilder calls below take the window itself.
            EXPECT_EQ(ThrownBy([&] { checkInvalid(window.rawptr, window.start, window.start + window.len); }),
                      Invalid(expected));
            EXPECT_EQ(ThrownBy([&] { (void)String::fromUtf8(window); }), Invalid(expected));
            // The same input gives a plain false here, with no exception.
            EXPECT_FALSE(String::checkUtf8Encoding(window));
            StringBuilder* sb = New<StringBuilder>();
            EXPECT_EQ(ThrownBy([&] { sb->appendFromUtf8(window); }), Invalid(expected));
            // A refused append is all or nothing: even the valid "ok" ahead of the fault must not
            // stay in the builder.
            EXPECT_EQ(sb->size(), 0);
            EXPECT_EQ(sb->capacity(), 32);
        }
    }
}

TEST(Utf8Validation, ValidTextPassesEverywhere)
{
    // Besides ordinary runes of each width, the text ends with the edges of the valid ranges:
    // U+D7FF and U+E000 on both sides of the surrogates, and U+10FFFF, the highest code point.
    const std::string text = "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF";
    const Array<UInt8> window = Window(std::vector<UInt8>(text.begin(), text.end()), 3);
    // An empty Thrown means that the call returned normally.
    EXPECT_EQ(ThrownBy([&] { checkInvalid(window.rawptr, window.start, window.start + window.len); }), Thrown{});
    EXPECT_TRUE(String::checkUtf8Encoding(window));
    const String s = String::fromUtf8(window);
    EXPECT_EQ(s.View(), text);
    EXPECT_NE(s.myData, window.rawptr) << "a copy";
    // Zero bytes count as valid text, and appending them below must leave the builder's content as
    // it was.
    EXPECT_TRUE(String::checkUtf8Encoding(Window({})));
    StringBuilder* sb = New<StringBuilder>();
    sb->appendFromUtf8(window);
    sb->appendFromUtf8(Window({}));
    EXPECT_EQ(sb->toString().View(), text);
}

TEST(Utf8Validation, UncheckedAppendTakesAnyBytes)
{
    StringBuilder* sb = New<StringBuilder>();
    const Array<UInt8> bad = Window({0xFF});
    // The checked append refuses FF first. The size of 1 after the unchecked append then shows
    // that the refused attempt added nothing.
    EXPECT_EQ(ThrownBy([&] { sb->appendFromUtf8(bad); }).className, "IllegalArgumentException");
    sb->appendFromUtf8Unchecked(bad);
    EXPECT_EQ(sb->size(), 1);
    EXPECT_EQ(sb->toString().View(), "\xFF");
    EXPECT_FALSE(String::checkUtf8Encoding(Window({0x80})));
}

TEST(Utf8Validation, SequenceChecksAndTheirTwins)
{
    struct Case {
        std::vector<UInt8> bytes;
        // Selects the function under test from the arrays below; it need not equal the number of
        // bytes, as the cut F0 9F 98 with width 4 shows.
        int width;
        // Zero can serve as the mark because U+0000 is encoded in one byte, so no valid sequence
        // of width 2 to 4 decodes to it.
        UInt32 rune; // 0: invalid
    };
    // The invalid cases sit just past a limit. C1 A9 would give 0x69, which fits in one byte; E0
    // 9F BF gives 0x7FF, which fits in two; F0 8F BF BF gives 0xFFFF, which fits in three. For a
    // valid one, E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC.
    const Case cases[] = {
        {{0xC3, 0xA9}, 2, 0xE9},
        {{0xC1, 0xA9}, 2, 0},
        {{0xDF, 0xBF}, 2, 0x7FF},
        {{0xE2, 0x82, 0xAC}, 3, 0x20AC},
        {{0xED, 0x9F, 0xBF}, 3, 0xD7FF},
        {{0xED, 0xA0, 0x80}, 3, 0},
        {{0xE0, 0x9F, 0xBF}, 3, 0},
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 0x1F600},
        {{0xF4, 0x8F, 0xBF, 0xBF}, 4, 0x10FFFF},
        {{0xF4, 0x90, 0x80, 0x80}, 4, 0},
        {{0xF0, 0x8F, 0xBF, 0xBF}, 4, 0},
        {{0xF0, 0x9F, 0x98}, 4, 0},
    };
    using Check = Rune (*)(const RawArray<UInt8>*, Int64, Int64);
    using Twin = Bool (*)(const RawArray<UInt8>*, Int64, Int64);
    // Indexed directly by width. Slots 0 and 1 are null fillers, which is fine as long as each
    // case has a width from 2 to 4.
    const Check checks[] = {nullptr, nullptr, &checkUtf8Of2Bytes, &checkUtf8Of3Bytes, &checkUtf8Of4Bytes};
    const Twin twins[] = {nullptr, nullptr, &checkUtf8Of2BytesWithoutException, &checkUtf8Of3BytesWithoutException,
                          &checkUtf8Of4BytesWithoutException};
    for (const Case& c : cases) {
        const Array<UInt8> w = Window(c.bytes, 5);
        const Int64 end = w.start + w.len;
        // The twin must reach the same verdict as its throwing partner, but as a Bool.
        EXPECT_EQ(twins[c.width](w.rawptr, w.start, end), c.rune != 0);
        if (c.rune != 0) {
            EXPECT_EQ(checks[c.width](w.rawptr, w.start, end), Rune{c.rune});
        } else {
            EXPECT_EQ(ThrownBy([&] { (void)checks[c.width](w.rawptr, w.start, end); }).className,
                      "IllegalArgumentException");
        }
    }
}

// ---- The independent reference: a transition table over byte ranges (well-formed sequences) ----

enum State { kStart, kTail1, kTail2, kTail3, kE0, kED, kF0, kF4, kReject };

// Consumes one byte and returns what may come next; being back in kStart means a rune is complete.
// E2 82 AC goes kStart, kTail2, kTail1, kStart. No code point is computed, which keeps this check
// independent of decoding arithmetic.
State Step(State s, UInt8 b)
{
    auto in = [b](int lo, int hi) { return b >= lo && b <= hi; };
    switch (s) {
        case kStart:
            if (b <= 0x7F)
                return kStart;
            // Starts at C2 because C0 and C1 could encode nothing above 7F, which one byte already
            // covers.
            if (in(0xC2, 0xDF))
                return kTail1;
            if (b == 0xE0)
                return kE0;
            // Must come before the E1 to EF range, which contains ED and would otherwise accept
            // surrogates.
            if (b == 0xED)
                return kED;
            if (in(0xE1, 0xEF))
                return kTail2;
            if (b == 0xF0)
                return kF0;
            if (in(0xF1, 0xF3))
                return kTail3;
            if (b == 0xF4)
                return kF4;
            // Left over are 80 to BF, C0, C1 and F5 to FF, none of which can begin a well-formed
            // sequence.
            return kReject;
        case kTail1: return in(0x80, 0xBF) ? kStart : kReject;
        case kTail2: return in(0x80, 0xBF) ? kTail1 : kReject;
        case kTail3: return in(0x80, 0xBF) ? kTail2 : kReject;
        // After E0 a second byte below A0 would encode less than 0x800, which belongs in two
        // bytes.
        case kE0: return in(0xA0, 0xBF) ? kTail1 : kReject;
        // After ED a second byte of A0 or more would reach the surrogates, from U+D800 on.
        case kED: return in(0x80, 0x9F) ? kTail1 : kReject;
        // After F0 a second byte below 90 would encode less than 0x10000, which belongs in three
        // bytes.
        case kF0: return in(0x90, 0xBF) ? kTail2 : kReject;
        // After F4 a second byte of 90 or more would go beyond U+10FFFF.
        case kF4: return in(0x80, 0x8F) ? kTail2 : kReject;
        case kReject: break;
    }
    return kReject;
}

// The kind the library reports for the ill-formed sequence at d[i]: lead class, then
// availability, then the form of every following byte, then the second byte's range.
Utf8Fault::Kind ExpectedKind(const std::vector<UInt8>& d, size_t i)
{
    // The caller must pass the start of a sequence already found ill-formed or cut short. The
    // later branches rely on that and do not look at the second byte's range again.
    const UInt8 b0 = d[i];
    if (b0 >= 0x80 && b0 <= 0xBF)
        return Utf8Fault::UnexpectedContinuation;
    if (b0 >= 0xF8)
        return Utf8Fault::InvalidLead;
    // The width follows from the lead byte's class alone, so C0 and C1 count as 2-byte leads and
    // F5 to F7 as 4-byte leads, even though none of them can be valid.
    const size_t n = b0 >= 0xF0 ? 4 : (b0 >= 0xE0 ? 3 : 2);
    // Comes before the loop, which also keeps d[i + k] inside the vector.
    if (d.size() - i < n)
        return Utf8Fault::Truncated;
    for (size_t k = 1; k < n; ++k) {
        if (d[i + k] < 0x80 || d[i + k] > 0xBF)
            return Utf8Fault::NotAnEncoding;
    }
    // C0 80 gets this far because 80 has the form of a following byte; the lead itself is the
    // fault.
    if (b0 == 0xC0 || b0 == 0xC1)
        return Utf8Fault::NotAnEncoding;
    // Here the sequence is complete and its following bytes are well formed, so with E0 the fault
    // can only be a second byte from 80 to 9F. The same elimination settles ED and F0 below.
    if (b0 == 0xE0)
        return Utf8Fault::Overlong3;
    if (b0 == 0xED)
        return Utf8Fault::Surrogate;
    if (b0 == 0xF0)
        return Utf8Fault::Overlong4;
    // What remains is F4 with a second byte of 90 or more, and F5 to F7. Other leads with a
    // complete, well-formed tail are valid and do not reach this point.
    return Utf8Fault::AboveMaximum;
}

// The index counts from the start of the bytes, without the window's prefix. For valid input it is
// the length and the kind is None.
struct Reference {
    bool valid;
    size_t index;
    Utf8Fault::Kind kind;
};

Reference Automaton(const std::vector<UInt8>& d)
{
    State s = kStart;
    size_t runeStart = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        // Between runes the next byte begins a new one. Its position is remembered because a fault
        // is reported where the sequence starts and not at the byte that broke it: 61 C3 41 is
        // rejected at 2 but reported at 1.
        if (s == kStart) {
            runeStart = i;
        }
        s = Step(s, d[i]);
        if (s == kReject) {
            return {false, runeStart, ExpectedKind(d, runeStart)};
        }
    }
    // The bytes ran out inside a rune. Each byte so far was acceptable, so ExpectedKind ends in
    // Truncated here.
    if (s != kStart) {
        return {false, runeStart, ExpectedKind(d, runeStart)};
    }
    return {true, d.size(), Utf8Fault::None};
}

// Evenly random bytes would seldom form longer sequences or hit the limits. Three of the four
// choices therefore favour range edges, following bytes and lead bytes, and the last one can give
// any byte.
UInt8 BiasedByte(std::mt19937_64& random)
{
    static const UInt8 interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                        0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                        0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
    switch (random() % 4) {
        case 0: return interesting[random() % sizeof interesting];
        case 1: return static_cast<UInt8>(0x80 + random() % 0x40); // continuation
        case 2: return static_cast<UInt8>(0xC0 + random() % 0x40); // lead
        default: return static_cast<UInt8>(random());
    }
}

TEST(Utf8Validation, AgreesWithAnIndependentAutomatonOnRandomBytes)
{
    // A fixed seed makes each run produce the same inputs, so a trial number in a failure message
    // identifies the same bytes again.
    std::mt19937_64 random(2024);
    int valid = 0;
    for (int trial = 0; trial < 1000000; ++trial) {
        // Lengths run from 0 to 11, so empty input and sequences cut off by the end both occur.
        std::vector<UInt8> bytes(random() % 12);
        for (UInt8& b : bytes) {
            // About a third of the bytes are letters, which breaks up the multi-byte sequences and
            // lets more strings be valid.
            b = (random() % 3 == 0) ? static_cast<UInt8>('a' + random() % 26) : BiasedByte(random);
        }
        const Int64 prefix = static_cast<Int64>(random() % 4);
        const Array<UInt8> w = Window(bytes, prefix);
        const Reference expected = Automaton(bytes);
        const Utf8Fault fault = findUtf8Fault(w.rawptr, w.start, w.start + w.len);
        valid += expected.valid ? 1 : 0;
        // ASSERT ends the test at the first disagreement instead of going on through the rest of
        // the million trials.
        ASSERT_EQ(fault.kind == Utf8Fault::None, expected.valid) << trial;
        ASSERT_EQ(String::checkUtf8Encoding(w), expected.valid) << trial;
        if (!expected.valid) {
            // The automaton counts from the window's start while findUtf8Fault reports storage
            // indexes, so the prefix is added before comparing.
            ASSERT_EQ(fault.index, prefix + static_cast<Int64>(expected.index)) << trial;
            ASSERT_EQ(fault.kind, expected.kind) << trial << " at " << expected.index;
        }
    }
    // Without this the run could pass on almost nothing but invalid input, and wrongly refused
    // valid text would hardly be tested.
    EXPECT_GT(valid, 10000) << "the bias leaves enough valid strings";
}

TEST(Utf8Validation, BlockPathAndByteWalkAgreeForFaultsAtEveryOffset)
{
    // Covers a stray following byte, cut sequences, a surrogate and a bad lead. The last two
    // entries begin with a valid rune, so their fault lies 2 and 4 bytes further in, past a
    // non-ASCII start.
    const std::vector<std::vector<UInt8>> faults = {{0x80},
                                                    {0xC3},
                                                    {0xE2, 0x82},
                                                    {0xED, 0xA0, 0x80},
                                                    {0xF8},
                                                    {0xC3, 0xA9, 0xFF},
                                                    {0xF0, 0x9F, 0x98, 0x80, 0xC0, 0x80}};
    // Eight prefixes and 65 offsets move the fault across each alignment within 8 bytes, at many
    // distances from the start.
    for (Int64 prefix = 0; prefix < 8; ++prefix) {
        for (size_t offset = 0; offset <= 64; ++offset) {
            for (const auto& fault : faults) {
                // The tail changes what follows the fault. C3 at the very end is truncated, but C3
                // followed by 'b' is not a valid encoding; 40 more bytes leave a long run of ASCII
                // after it.
                for (size_t tail : {size_t{0}, size_t{1}, size_t{40}}) {
                    std::vector<UInt8> bytes(offset, 'a');
                    bytes.insert(bytes.end(), fault.begin(), fault.end());
                    bytes.insert(bytes.end(), tail, 'b');
                    const Array<UInt8> w = Window(bytes, prefix);
                    // Both calls get identical bounds, and the byte walk serves as the reference
                    // for kind, index and byte.
                    const Utf8Fault fast = findUtf8Fault(w.rawptr, w.start, w.start + w.len);
                    const Utf8Fault scalar = findUtf8FaultScalar(w.rawptr, w.start, w.start + w.len);
                    ASSERT_EQ(fast.kind, scalar.kind) << offset;
                    // Agreement alone would also hold if both paths missed the fault.
                    ASSERT_NE(fast.kind, Utf8Fault::None);
                    ASSERT_EQ(fast.index, scalar.index) << offset;
                    ASSERT_EQ(fast.byte, scalar.byte);
                }
            }
            // The opposite check: pure ASCII of each length from 0 to 64 must not be reported as a
            // fault.
            std::vector<UInt8> ascii(offset, 'z');
            const Array<UInt8> w = Window(ascii, prefix);
            ASSERT_EQ(findUtf8Fault(w.rawptr, w.start, w.start + w.len).kind, Utf8Fault::None);
        }
    }
}

// ---- Decoding ----

TEST(RuneDecoding, EveryScalarValueRoundTrips)
{
    // One buffer of four bytes, the longest encoding, is reused for each code point.
    Array<UInt8> buffer = Array<UInt8>::make(4, UInt8{0});
    for (UInt32 code = 0; code <= 0x10FFFF; ++code) {
        // Surrogates are not scalar values and have no UTF-8 form, so the round trip leaves them
        // out.
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        const Int64 n = RuneExtension::intoUtf8Array(Rune{code}, buffer, 0);
        ASSERT_EQ(n, RuneExtension::utf8Size(Rune{code}));
        // Cuts the buffer to the bytes just written; what an earlier, longer rune left behind must
        // not be part of the validation below.
        const Array<UInt8> encoded = buffer.slice(0, n);
        const auto [rune, size] = RuneExtension::fromUtf8(encoded, 0);
        ASSERT_EQ(rune, Rune{code});
        ASSERT_EQ(size, n);
        // This overload gets the size from the encoded bytes, the one above from the rune, and
        // both must equal the number of bytes written.
        ASSERT_EQ(RuneExtension::utf8Size(encoded, 0), n);
        ASSERT_TRUE(String::checkUtf8Encoding(encoded)) << code;
    }
}

TEST(RuneDecoding, MessagesOfFromUtf8)
{
    // The window starts at storage index 10, so faults in the bytes are reported as 11, 12 and 13.
    // The two bounds messages further down keep the index as the caller passed it, '4' and '-1'.
    const Array<UInt8> w = Window({0x41, 0x80, 0xF9, 0xC3}, 10);
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::fromUtf8(w, 1); }),
              Invalid("Invalid UTF-8 byte sequence: unexpected continuation byte at index '11'."));
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::fromUtf8(w, 2); }),
              Invalid("Invalid Unicode scalar value: invalid leading byte '249' at index '12'."));
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::fromUtf8(w, 3); }),
              Invalid("Invalid UTF-8: need 2 bytes from index '13', but only '1' byte(s) available."))
        << "validated up to the window's end";
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::fromUtf8(w, 4); }),
              Invalid("Invalid UTF-8 byte sequence: index '4' is out of bounds, size is '4'."));
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::fromUtf8(w, -1); }),
              Invalid("Invalid UTF-8 byte sequence: index '-1' is out of bounds, size is '4'."))
        << "refused before any byte is read";
    const auto [rune, size] = RuneExtension::fromUtf8(w, 0);
    EXPECT_EQ(rune, Rune{'A'});
    EXPECT_EQ(size, 1);
    // The overload on raw storage takes absolute positions: 10 is the window's first byte and 11
    // the end of the range.
    const auto [r2, n2] = RuneExtension::fromUtf8(w.rawptr, 10, 11);
    EXPECT_EQ(r2, Rune{'A'});
    EXPECT_EQ(n2, 1);
}

TEST(RuneDecoding, PreviousRune)
{
    // In window indexes 'h' is at 0, the 2-byte rune at 1 and the 4-byte rune at 3. The index
    // passed to getPreviousFromUtf8 is the position just after the wanted rune, so 3 finds the one
    // at 1 and 7, the window's length, finds the last.
    const Array<UInt8> text = Window({'h', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}, 3);
    const auto [e, n] = RuneExtension::getPreviousFromUtf8(text, 3);
    EXPECT_EQ(e, Rune{0xE9});
    EXPECT_EQ(n, 2);
    const auto [smile, m] = RuneExtension::getPreviousFromUtf8(text, 7);
    EXPECT_EQ(smile, Rune{0x1F600});
    EXPECT_EQ(m, 4);
    EXPECT_EQ(RuneExtension::getPreviousFromUtf8(text, 1).first, Rune{'h'});
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::getPreviousFromUtf8(text, 0); }),
              Invalid("Invalid UTF-8 byte sequence: no valid UTF-8 code found before index '0'."));
    // With nothing but following bytes, the search backwards reaches the window's start without
    // finding a lead byte and must report that.
    const Array<UInt8> continuations = Window({0x80, 0x81, 0x82});
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::getPreviousFromUtf8(continuations, 3); }),
              Invalid("Invalid UTF-8 byte sequence: no valid UTF-8 code found before index '3'."));
    // The rune found is validated up to the end of the window, not up to index.
    const Array<UInt8> cut = Window({0xE2, 0x82, 0x41});
    // Searching back from 2 finds the lead E2 at 0. The window has the three bytes it needs, but
    // the third is 41, so the message speaks of an invalid encoding; a limit at index 2 would have
    // reported missing bytes.
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::getPreviousFromUtf8(cut, 2); }),
              Invalid("Invalid UTF-8: byte sequence starting at index '0' is not a valid 3-byte UTF-8 encoding."));
}

TEST(RuneDecoding, SizeAtAnIndex)
{
    const Array<UInt8> e = Window({0xC3, 0xA9, 0xFA, 0xF0});
    EXPECT_EQ(RuneExtension::utf8Size(e, 0), 2);
    // F0 is the last byte of the window, yet its size is 4, since the lead byte alone gives the
    // answer.
    EXPECT_EQ(RuneExtension::utf8Size(e, 3), 4) << "the following bytes are not examined";
    // Index 1 is the second byte of a valid rune, so the message can quote that whole rune.
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::utf8Size(e, 1); }),
              Invalid("Byte index '1' is not a Rune boundary, it is inside '\xC3\xA9'."));
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::utf8Size(e, 2); }),
              Invalid("Invalid UTF-8 character: byte '250' is not a valid leading byte."));
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::utf8Size(e, 4); }),
              Invalid("Invalid UTF-8 byte sequence: index '4' is out of bounds, size is '4'."));
    // A negative index raises another exception class than an index at the end, which is refused
    // with IllegalArgumentException just above.
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::utf8Size(e, -1); }).className, "IndexOutOfBoundsException");
    // The unchecked form takes a bare byte and answers even where no rune can start: 80 gives 2
    // and FF gives 4. The values tested lie on the edges where the size changes.
    EXPECT_EQ(RuneExtension::utf8SizeUnchecked(0x7F), 1);
    EXPECT_EQ(RuneExtension::utf8SizeUnchecked(0x80), 2);
    EXPECT_EQ(RuneExtension::utf8SizeUnchecked(0xDF), 2);
    EXPECT_EQ(RuneExtension::utf8SizeUnchecked(0xE0), 3);
    EXPECT_EQ(RuneExtension::utf8SizeUnchecked(0xF0), 4);
    EXPECT_EQ(RuneExtension::utf8SizeUnchecked(0xFF), 4);
}

TEST(RuneCount, InlineAndNativePathsCountAlike)
{
    std::vector<UInt8> bytes;
    // Each round adds 10 bytes holding four runes, one of each width, so eight rounds give the 80
    // bytes.
    while (bytes.size() < 80) {
        bytes.insert(bytes.end(), {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    }
    const Array<UInt8> w = Window(bytes, 7);
    // Many of these sizes end in the middle of a rune, which the count has to handle without
    // failing.
    for (Int64 size = 0; size <= 64; ++size) {
        Int64 expected = 0;
        for (Int64 i = 0; i < size; ++i) {
            // Counts the bytes that are not following bytes, so a rune cut off at the end still
            // counts through its lead. The first 5 bytes, 61 C3 A9 E2 82, give 3.
            expected += (bytes[static_cast<size_t>(i)] & 0xC0) != 0x80 ? 1 : 0;
        }
        // The arguments are a storage start and a size, not a start and an end.
        ASSERT_EQ(utf8RuneSize(w.rawptr, 7, size), expected) << size;
    }
    EXPECT_EQ(utf8RuneSize(w.rawptr, 7, 0), 0);
    // The storage is 87 bytes long, so a range of 5 starting at 85 runs 3 past the end. The
    // exception is expected with an empty message.
    EXPECT_EQ(ThrownBy([&] { (void)utf8RuneSize(w.rawptr, w.rawptr->length - 2, 5); }),
              (Thrown{"IndexOutOfBoundsException", ""}));
}

// ---- ASCII predicates and mappings ----

TEST(AsciiClasses, RuneAndByteAgreeWithTheCLocaleOver0To255)
{
    using R = RuneExtension;
    using B = ByteExtension;
    for (int v = 0; v <= 255; ++v) {
        // Above 7F the C functions may answer by locale, so their result is masked out and the
        // expected answer there is false.
        const bool ascii = v <= 0x7F;
        const auto r = Rune{static_cast<UInt32>(v)};
        const auto b = static_cast<UInt8>(v);
        // Checks the rune and the byte version against one expected value, naming the predicate
        // and the value when either differs.
        auto both = [&](Bool rune, Bool byte, bool expected, const char* name) {
            EXPECT_EQ(rune, expected) << name << " rune " << v;
            EXPECT_EQ(byte, expected) << name << " byte " << v;
        };
        both(R::isAscii(r), B::isAscii(b), ascii, "isAscii");
        both(R::isAsciiLetter(r), B::isAsciiLetter(b), ascii && std::isalpha(v), "isAsciiLetter");
        both(R::isAsciiNumber(r), B::isAsciiNumber(b), ascii && std::isdigit(v), "isAsciiNumber");
        both(R::isAsciiNumberOrLetter(r), B::isAsciiNumberOrLetter(b), ascii && std::isalnum(v),
             "isAsciiNumberOrLetter");
        both(R::isAsciiHex(r), B::isAsciiHex(b), ascii && std::isxdigit(v), "isAsciiHex");
        // The C library has no test for octal digits, so the range is written out.
        both(R::isAsciiOct(r), B::isAsciiOct(b), v >= '0' && v <= '7', "isAsciiOct");
        both(R::isAsciiLowerCase(r), B::isAsciiLowerCase(b), ascii && std::islower(v), "isAsciiLowerCase");
        both(R::isAsciiUpperCase(r), B::isAsciiUpperCase(b), ascii && std::isupper(v), "isAsciiUpperCase");
        both(R::isAsciiWhiteSpace(r), B::isAsciiWhiteSpace(b), ascii && std::isspace(v), "isAsciiWhiteSpace");
        both(R::isAsciiPunctuation(r), B::isAsciiPunctuation(b), ascii && std::ispunct(v), "isAsciiPunctuation");
        both(R::isAsciiControl(r), B::isAsciiControl(b), ascii && std::iscntrl(v), "isAsciiControl");
        both(R::isAsciiGraphic(r), B::isAsciiGraphic(b), ascii && std::isgraph(v), "isAsciiGraphic");
        // Outside ASCII the expected mapping is the value itself, whatever the locale would make
        // of it.
        const int lower = ascii ? std::tolower(v) : v;
        const int upper = ascii ? std::toupper(v) : v;
        EXPECT_EQ(R::toAsciiLowerCase(r), Rune{static_cast<UInt32>(lower)}) << v;
        EXPECT_EQ(R::toAsciiUpperCase(r), Rune{static_cast<UInt32>(upper)}) << v;
        EXPECT_EQ(B::toAsciiLowerCase(b), lower) << v;
        EXPECT_EQ(B::toAsciiUpperCase(b), upper) << v;
    }
    // Runes beyond a byte are in no class and map to themselves.
    for (UInt32 code : {0x100u, 0x141u, 0x10FFFFu}) {
        // 0x141 has the low byte of 'A', so cutting a rune down to a byte before the test would
        // wrongly call it a letter. Joined with ||, a single true answer fails the check.
        EXPECT_FALSE(R::isAscii(Rune{code}) || R::isAsciiLetter(Rune{code}) || R::isAsciiGraphic(Rune{code}));
        EXPECT_EQ(R::toAsciiUpperCase(Rune{code}), Rune{code});
    }
}

} // namespace
} // namespace Utf8Tests
