// String construction: which constructors share and which copy, the size test over a 4 GiB
// storage that is never touched, copies from native memory on both paths, the empty globals,
// and the UTF-8 encoding of every scalar value.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <clocale>
#include <cstring>
#include <cuchar>
#include <string>
#include <vector>

#include "platform/runtime/vcc_test_control.h"
#include "std/core/char_extension.h"
#include "std/core/string.h"
#include "std/core/string_builder.h"
#include "std/core/string_common.h"
#include "tests/std/core/thrown.h"

namespace {

using namespace Quorvel::Core;
using StdCoreTests::Thrown;
using StdCoreTests::ThrownBy;

// The greatest length a String can have. One more is the first size the constructors must refuse.
constexpr Int64 kUInt32Max = 4294967295;

// Copies the bytes out, so a later write to the storage does not change a text already taken.
std::string Text(const String& s)
{
    return std::string(s.View());
}

Array<UInt8> BytesOf(const std::string& text)
{
    // The array is a handle on its storage: set writes through it although the handle itself is
    // const. The tests below use this to change bytes under an existing String.
    const Array<UInt8> a = Array<UInt8>::make(static_cast<Int64>(text.size()), UInt8{0});
    for (size_t i = 0; i < text.size(); ++i) {
        a.set(static_cast<Int64>(i), static_cast<UInt8>(text[i]));
    }
    return a;
}

TEST(StringConstruction, SharingConstructorsKeepTheStorage)
{
    const Array<UInt8> bytes = BytesOf("hello world");
    // The window covers bytes 6 to 10 of the storage, "world". A String that shares it must
    // therefore report start 6 on the same storage pointer, while a copy starts at 0 on another.
    const Array<UInt8> window = bytes.slice(6, 5);
    const String shared = String::make(window);
    EXPECT_EQ(shared.myData, bytes.rawptr);
    EXPECT_EQ(shared.start, 6u);
    EXPECT_EQ(Text(shared), "world");
    const String withRaw = String::withRawData(window);
    EXPECT_EQ(withRaw.myData, bytes.rawptr);
    EXPECT_EQ(withRaw.start, 6u);
    const String whole = String::make(bytes.rawptr);
    EXPECT_EQ(whole.myData, bytes.rawptr);
    EXPECT_EQ(Text(whole), "hello world");
    const String fields = String::make(bytes.rawptr, 1, 4);
    EXPECT_EQ(Text(fields), "ello");

    const String copied = String::fromUtf8Unchecked(window);
    EXPECT_NE(copied.myData, bytes.rawptr);
    EXPECT_EQ(copied.start, 0u);
    EXPECT_EQ(Text(copied), "world");
    // Writing through the array after the strings were made tells sharing from copying by content,
    // not only by pointer: the shared one turns into "World" and the copy stays as it was.
    bytes.set(6, UInt8{'W'});
    EXPECT_EQ(Text(shared), "World");
    EXPECT_EQ(Text(copied), "world");

    // The way back from a String to an array also keeps the storage and the window, so start is 6
    // again, not 0.
    const Array<UInt8> rawData = shared.rawData();
    EXPECT_EQ(rawData.rawptr, bytes.rawptr);
    EXPECT_EQ(rawData.start, 6);
    EXPECT_EQ(rawData.size(), 5);
    EXPECT_EQ(Text(shared.toString()), "World");
    EXPECT_EQ(shared.size(), 5);
    EXPECT_FALSE(shared.isEmpty());
}

TEST(StringConstruction, EmptyStringsLieOnTheOneEmptyStorage)
{
    ASSERT_NE(EMPTY_UINT8_RAW_ARRAY, nullptr);
    EXPECT_EQ(EMPTY_UINT8_RAW_ARRAY->length, 0);
    EXPECT_EQ(EMPTY_UINT8_RAW_ARRAY->typeInfo, TypeInfoOf<RawArray<UInt8>*>());
    EXPECT_EQ(String::make().myData, EMPTY_UINT8_RAW_ARRAY);
    EXPECT_TRUE(String::make().isEmpty());
    // No runes, or a size of 0 with a valid pointer, must end on the same shared storage as the
    // constructor without arguments, not on a new array of length 0.
    EXPECT_EQ(String::make(Array<Rune>::make()).myData, EMPTY_UINT8_RAW_ARRAY);
    EXPECT_EQ(String::make(reinterpret_cast<const UInt8*>("abc"), 0).myData, EMPTY_UINT8_RAW_ARRAY);

    // The literal is held to a non-null storage, length 0 and the type info of its own static
    // instance. It is not compared with EMPTY_UINT8_RAW_ARRAY, so code should test for emptiness
    // by length, not by storage pointer.
    EXPECT_NE(String::empty.myData, nullptr);
    EXPECT_EQ(String::empty.length, 0u);
    EXPECT_EQ(String::empty.myData->typeInfo, &RawArrayOfUInt8_qvInstance) << "the empty literal";

    for (const Int64 size : {EMPTY_UINT8_ARRAY.size(), EMPTY_INT64_ARRAY.size(), EMPTY_STRING_ARRAY.size()}) {
        EXPECT_EQ(size, 0);
    }
    ASSERT_NE(EMPTY_STRING_ARRAY.rawptr, nullptr);
    EXPECT_EQ(EMPTY_STRING_ARRAY.rawptr->typeInfo, TypeInfoOf<RawArray<String>*>());
    EXPECT_EQ(EMPTY_INT64_ARRAY.rawptr->typeInfo, TypeInfoOf<RawArray<Int64>*>());
    EXPECT_NE(EMPTY_UINT8_ARRAY.rawptr, EMPTY_UINT8_RAW_ARRAY) << "storages of their own";
}

TEST(StringConstruction, RunesBecomeTheirUtf8Bytes)
{
    // Elements 0 and 4 keep the fill 'h'; the three between them need 2, 3 and 4 bytes. That gives
    // 1 + 2 + 3 + 4 + 1 = 11, one rune or more for each encoded length.
    Array<Rune> runes = Array<Rune>::make(5, Rune{'h'});
    runes.set(1, Rune{0xE9});
    runes.set(2, Rune{0x20AC});
    runes.set(3, Rune{0x10348});
    const String s = String::make(runes);
    EXPECT_EQ(Text(s), "h\xC3\xA9\xE2\x82\xAC\xF0\x90\x8D\x88h");
    EXPECT_EQ(s.start, 0u);
    // The storage has exactly the encoded size, with no spare room left from a larger estimate.
    EXPECT_EQ(s.myData->length, 11);
    EXPECT_EQ(RunesToUtf8Bytes::getSize(runes), 11);
    EXPECT_EQ(RunesToUtf8Bytes::getBytes(Array<Rune>::make()).size(), 0);
}

// A RawArray<UInt8> header that claims `length` bytes; on 64-bit targets the bytes are a sparse
// mapping that no test touches, so nothing is allocated either way.
struct HugeStorage {
    void* mapping = nullptr;
    size_t bytes = 0;
    RawArray<UInt8>* raw = nullptr;
    // Stands in for the mapping on 32-bit targets or when mmap fails. Only the header exists then,
    // and the bytes its length claims do not, so a test may read the header but no element.
    alignas(16) unsigned char header[16] = {};

