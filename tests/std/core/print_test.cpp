// The print natives write exactly the expected bytes to the stream each is for.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "std/core/natives.h"
#include "tests/support/stream_capture.h"

namespace {

// What `write` puts on standard output, or on standard error.
std::string Out(const std::function<void()>& write)
{
    // The callable runs inside the capture, so the checks on return values written in the lambdas
    // run there too.
    return QvTest::CaptureOutput(write).out;
}
std::string Err(const std::function<void()>& write)
{
    return QvTest::CaptureOutput(write).err;
}

const uint8_t* Bytes(const char* s)
{
    return reinterpret_cast<const uint8_t*>(s);
}

TEST(Print, Utf8WritesExactlyCountBytesAndTheFlags)
{
    // The explicit length keeps the zero byte inside the expected string; without it the string
    // would end after the h.
    EXPECT_EQ(Out([] { EXPECT_EQ(QV_CORE_PrintUTF8(Bytes("h\0llo"), 5, false, false), 5); }), std::string("h\0llo", 5));
    // Two of the three bytes are written, and the newline counts in the result: 2 + 1 = 3.
    EXPECT_EQ(Out([] { EXPECT_EQ(QV_CORE_PrintUTF8(Bytes("abc"), 2, true, true), 3); }), "ab\n");
    EXPECT_EQ(Out([] { QV_CORE_PrintUTF8(nullptr, 0, true, false); }), "\n");
    EXPECT_EQ(Err([] { EXPECT_EQ(QV_CORE_ErrorPrintUTF8(Bytes("\xc3\xa9rr"), 4, true, true), 5); }), "\xc3\xa9rr\n");
    // A negative count is answered with -1.
    EXPECT_EQ(QV_CORE_PrintUTF8(Bytes("x"), -1, false, false), -1);
}

TEST(Print, ValuesAsText)
{
    std::string out = Out([] {
        QV_CORE_PrintSigned(INT64_MIN, true, false);
        // No newline follows -7, so the next number joins it in the expected text.
        QV_CORE_PrintSigned(-7, false, false);
        QV_CORE_PrintUnsigned(UINT64_MAX, true, false);
        QV_CORE_PrintFloat(0.1, true, false);
        QV_CORE_PrintFloat(-2.5e300, true, false);
        QV_CORE_PrintChar(U'\u00e9', false, false);
        QV_CORE_PrintChar(0x1F600, false, false);
        // 0xD800 is a surrogate and has no UTF-8 form, so U+FFFD, the bytes ef bf bd, is expected
        // instead.
        QV_CORE_PrintChar(0xD800, true, false);
        QV_CORE_PrintBool(true, false, false);
        QV_CORE_PrintBool(false, true, true);
    });
    EXPECT_EQ(out,
              "-9223372036854775808\n-718446744073709551615\n0.1\n-2.5e+300\n"
              "\xc3\xa9\xf0\x9f\x98\x80\xef\xbf\xbd\ntruefalse\n");
}

} // namespace
