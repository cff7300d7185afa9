// The byte natives and FastSize against naive references on every kernel path: every length up
// to 300 (past the unrolled steps of every lane width) with the byte at each position, every
// alignment of the text, and the count-and-index block's size rule.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "tests/std/core/string_natives_reference.h"

namespace {

using namespace StringNativesTest;

// A copy of h that starts offset bytes after a 64-byte boundary.
class Placed {
public:
    Placed(const Bytes& h, int64_t offset) : storage_(h.size() + 128)
    {
        const auto base = reinterpret_cast<uintptr_t>(storage_.data());
        data_ = storage_.data() + ((64 - base % 64) % 64) + static_cast<size_t>(offset);
        std::copy(h.begin(), h.end(), data_);
    }
    const uint8_t* data() const { return data_; }

private:
    Bytes storage_;
    uint8_t* data_;
};

// All four byte natives and FastSize on h (placed offset bytes after a 64-byte boundary) for
// byte; false after a mismatch.
bool ByteNativesAgree(const Bytes& h, uint8_t byte, int64_t offset = 0)
{
    const Placed placed(h, offset);
    const std::vector<int64_t> indexes = NaiveIndexes(h, byte);
    const int64_t first = indexes.empty() ? -1 : indexes.front();
    const int64_t last = indexes.empty() ? -1 : indexes.back();
    const int64_t size = NaiveSize(h);
    bool same = true;
    OnEveryPath([&](const char* path) {
        const int64_t n = Size(h);
        const uint8_t* data = placed.data();
        int64_t* block = QV_CORE_CountAndIndexOfByte(data, n, byte);
        const bool blockSame = block != nullptr && block[0] == static_cast<int64_t>(indexes.size()) &&
            std::equal(indexes.begin(), indexes.end(), block + 1);
        std::free(block);
        const int64_t got[4] = {QV_CORE_IndexOfByte(data, n, byte), QV_CORE_LastIndexOfByte(data, n, byte),
                                QV_CORE_CountOfByte(data, n, byte), FastSize(data, n)};
        const int64_t expected[4] = {first, last, static_cast<int64_t>(indexes.size()), size};
        if (!blockSame || !std::equal(got, got + 4, expected)) {
            same = false;
            ADD_FAILURE() << path << ": byte " << int(byte) << " in " << Hex(h) << " at offset " << offset
                          << ": index, last, count, size " << got[0] << " " << got[1] << " " << got[2] << " " << got[3]
                          << ", expected " << expected[0] << " " << expected[1] << " " << expected[2] << " "
                          << expected[3] << (blockSame ? "" : "; the index block differs");
        }
    });
    return same;
}

TEST(ByteNatives, EveryLengthAndPosition)
{
    std::mt19937_64 random(31);
    for (int64_t n = 0; n <= 300; ++n) {
        Bytes h = DrawBytes(random, n);
        std::replace(h.begin(), h.end(), uint8_t{'b'}, uint8_t{'a'});
        ASSERT_TRUE(ByteNativesAgree(h, 'b')) << n;
        for (int64_t at = 0; at < n; ++at) {
            Bytes one = h;
            one[static_cast<size_t>(at)] = 'b';
            ASSERT_TRUE(ByteNativesAgree(one, 'b')) << n << " " << at;
            // A second occurrence further on.
            const int64_t later = at + static_cast<int64_t>(random() % static_cast<uint64_t>(n - at));
            one[static_cast<size_t>(later)] = 'b';
            ASSERT_TRUE(ByteNativesAgree(one, 'b')) << n << " " << at << " " << later;
        }
    }
}

// Texts past two eight-vector steps of the widest lanes, the byte at each position (first in a
// later step, in the step's last vector, in the vectors after the steps) and at several starts.
TEST(ByteNatives, EveryPositionPastTheWideSteps)
{
    std::mt19937_64 random(256);
    for (int64_t n : {511, 512, 577, 700, 1100}) {
        Bytes h = DrawBytes(random, n);
        std::replace(h.begin(), h.end(), uint8_t{'b'}, uint8_t{'a'});
        for (int64_t at = 0; at < n; ++at) {
            Bytes one = h;
            one[static_cast<size_t>(at)] = 'b';
            ASSERT_TRUE(ByteNativesAgree(one, 'b', at % 37)) << n << " " << at;
        }
    }
}

// Every start of the text against the vector width (the scans align their loads): texts of up
// to 200 bytes at each offset from a 64-byte boundary, the byte absent, first, last, at a random
// place and twice.
TEST(ByteNatives, EveryAlignment)
{
    std::mt19937_64 random(64);
    for (int64_t offset = 0; offset < 64; ++offset) {
        for (int64_t n = 0; n <= 200; ++n) {
            Bytes h = DrawBytes(random, n);
            std::replace(h.begin(), h.end(), uint8_t{'b'}, uint8_t{'a'});
            ASSERT_TRUE(ByteNativesAgree(h, 'b', offset)) << offset << " " << n;
            if (n == 0) {
                continue;
            }
            const auto anywhere = [&] { return static_cast<size_t>(random() % static_cast<uint64_t>(n)); };
            for (size_t at : {size_t{0}, static_cast<size_t>(n - 1), anywhere()}) {
                Bytes one = h;
                one[at] = 'b';
                ASSERT_TRUE(ByteNativesAgree(one, 'b', offset)) << offset << " " << n << " " << at;
                one[anywhere()] = 'b';
                ASSERT_TRUE(ByteNativesAgree(one, 'b', offset)) << offset << " " << n << " " << at;
            }
        }
    }
}

TEST(ByteNatives, EveryByteValueAndTheLowEightBitsOfTheArgument)
{
    Bytes all(256 * 3);
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<uint8_t>(i * 7);
    }
    for (int byte = 0; byte < 256; ++byte) {
        ASSERT_TRUE(ByteNativesAgree(all, static_cast<uint8_t>(byte))) << byte;
    }
    OnEveryPath([&](const char* path) {
        EXPECT_EQ(QV_CORE_IndexOfByte(all.data(), Size(all), 0x100 + 7), QV_CORE_IndexOfByte(all.data(), Size(all), 7))
            << path;
        EXPECT_EQ(QV_CORE_CountOfByte(all.data(), Size(all), -1), 3) << path;                     // 0xFF
        EXPECT_EQ(QV_CORE_LastIndexOfByte(all.data(), Size(all), -256), Size(all) - 256) << path; // 0x00
    });
}