    explicit HugeStorage(Int64 length)
    {
        if constexpr (sizeof(void*) == 8) {
            // 16 bytes for the header before the elements. The sum is formed only with 64-bit
            // pointers, because 16 + 4294967296 does not fit a 32-bit size_t.
            bytes = static_cast<size_t>(16 + length);
            // MAP_NORESERVE sets no swap space aside, and an anonymous page takes memory only once
            // it is touched. Writing the two header fields below touches just the start of the
            // mapping.
            mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        }
        void* base = mapping != nullptr && mapping != MAP_FAILED ? mapping : header;
        raw = static_cast<RawArray<UInt8>*>(base);
        raw->typeInfo = TypeInfoOf<RawArray<UInt8>*>();
        raw->length = length;
    }
    ~HugeStorage()
    {
        // Without a mapping, raw points into this object and there is nothing to unmap.
        if (mapping != nullptr && mapping != MAP_FAILED) {
            munmap(mapping, bytes);
        }
    }
};

TEST(StringConstruction, TheSizeTestComesBeforeAnyAllocation)
{
    // 4294967296 bytes, one above the limit. The size tests must throw from the length alone,
    // since copying would touch the whole mapping or, with the fallback header, run past it.
    HugeStorage storage(kUInt32Max + 1);
    const Array<UInt8> all = Array<UInt8>::make(storage.raw, 0, kUInt32Max + 1);
    const Thrown tooLong = {"IllegalArgumentException",
                            "String size '4294967296' exceeds maximum allowed size '4294967295'."};
    const int64_t before = QvStandIn_AllocatedBytes();
    EXPECT_EQ(ThrownBy([&] { (void)String::make(all); }), tooLong);
    EXPECT_EQ(ThrownBy([&] { (void)String::withRawData(all); }), tooLong);
    EXPECT_EQ(ThrownBy([&] { (void)String::make(storage.raw); }), tooLong);
    EXPECT_EQ(ThrownBy([&] { (void)String::fromUtf8Unchecked(all); }), tooLong) << "before the copy";
    // The pointer leads to a single byte, so this call too must throw before it reads anything.
    EXPECT_EQ(ThrownBy([&] { (void)String::make(reinterpret_cast<const UInt8*>(""), kUInt32Max + 1); }), tooLong);
    // A bound of 1 MiB leaves ample room for five exceptions with their messages, but none for a
    // copy of 4 GiB.
    EXPECT_LT(QvStandIn_AllocatedBytes() - before, 1 << 20) << "only the exceptions and their messages";

    // The greatest length is accepted even at a start other than 0: bytes 1 to 4294967295 end
    // exactly at the end of the storage. The constructor shares, so this touches no element
    // either.
    const String largest = String::make(all.slice(1, kUInt32Max));
    EXPECT_EQ(largest.start, 1u);
    EXPECT_EQ(largest.length, static_cast<UInt32>(kUInt32Max));
}

TEST(StringConstruction, CopiesFromNativeMemoryOnBothPaths)
{
    std::string source;
    for (int i = 0; i < 40; ++i) {
        source.push_back(static_cast<char>('A' + i % 26));
    }
    source[3] = '\0'; // bytes are taken as they are
    // The count is compared with its value before the loop rather than with 0, so pins held
    // elsewhere do not disturb the test.
    const int64_t pins = QvStandIn_PinnedRawDataCount();
    // 31 and 32 are neighbours on either side of a size step, 40 lies beyond it, and 0 and 1 are
    // the smallest inputs. The zero byte at index 3 is inside the last three sizes, so a copy that
    // stopped there would be too short.
    for (const Int64 size : {Int64{0}, Int64{1}, Int64{31}, Int64{32}, Int64{40}}) {
        const String s = String::make(reinterpret_cast<const UInt8*>(source.data()), size);
        EXPECT_EQ(Text(s), source.substr(0, static_cast<size_t>(size))) << size;
        EXPECT_EQ(s.start, 0u);
        if (size > 0) {
            EXPECT_EQ(s.myData->length, size);
            EXPECT_NE(static_cast<const void*>(s.myData->Elements()), static_cast<const void*>(source.data()));
        }
    }
    EXPECT_EQ(QvStandIn_PinnedRawDataCount(), pins) << "every pin released";
    // A negative size and a null pointer fail with different exceptions. Null is an error only
    // together with a size above 0: with size 0 it gives an empty string.
    EXPECT_EQ(ThrownBy([] { (void)String::make(reinterpret_cast<const UInt8*>("x"), -1); }),
              (Thrown{"NegativeArraySizeException", ""}));
    EXPECT_EQ(ThrownBy([] { (void)String::make(CPointer<const UInt8>{nullptr}, 5); }),
              (Thrown{"IllegalArgumentException",
                      "Invalid argument 'ptr': expected a non-null pointer, got null with size '5'."}));
    EXPECT_EQ(String::make(CPointer<const UInt8>{nullptr}, 0).length, 0u);
}

// memcpy_s copies at most 0x7FFFFFFF bytes at once; a longer text copies in pieces. The source is
// a sparse mapping with marks near the piece boundary and at the end.
TEST(StringConstruction, ACopyOfMoreThan2GiBFromNativeMemoryKeepsEveryByte)
{
#if defined(QV_TEST_UNDER_EMULATOR)
    GTEST_SKIP() << "2 GiB of storage under an emulator";
#endif
    if constexpr (sizeof(void*) < 8) {
        GTEST_SKIP() << "a 32-bit address space";
    }
    // 2147483712 bytes: more than one piece of 0x7FFFFFFF, yet still within the UInt32 length of a
    // String.
    constexpr Int64 kSize = (Int64{1} << 31) + 64;
    void* mapping = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto* source = static_cast<UInt8*>(mapping);
    // A first piece of 0x7FFFFFFF bytes ends at index 0x7FFFFFFE, so the mark at 0x7FFFFFFF is the
    // first byte of the second piece. The final mark shows that the rest was copied to its end.
    const Int64 marks[] = {0, 1, 0x7FFFFFF7, 0x7FFFFFF8, 0x7FFFFFFF, Int64{1} << 31, kSize - 1};
    for (const Int64 at : marks) {
        // Gives the letters 'A' to 'G', which differ from the zeros of the mapping, so a piece
        // left out shows. Neighbouring marks differ too: 0x7FFFFFFF gets 'B' and 2^31 gets 'C',
        // which exposes a shift by one.
        source[at] = static_cast<UInt8>(0x41 + at % 7);
    }
    const String copy = String::make(source, kSize);
    ASSERT_EQ(copy.length, static_cast<UInt32>(kSize));
    const UInt8* bytes = copy.myData->Elements();
    for (const Int64 at : marks) {
        EXPECT_EQ(bytes[at], static_cast<UInt8>(0x41 + at % 7)) << "byte " << at;
    }
    // A byte without a mark must still be the zero that an anonymous mapping reads as.
    EXPECT_EQ(bytes[12345], 0);
    munmap(mapping, kSize);
}

TEST(RuneEncoding, EncodedLengths)
{
    // Both sides of each step in length: 0x7F takes 1 byte and 0x80 takes 2, 0x7FF and 0x800 take
    // 2 and 3, 0xFFFF and 0x10000 take 3 and 4.
    const struct {
        UInt32 code;
        Int64 size;
    } cases[] = {{0, 1}, {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(RuneExtension::utf8Size(Rune{c.code}), c.size) << c.code;
    }
    for (const UInt32 code : {0x110000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::utf8Size(Rune{code}); }),
                  (Thrown{"IllegalArgumentException", "Invalid Unicode scalar value: code point exceeds U+10FFFF."}));
    }
}

