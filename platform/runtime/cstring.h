// The runtime's own string: an owned, NUL-terminated byte text with the few operations the
// runtime core uses (search, sub-strings, split, number and flag parsing of environment values).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VorneRuntime {

class CString {
public:
    CString() = default;
    CString(const char* text);                // null gives the empty text
    CString(const char* text, size_t length); // the first length bytes (null: empty)
    explicit CString(size_t count, char c);   // count copies of c

    const char* Str() const { return text.c_str(); }
    size_t Length() const { return text.size(); }
    bool IsEmpty() const { return text.empty(); }
    char operator[](size_t index) const { return text[index]; }

    // Position of the first c (or sub-text) at or after from; -1 when there is none.
    int64_t Find(char c, size_t from = 0) const;
    int64_t Find(const char* sub, size_t from = 0) const;
    // Position of the last c; -1 when there is none.
    int64_t RFind(char c) const;

    // The text from `from` on (at most `length` bytes); a start past the end gives the empty text.
    CString SubStr(size_t from) const;
    CString SubStr(size_t from, size_t length) const;

    // Parts between separators, empty parts kept ("a..b" gives "a", "", "b"); the empty text
    // gives no part.
    std::vector<CString> Split(char separator) const;

    CString& Append(const CString& other);
    CString& Append(const char* data, size_t length);
    CString& operator+=(const CString& other) { return Append(other); }
    friend CString operator+(const CString& a, const CString& b)
    {
        CString r(a);
        r.Append(b);
        return r;
    }

    bool operator==(const CString& other) const { return text == other.text; }
    bool operator==(const char* other) const { return other != nullptr && text == other; }
    bool operator<(const CString& other) const { return text < other.text; }

    // printf-style construction.
    static CString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CString VFormatString(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

    // A text of decimal digits only, whose value fits in size_t: that value; anything else
    // (empty, sign, space, other characters, overflow) gives 0.
    static size_t ParsePosNumFromEnv(const CString& value);
    static bool IsPosNumber(const CString& value);
    // True for "1", "true" and "TRUE"; false for everything else.
    static bool ParseFlagFromEnv(const CString& value);

private:
    std::string text;
};

} // namespace VorneRuntime
