// The front end's view of UTF-8 text: a data pointer and a byte length, not owning the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Unicode {

class StringRef {
public:
    constexpr StringRef() = default;
    constexpr StringRef(const char* data, size_t length) : data(data), length(data == nullptr ? 0 : length) {}
    StringRef(const char* text) : data(text), length(text == nullptr ? 0 : strlen(text)) {}
    StringRef(const std::string& text) : data(text.data()), length(text.size()) {}
    constexpr StringRef(std::string_view text) : data(text.data()), length(text.size()) {}

    constexpr const char* Data() const { return data; }
    constexpr size_t Size() const { return length; }
    constexpr bool Empty() const { return length == 0; }

    // The code points of the text. A byte sequence that is no well-formed UTF-8 gives one U+FFFD
    // for each maximal subpart: the longest start of a well-formed sequence that the bytes
    // hold, or a single byte that starts none (overlong forms, surrogates and values above
    // U+10FFFF start none beyond their lead byte).
    std::vector<uint32_t> ToUTF32() const;

private:
    const char* data = nullptr;
    size_t length = 0;
};

inline constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

} // namespace Quorvel::Unicode
