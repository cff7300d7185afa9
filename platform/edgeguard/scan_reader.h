// Character reader over an input source: a string of known byte length, or a C stream read
// one character at a time with one character of look-ahead that goes back to the stream.
#pragma once

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "platform/edgeguard/brindle_engines.h"
#include "platform/edgeguard/format_syntax.h"

namespace Quorvel::Edgeguard {

// Peek shows the next character without consuming it, Advance consumes it, and Finish returns a
// peeked but unconsumed character to the stream. Position, look-ahead and count live in the
// caller's BrindleInputSource, so they outlast the reader.
template <class CharT>
struct StreamChars;

template <>
struct StreamChars<char> {
    static ScanChar Get(FILE* f)
    {
        int c = getc(f);
        // getc yields bytes as 0 to 255, so byte 0xFF arrives as 255 and is not mistaken for EOF.
        return c == EOF ? kEndOfInput : static_cast<ScanChar>(c);
    }
    static void Unget(wint_t c, FILE* f) { ungetc(static_cast<int>(c), f); }
};

template <>
struct StreamChars<wchar_t> {
    static ScanChar Get(FILE* f)
    {
        wint_t c = getwc(f);
        return c == WEOF ? kEndOfInput : CharValue(static_cast<wchar_t>(c));
    }
    static void Unget(wint_t c, FILE* f) { ungetwc(c, f); }
};

template <class CharT>
class ScanReader {
public:
    explicit ScanReader(BrindleInputSource& source) : src_(source) {}

    bool Valid() const
    {
        // Null text is accepted at length 0 because Peek's length check returns before using the
        // pointer.
        if (src_.kind == BRINDLE_SOURCE_STRING)
            return src_.text != nullptr || src_.textBytes == 0;
        return (src_.kind == BRINDLE_SOURCE_STREAM || src_.kind == BRINDLE_SOURCE_STDIN) && src_.stream != nullptr;
    }

    ScanChar Peek()
    {
        if (src_.kind == BRINDLE_SOURCE_STRING) {
            // Testing the position first keeps the unsigned subtraction from wrapping. A partial
            // last character counts as the end: with a 4-byte CharT, 6 bytes and position 4, 2
            // remain.
            if (src_.position > src_.textBytes || src_.textBytes - src_.position < sizeof(CharT))
                return kEndOfInput;
            CharT c;
            // memcpy because the text may not be aligned for CharT.
            memcpy(&c, static_cast<const char*>(src_.text) + src_.position, sizeof c);
            return CharValue(c);
        }
        if (src_.hasPending)
            return static_cast<ScanChar>(src_.pending);
        if (src_.ended)
            return kEndOfInput;
        ScanChar c = StreamChars<CharT>::Get(src_.stream);
        if (c == kEndOfInput) {
            // The end is remembered, so later peeks do not read the stream again.
            src_.ended = 1;
        } else {
            src_.pending = static_cast<wint_t>(c);
            src_.hasPending = 1;
        }
        return c;
    }

    // Call only after Peek has returned a character: nothing here checks for the end, and consumed
    // grows regardless.
    void Advance()
    {
        if (src_.kind == BRINDLE_SOURCE_STRING)
            src_.position += sizeof(CharT);
        else
            src_.hasPending = 0;
        ++src_.consumed;
    }

    // Hands a look-ahead character back to the stream.
    void Finish()
    {
        if (src_.kind != BRINDLE_SOURCE_STRING && src_.hasPending) {
            StreamChars<CharT>::Unget(src_.pending, src_.stream);
            // Cleared so that a second Finish does not push the character back twice.
            src_.hasPending = 0;
        }
    }

private:
    BrindleInputSource& src_;
};

} // namespace Quorvel::Edgeguard
