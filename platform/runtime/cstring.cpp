// CString operations.
#include "platform/runtime/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace VorneRuntime {

// std::string must not be built from a null pointer, so null is replaced by the empty literal.
CString::CString(const char* value) : text(value != nullptr ? value : "") {}

CString::CString(const char* value, size_t length)
{
    // Copies exactly length bytes, including any NUL among them; the caller guarantees that many
    // are readable.
    if (value != nullptr) {
        text.assign(value, length);
    }
}

CString::CString(size_t count, char c) : text(count, c) {}

int64_t CString::Find(char c, size_t from) const
{
    size_t pos = text.find(c, from);
    return pos == std::string::npos ? -1 : static_cast<int64_t>(pos);
}

int64_t CString::Find(const char* sub, size_t from) const
{
    if (sub == nullptr) {
        return -1;
    }
    // An empty sub matches at from itself as long as from is not past the end: searching "abc"
    // from 3 gives 3, from 4 gives -1.
    size_t pos = text.find(sub, from);
    return pos == std::string::npos ? -1 : static_cast<int64_t>(pos);
}

int64_t CString::RFind(char c) const
{
    size_t pos = text.rfind(c);
    return pos == std::string::npos ? -1 : static_cast<int64_t>(pos);
}

CString CString::SubStr(size_t from) const
{
    return SubStr(from, std::string::npos);
}

CString CString::SubStr(size_t from, size_t length) const
{
    // std::string::substr throws when from is past the end, so this test must come first. A length
    // reaching beyond the end is cut there, which lets the one-argument form pass npos for "the
    // rest".
    if (from >= text.size()) {
        return CString();
    }
    CString part;
    part.text = text.substr(from, length);
    return part;
}

std::vector<CString> CString::Split(char separator) const
{
    std::vector<CString> parts;
    if (text.empty()) {
        return parts;
    }
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(separator, start);
        // The text after the last separator becomes the final part, even when empty: "a." gives
        // "a", then start is 2, the text's size, and SubStr returns "".
        if (pos == std::string::npos) {
            parts.push_back(SubStr(start));
            break;
        }
        parts.push_back(CString(text.data() + start, pos - start));
        start = pos + 1;
    }
    return parts;
}

CString& CString::Append(const CString& other)
{
    text += other.text;
    return *this;
}

CString& CString::Append(const char* data, size_t length)
{
    if (data != nullptr) {
        text.append(data, length);
    }
    return *this;
}

CString CString::FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString result = VFormatString(format, args);
    va_end(args);
    return result;
}

CString CString::VFormatString(const char* format, va_list args)
{
    CString result;
    if (format == nullptr) {
        return result;
    }
    // Formatting runs twice, first to measure and then to write. Each run consumes its argument
    // list, so the measuring run gets a copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        // The count n leaves out the terminating NUL that vsnprintf also writes, so one extra byte
        // is reserved and then cut off. For "%d" with 42, n is 2, the buffer 3 bytes and the
        // result 2. A failed or empty format leaves the result empty.
        result.text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(result.text.data(), result.text.size(), format, args);
        result.text.resize(static_cast<size_t>(n));
    }
    return result;
}

bool CString::IsPosNumber(const CString& value)
{
    if (value.text.empty()) {
        return false;
    }
    for (char c : value.text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

size_t CString::ParsePosNumFromEnv(const CString& value)
{
    if (!IsPosNumber(value)) {
        return 0;
    }
    constexpr size_t maxValue = std::numeric_limits<size_t>::max();
    size_t number = 0;
    for (char c : value.text) {
        size_t digit = static_cast<size_t>(c - '0');
        // Tests before multiplying, since size_t would wrap silently. With a maximum of 255 for
        // illustration, 25 followed by 5 passes (250 / 10 is 25) and gives 255, while 25 followed
        // by 6 is refused (249 / 10 is 24). Callers cannot tell a refused text from "0".
        if (number > (maxValue - digit) / 10) {
            return 0;
        }
        number = number * 10 + digit;
    }
    return number;
}

bool CString::ParseFlagFromEnv(const CString& value)
{
    return value == "1" || value == "true" || value == "TRUE";
}

} // namespace VorneRuntime