// Long runs: the lane counters are summed before they wrap (255 per lane).
TEST(ByteNatives, CountsOfLongRuns)
{
    for (int64_t n : {int64_t{8191}, int64_t{8192}, int64_t{100000}}) {
        Bytes h(static_cast<size_t>(n), 0x80);
        h[0] = 'x';
        ASSERT_TRUE(ByteNativesAgree(h, 0x80)) << n;
        Bytes text(static_cast<size_t>(n), 'a');
        ASSERT_TRUE(ByteNativesAgree(text, 'a')) << n;
    }
}

TEST(ByteNatives, ThePartsEdgeCases)
{
    const uint8_t text[] = {'a', 'b', 'a'};
    const uint8_t eAcute[] = {0xC3, 0xA9};
    const Bytes ascii(20, 'z');
    const Bytes continuation(40, 0xBF);
    OnEveryPath([&](const char* path) {
        EXPECT_EQ(QV_CORE_LastIndexOfByte(text, 0, 'a'), -1) << path;
        EXPECT_EQ(QV_CORE_LastIndexOfByte(text, -1, 'a'), -1) << path;
        EXPECT_EQ(QV_CORE_IndexOfByte(text, 0, 'a'), -1) << path;
        EXPECT_EQ(QV_CORE_CountOfByte(text, 0, 'a'), 0) << path;
        EXPECT_EQ(QV_CORE_CountOfByte(text, -3, 'a'), 0) << path;
        EXPECT_EQ(QV_CORE_IndexOfByte(text, INT64_MIN, 'a'), -1) << path;
        EXPECT_EQ(QV_CORE_LastIndexOfByte(text, INT64_MIN, 'a'), -1) << path;
        EXPECT_EQ(QV_CORE_CountOfByte(text, INT64_MIN, 'a'), 0) << path;
        EXPECT_EQ(FastSize(text, 0), 0) << path;
        EXPECT_EQ(FastSize(text, -1), 0) << path;
        EXPECT_EQ(FastSize(eAcute, 2), 1) << path;
        EXPECT_EQ(FastSize(ascii.data(), Size(ascii)), 20) << path;
        EXPECT_EQ(FastSize(continuation.data(), Size(continuation)), 0) << path;
    });
}

