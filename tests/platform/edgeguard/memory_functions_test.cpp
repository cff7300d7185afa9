// The contract functions memcpy_s, memmove_s, memset_s and strcpy_s: 0 on success; 34 with
// the destination untouched when the capacity is out of range; 162 with the destination reset
// when the count is; the other codes of the library's convention.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edgeguard/edgeguard.h"
#include "tests/support/guarded_buffer.h"

using namespace QvTest;

namespace {

// Checks the four functions by table: a row gives the claimed capacity, the count, which pointers
// are null, the expected code and the state the buffer must end in. RunCopyTable runs one table
// for both memcpy_s and memmove_s; memset_s and strcpy_s have their own because a refused count
// leaves a different state. A table row gets a fresh GuardedBuffer sized by RealCapacity. Overlap
// and self-copy need source and destination in one block, so those tests use plain storage.
enum class After { Untouched, Done, Cleared, FilledToCapacity, EmptyString };

struct Case {
    const char* label;
    size_t destMax;
    size_t count; // strcpy_s: the source length
    bool nullDest;
    bool nullSrc;
    int result;
    After after;
};

constexpr size_t kHuge = 0x80000000;
const char kSource[] = "0123456789ABCDEFGHIJ";

// A fill of 0 means the first count elements must match kSource; another value is the character
// memset_s was told to write.
void Expect(const GuardedBuffer<char>& buf, After after, size_t count, char fill)
{
    EXPECT_TRUE(buf.GuardsIntact());
    switch (after) {
        case After::Untouched: EXPECT_TRUE(buf.Untouched()); break;
        case After::Cleared: EXPECT_TRUE(buf.Cleared()); break;
        case After::EmptyString: EXPECT_EQ(buf[0], '\0'); break;
        case After::FilledToCapacity:
            for (size_t i = 0; i < buf.capacity(); ++i)
                EXPECT_EQ(buf[i], fill) << i;
            break;
        case After::Done:
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(buf[i], fill == 0 ? kSource[i] : fill) << i;
            // The tail must still hold the marker: with count 5 and capacity 8, elements 5 to 7
            // prove that a success writes no more than was asked.
            for (size_t i = count; i < buf.capacity(); ++i)
                EXPECT_EQ(buf[i], GuardedBuffer<char>::Marker()) << i;
            break;
    }
}

size_t RealCapacity(size_t destMax)
{
    // Claims of 0 or above 16 get a real buffer of 16, so a refused call still has memory that can
    // be shown untouched: 8 stays 8, while 0 and kHuge both give 16.
    return destMax != 0 && destMax <= 16 ? destMax : 16;
}

// The row with kHuge and kHuge + 1 breaks both limits at once and expects 34, which fixes the
// order of the checks: taking the count first would mean 162 and a reset over a capacity the real
// buffer does not have.
const Case kCopyCases[] = {
    {"copies count bytes", 8, 5, false, false, 0, After::Done},
    {"count equal to capacity", 8, 8, false, false, 0, After::Done},
    {"count 0", 8, 0, false, false, 0, After::Done},
    {"capacity 0", 0, 0, false, false, 34, After::Untouched},
    {"capacity above the limit", kHuge, 4, false, false, 34, After::Untouched},
    {"capacity checked before count", kHuge, kHuge + 1, false, false, 34, After::Untouched},
    {"count above capacity", 8, 9, false, false, 162, After::Cleared},
    {"null dest", 8, 4, true, false, BRINDLE_EINVAL, After::Untouched},
    {"null src", 8, 4, false, true, BRINDLE_EINVAL_AND_RESET, After::Cleared},
};

using Copy = int (*)(void*, size_t, const void*, size_t);

void RunCopyTable(Copy copy)
{
    for (const auto& c : kCopyCases) {
        SCOPED_TRACE(c.label);
        GuardedBuffer<char> buf(RealCapacity(c.destMax));
        EXPECT_EQ(copy(c.nullDest ? nullptr : buf.data(), c.destMax, c.nullSrc ? nullptr : kSource, c.count), c.result);
        Expect(buf, c.after, c.count, 0);
    }
}

} // namespace

TEST(MemcpyS, Table)
{
    RunCopyTable(memcpy_s);
}
TEST(MemmoveS, Table)
{
    RunCopyTable(memmove_s);
}

TEST(MemcpyS, OverlapResetsTheDestination)
{
    // Source bytes 0 to 3 and destination bytes 2 to 5 share 2 and 3, and the capacity of 14 ends
    // exactly at the end of the array.
    char data[16] = "abcdefghijklmno";
    EXPECT_EQ(memcpy_s(data + 2, 14, data, 4), BRINDLE_EOVERLAP_AND_RESET);
    EXPECT_EQ(std::string(data, 2), "ab");
    for (size_t i = 2; i < 16; ++i)
        EXPECT_EQ(data[i], '\0');
    char same[4] = "xyz";
    // Identical pointers do not count as overlap: the call succeeds and the text stays.
    EXPECT_EQ(memcpy_s(same, 4, same, 3), 0);
    EXPECT_STREQ(same, "xyz");
}