// An encoder that is not ours: the C library's, in a UTF-8 locale.
struct LibcEncoder {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    // Members are initialised in the order of declaration, so utf8 must stay above previous.
    // uselocale switches the calling thread only and returns the locale to restore.
    locale_t previous = utf8 != nullptr ? uselocale(utf8) : nullptr;

    ~LibcEncoder()
    {
        if (utf8 != nullptr) {
            // The old locale goes back first, because a locale must not be freed while a thread
            // still uses it.
            uselocale(previous);
            freelocale(utf8);
        }
    }
    std::string Encode(char32_t code) const
    {
        char out[MB_LEN_MAX];
        std::mbstate_t state{};
        const size_t n = std::c32rtomb(out, code, &state);
        // An encoding error yields an empty string, which cannot equal a rune's encoding of at
        // least one byte. The explicit length keeps code 0, which is one zero byte.
        return n == static_cast<size_t>(-1) ? std::string() : std::string(out, n);
    }
};

TEST(RuneEncoding, EveryScalarValueMatchesTheLibraryEncoder)
{
    LibcEncoder libc;
    ASSERT_NE(libc.utf8, nullptr) << "C.UTF-8 locale";
    const Array<UInt8> buffer = Array<UInt8>::make(6, UInt8{0});
    for (UInt32 code = 0; code <= 0x10FFFF; ++code) {
        // The surrogates 0xD800 to 0xDFFF are code points but not scalar values, and the library
        // encoder has no UTF-8 form for them.
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        // Writing at index 1 rather than 0 also shows that the index is honoured. The longest
        // encoding fills bytes 1 to 4 of the 6, and the comparison below skips byte 0 in the same
        // way.
        const Int64 n = RuneExtension::intoUtf8Array(Rune{code}, buffer, 1);
        const std::string expected = libc.Encode(code);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(buffer.rawptr->Elements()) + 1, static_cast<size_t>(n)),
                  expected)
            << std::hex << code;
        ASSERT_EQ(RuneExtension::utf8Size(Rune{code}), n);
    }
}

