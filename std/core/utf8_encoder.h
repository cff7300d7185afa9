// The one UTF-8 encoder of std.core: the bytes of a code point up to U+10FFFF (a surrogate is
// encoded like any other value below U+10000, in three bytes).
#pragma once

#include <cstdint>

namespace Quorvel::Core {

inline constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// 1 to 4: the number of bytes of code (at most kMaxCodePoint).
constexpr int Utf8Length(uint32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Writes the Utf8Length(code) bytes of code (at most kMaxCodePoint) to out; returns their number.
constexpr int EncodeUtf8(uint32_t code, uint8_t* out)
{
    const int length = Utf8Length(code);
    if (length == 1) {
        out[0] = static_cast<uint8_t>(code);
        return 1;
    }
    constexpr uint8_t kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i > 0; --i) {
        out[i] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        code >>= 6;
    }
    out[0] = static_cast<uint8_t>(kLead[length] | code);
    return length;
}

} // namespace Quorvel::Core
