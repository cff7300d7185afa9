// Print natives: values as text on standard output or standard error, through stdio.
#include <cinttypes>
#include <cstdio>

#include "std/core/float_text.h"
#include "std/core/natives.h"

namespace {

// Every native below ends here: numbers, runes and booleans are first turned into text in a local
// buffer or literal and reach standard output through WriteText, while the two UTF-8 natives pass
// the caller's bytes straight on to their stream. The result is the byte count including the line
// feed, so 3 bytes with newline give 4, or -1 on failure. A failure can come after part of the
// output has already been accepted by stdio.
int64_t Write(FILE* stream, const void* bytes, int64_t count, bool newline, bool flush)
{
    // A null pointer is accepted with count 0, so an empty text can still print its line feed.
    if (count < 0 || (count > 0 && bytes == nullptr)) {
        return -1;
    }
    size_t size = static_cast<size_t>(count);
    if (size != 0 && std::fwrite(bytes, 1, size, stream) != size) {
        return -1;
    }
    if (newline && std::fputc('\n', stream) == EOF) {
        return -1;
    }
    if (flush && std::fflush(stream) != 0) {
        return -1;
    }
    return count + (newline ? 1 : 0);
}

int64_t WriteText(const char* text, int length, bool newline, bool flush)
{
    // A negative length is how snprintf reports an error; it becomes -1 before anything is
    // written.
    return length < 0 ? -1 : Write(stdout, text, length, newline, flush);
}

// UTF-8 encoding of a rune; a surrogate or a value beyond U+10FFFF is written as U+FFFD.
int EncodeRune(uint32_t rune, char* out)
{
    if ((rune >= 0xD800 && rune <= 0xDFFF) || rune > 0x10FFFF) {
        rune = 0xFFFD;
    }
    if (rune < 0x80) {
        out[0] = static_cast<char>(rune);
        return 1;
    }
    if (rune < 0x800) {
        out[0] = static_cast<char>(0xC0 | (rune >> 6));
        out[1] = static_cast<char>(0x80 | (rune & 0x3F));
        return 2;
    }
    // U+20AC takes this branch and gives E2 82 AC: the top 4 bits, then two groups of 6.
    if (rune < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (rune >> 12));
        out[1] = static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (rune & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (rune >> 18));
    out[1] = static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (rune & 0x3F));
    return 4;
}

} // namespace

int64_t QV_CORE_PrintUTF8(const uint8_t* bytes, int64_t count, bool newline, bool flush)
{
    return Write(stdout, bytes, count, newline, flush);
}

int64_t QV_CORE_ErrorPrintUTF8(const uint8_t* bytes, int64_t count, bool newline, bool flush)
{
    return Write(stderr, bytes, count, newline, flush);
}

int64_t QV_CORE_PrintSigned(int64_t value, bool newline, bool flush)
{
    // The longest value, the minimum with its sign, has 20 characters, 21 with the terminator.
    char text[24];
    return WriteText(text, std::snprintf(text, sizeof text, "%" PRId64, value), newline, flush);
}

int64_t QV_CORE_PrintUnsigned(uint64_t value, bool newline, bool flush)
{
    char text[24];
    return WriteText(text, std::snprintf(text, sizeof text, "%" PRIu64, value), newline, flush);
}

int64_t QV_CORE_PrintFloat(double value, bool newline, bool flush)
{
    char text[Quorvel::Core::FLOAT64_TEXT_MAX + 1];
    return WriteText(text, static_cast<int>(Quorvel::Core::FormatFloat64(value, text)), newline, flush);
}

int64_t QV_CORE_PrintChar(uint32_t rune, bool newline, bool flush)
{
    // No terminator is stored; the returned length alone bounds the text.
    char text[4];
    return WriteText(text, EncodeRune(rune, text), newline, flush);
}

int64_t QV_CORE_PrintBool(bool value, bool newline, bool flush)
{
    return WriteText(value ? "true" : "false", value ? 4 : 5, newline, flush);
}
