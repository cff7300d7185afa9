// The print natives write exactly the expected bytes, read back through a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/natives/natives.h"

namespace {

// Runs write with the stream's descriptor redirected into a pipe; returns what reached the pipe.
std::string Capture(FILE* stream, const std::function<void()>& write)
{
    int fd = fileno(stream);
    // Text buffered before the call would otherwise be flushed into the pipe and appear in the
    // result.
    std::fflush(stream);
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    int saved = dup(fd);
    dup2(pipeFds[1], fd);
    // Nothing reads the pipe until write has returned, so its output has to fit into the pipe's
    // buffer; beyond that the writer would block.
    write();
    // This flush must come before the descriptor is restored, or text still buffered would go to
    // the real stream.
    std::fflush(stream);
    dup2(saved, fd);
    close(saved);
    // The dup2 above replaced one write end, and this closes the other. The read loop sees the end
    // of the data only once both are gone.
    close(pipeFds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    return out;
}

const uint8_t* Bytes(const char* s)
{
    return reinterpret_cast<const uint8_t*>(s);
}

TEST(Print, Utf8WritesExactlyCountBytesAndTheFlags)
{
    EXPECT_EQ(Capture(stdout, [] { EXPECT_EQ(QV_CORE_PrintUTF8(Bytes("h\0llo"), 5, false, false), 5); }),
              std::string("h\0llo", 5));
    // Two of the three bytes are printed, and the returned 3 includes the newline.
    EXPECT_EQ(Capture(stdout, [] { EXPECT_EQ(QV_CORE_PrintUTF8(Bytes("abc"), 2, true, true), 3); }), "ab\n");
    EXPECT_EQ(Capture(stdout, [] { QV_CORE_PrintUTF8(nullptr, 0, true, false); }), "\n");
    EXPECT_EQ(Capture(stderr, [] { EXPECT_EQ(QV_CORE_ErrorPrintUTF8(Bytes("\xc3\xa9rr"), 4, true, true), 5); }),
              "\xc3\xa9rr\n");
    EXPECT_EQ(QV_CORE_PrintUTF8(Bytes("x"), -1, false, false), -1);
}

TEST(Print, ValuesAsText)
{
    std::string out = Capture(stdout, [] {
        QV_CORE_PrintSigned(INT64_MIN, true, false);
        // No newline follows, so the -7 runs straight into the next number:
        // "-718446744073709551615" is -7 and then UINT64_MAX.
        QV_CORE_PrintSigned(-7, false, false);
        QV_CORE_PrintUnsigned(UINT64_MAX, true, false);
        QV_CORE_PrintFloat(0.1, true, false);
        QV_CORE_PrintFloat(-2.5e300, true, false);
        QV_CORE_PrintChar(U'\u00e9', false, false);
        QV_CORE_PrintChar(0x1F600, false, false);
        // A surrogate is no character, so the bytes of U+FFFD (EF BF BD) are expected in its
        // place.
        QV_CORE_PrintChar(0xD800, true, false);
        QV_CORE_PrintBool(true, false, false);
        QV_CORE_PrintBool(false, true, true);
    });
    EXPECT_EQ(out, "-9223372036854775808\n-718446744073709551615\n0.1\n-2.5e+300\n"
                   "\xc3\xa9\xf0\x9f\x98\x80\xef\xbf\xbd\ntruefalse\n");
}

} // namespace