// Whichever native is called first chooses the path, answers as the chosen path does, and
// leaves that path active.
TEST(KernelChoice, EveryNativeCalledFirstDetectsThePath)
{
    using namespace Quorvel::Core::StringNatives;
    UseDetectedVectorPath();
    const std::string detected = ActiveKernels().name;
    const Bytes text = {'x', 0xC3, 0xA9, 'a', 'b', 'a', 'b', 'y'};
    const uint8_t needle[] = {'a', 'b'};
    int64_t* indexes = nullptr;
    const std::function<int64_t()> firstCalls[] = {
        [&] { return FastStrstr(text.data(), Size(text), needle, 2); },
        [&] { return FastSize(text.data(), Size(text)); },
        [&] { return QV_CORE_IndexOfByte(text.data(), Size(text), 'b'); },
        [&] { return QV_CORE_LastIndexOfByte(text.data(), Size(text), 'a'); },
        [&] { return QV_CORE_CountOfByte(text.data(), Size(text), 'b'); },
        [&] {
            indexes = QV_CORE_CountAndIndexOfByte(text.data(), Size(text), 'a');
            return indexes[0] * 100 + indexes[1] * 10 + indexes[2];
        },
    };
    const int64_t expected[] = {3, 7, 4, 5, 2, 235};
    for (size_t i = 0; i < std::size(firstCalls); ++i) {
        UndoKernelChoice();
        EXPECT_STRNE(ActiveKernels().name, detected.c_str());
        EXPECT_EQ(firstCalls[i](), expected[i]) << i;
        EXPECT_EQ(ActiveKernels().name, detected) << i;
    }
    std::free(indexes);
}

TEST(CountAndIndexOfByte, TheBlockHoldsTheCountThenTheIndexes)
{
    const uint8_t text[] = {'x', 'a', 'x', 'x'};
    OnEveryPath([&](const char* path) {
        int64_t* none = QV_CORE_CountAndIndexOfByte(text, 4, 'q');
        ASSERT_NE(none, nullptr) << path;
        EXPECT_EQ(none[0], 0) << path;
        std::free(none); // freed once: ASan reports a second release or a leak
        int64_t* three = QV_CORE_CountAndIndexOfByte(text, 4, 'x');
        ASSERT_NE(three, nullptr) << path;
        EXPECT_EQ(std::vector<int64_t>(three, three + 4), (std::vector<int64_t>{3, 0, 2, 3})) << path;
        std::free(three);
        int64_t* empty = QV_CORE_CountAndIndexOfByte(nullptr, 0, 'x');
        ASSERT_NE(empty, nullptr) << path;
        EXPECT_EQ(empty[0], 0) << path;
        std::free(empty);
        EXPECT_EQ(QV_CORE_CountAndIndexOfByte(text, -1, 'x'), nullptr) << path;
    });
}

// (len + 1) * 8 is computed in 64 bits; a size beyond size_t (512 MiB of text on 32-bit ARM)
// gives null before any allocation.
TEST(CountAndIndexOfByte, TheBlockSizeIsCheckedBeforeAllocating)
{
    using Quorvel::Core::StringNatives::IndexBlockBytes;
    constexpr int64_t kLargestFitting = static_cast<int64_t>(SIZE_MAX / 8) - 1;
    const bool narrow = sizeof(size_t) < 8;
    struct Row {
        int64_t len;
        bool fits;
        uint64_t bytes;
    } rows[] = {
        {-1, false, 0},
        {INT64_MIN, false, 0},
        {0, true, 8},
        {1000, true, 8008},
        {kLargestFitting, true, uint64_t{SIZE_MAX} - 7},
        {kLargestFitting + 1, false, 0},
        {int64_t{512} << 20, !narrow, ((uint64_t{512} << 20) + 1) * 8},
        {(int64_t{1} << 61) - 2, !narrow, UINT64_MAX - 7},
        {(int64_t{1} << 61) - 1, false, 0},
        {INT64_MAX, false, 0},
    };
    for (const Row& row : rows) {
        size_t bytes = 12345;
        EXPECT_EQ(IndexBlockBytes(row.len, bytes), row.fits) << row.len;
        EXPECT_EQ(uint64_t{bytes}, row.fits ? row.bytes : 12345) << row.len;
    }
    EXPECT_EQ(QV_CORE_CountAndIndexOfByte(nullptr, kLargestFitting + 1, 'x'), nullptr);
    EXPECT_EQ(QV_CORE_CountAndIndexOfByte(nullptr, INT64_MAX, 'x'), nullptr);
}

// Random texts with a fixed seed, for each of their bytes and one that is absent.
TEST(ByteNatives, RandomCases)
{
    std::mt19937_64 random(0xB17E5);
    for (int i = 0; i < 20000; ++i) {
        const Bytes h = DrawBytes(random, static_cast<int64_t>(random() % 700));
        const uint8_t byte = h.empty() || random() % 8 == 0 ? uint8_t{'q'} : h[random() % h.size()];
        ASSERT_TRUE(ByteNativesAgree(h, byte)) << i;
    }
}

} // namespace