TEST(RuneEncoding, AFailedEncodingWritesNothing)
{
    const Array<UInt8> storage = BytesOf("abcdefg");
    // The window is "bcdef", with the storage going on to 'g' behind it. Room must be counted to
    // the end of the window: from index 4 there is 1 byte, although the storage would hold 2.
    const Array<UInt8> five = storage.slice(1, 5);
    const Thrown noRoom = {
        "IllegalArgumentException",
        "Rune requires '3' bytes for UTF-8 encoding, but array has only '1' bytes available from index '4'."};
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::intoUtf8Array(Rune{0x20AC}, five, 4); }), noRoom);
    EXPECT_EQ(
        ThrownBy([&] { (void)RuneExtension::intoUtf8Array(Rune{0x20AC}, five, -1); }),
        (Thrown{"IllegalArgumentException", "Invalid argument 'index': expected a non-negative value, got '-1'."}));
    // An index past the end is reported with a negative room, 5 - 7 = -2, so the subtraction must
    // be signed.
    EXPECT_EQ(
        ThrownBy([&] { (void)RuneExtension::intoUtf8Array(Rune{'a'}, five, 7); }),
        (Thrown{
            "IllegalArgumentException",
            "Rune requires '1' bytes for UTF-8 encoding, but array has only '-2' bytes available from index '7'."}));
    EXPECT_EQ(ThrownBy([&] { (void)RuneExtension::intoUtf8Array(Rune{0x110000}, five, 0); }).message,
              "Invalid Unicode scalar value: code point exceeds U+10FFFF.");
    // Read through the whole storage, not the window, so a partial write inside it or a stray one
    // beside it would show.
    EXPECT_EQ(Text(String::make(storage)), "abcdefg");
    // The same rune fits exactly at index 2. The window starts at 1, so it replaces bytes 3 to 5
    // of the storage, "def", and leaves the 'g' behind the window alone.
    EXPECT_EQ(RuneExtension::intoUtf8Array(Rune{0x20AC}, five, 2), 3);
    EXPECT_EQ(Text(String::make(storage)),
              "abc\xE2\x82\xAC"
              "g");
}

} // namespace