TEST(MemmoveS, OverlapIsAllowed)
{
    char data[16] = "abcdefghijklmno";
    EXPECT_EQ(memmove_s(data + 2, 14, data, 4), 0);
    // The result must be as if the source were read in full first; a plain forward byte loop would
    // give abababgh.
    EXPECT_EQ(std::string(data, 8), "ababcdgh");
}

TEST(MemsetS, Table)
{
    // Unlike the copies, a count above the capacity still fills: count 9 with capacity 8 returns
    // 162 and leaves eight q characters.
    const Case cases[] = {
        {"sets count bytes", 8, 5, false, false, 0, After::Done},
        {"count 0", 8, 0, false, false, 0, After::Done},
        {"capacity 0", 0, 0, false, false, 34, After::Untouched},
        {"capacity above the limit", kHuge, 1, false, false, 34, After::Untouched},
        {"count above capacity", 8, 9, false, false, 162, After::FilledToCapacity},
        {"null dest", 8, 4, true, false, BRINDLE_EINVAL, After::Untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GuardedBuffer<char> buf(RealCapacity(c.destMax));
        EXPECT_EQ(memset_s(c.nullDest ? nullptr : buf.data(), c.destMax, 'q', c.count), c.result);
        Expect(buf, c.after, c.count, 'q');
    }
}

TEST(StrcpyS, Table)
{
    // The terminator counts towards the capacity: length 7 needs 8 bytes and fits in 8, length 8
    // needs 9 and is refused.
    const Case cases[] = {
        {"copies text and terminator", 8, 5, false, false, 0, After::Done},
        {"text exactly fills", 8, 7, false, false, 0, After::Done},
        {"no room for the terminator", 8, 8, false, false, 162, After::EmptyString},
        {"much longer text", 4, 20, false, false, 162, After::EmptyString},
        {"capacity 0", 0, 3, false, false, 34, After::Untouched},
        {"capacity above the limit", kHuge, 3, false, false, 34, After::Untouched},
        {"null dest", 8, 3, true, false, BRINDLE_EINVAL, After::Untouched},
        {"null src", 8, 3, false, true, BRINDLE_EINVAL_AND_RESET, After::EmptyString},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string src(kSource, c.count);
        GuardedBuffer<char> buf(RealCapacity(c.destMax));
        EXPECT_EQ(strcpy_s(c.nullDest ? nullptr : buf.data(), c.destMax, c.nullSrc ? nullptr : src.c_str()), c.result);
        EXPECT_TRUE(buf.GuardsIntact());
        if (c.after == After::Done) {
            EXPECT_TRUE(buf.Holds(src.c_str()));
            for (size_t i = c.count + 1; i < buf.capacity(); ++i)
                EXPECT_EQ(buf[i], GuardedBuffer<char>::Marker());
        } else {
            Expect(buf, c.after, 0, 0);
        }
    }
}

// dest == src: the text is measured like any other source; one that does not fit with its
// terminator is refused and dest left an empty string, nothing touched past destMax.
TEST(StrcpyS, CopyOntoItselfIsMeasured)
{
    struct SameCase {
        size_t destMax;
        size_t length;
        int result;
    };
    const SameCase cases[] = {
        {1, 0, 0}, {8, 0, 0}, {8, 5, 0}, {8, 7, 0}, {1, 1, 162}, {8, 8, 162}, {8, 9, 162}, {4, 20, 162},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "destMax " << c.destMax << ", length " << c.length);
        const std::string text(kSource, c.length);
        std::string storage = text; // the text, its terminator, then bytes nobody may write
        storage.push_back('\0');
        storage.append(31, 'z');
        char* data = storage.data();
        EXPECT_EQ(strcpy_s(data, c.destMax, data), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(data), text);
        } else {
            EXPECT_EQ(data[0], '\0');
            // Refused rows have at least one character, so the length minus one cannot wrap below
            // zero.
            EXPECT_EQ(storage.substr(1, text.size() - 1), text.substr(1)); // nothing else written
        }
        EXPECT_EQ(storage.substr(text.size() + 1), std::string(31, 'z'));
    }
}

TEST(StrcpyS, OverlapResetsTheDestination)
{
    char data[16] = "abcdef";
    EXPECT_EQ(strcpy_s(data + 2, 14, data), BRINDLE_EOVERLAP_AND_RESET);
    EXPECT_EQ(data[2], '\0');
    // The reset above left the text ab, so this copy onto itself fits and succeeds.
    EXPECT_EQ(strcpy_s(data, 16, data), 0);
}
