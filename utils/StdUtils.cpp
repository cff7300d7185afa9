// Sto*: the C conversions with the end and errno checks of the std:: functions, no exceptions.
#include "utils/StdUtils.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace Quorvel::StdUtilsDetail {

namespace {

bool ValidBase(int base)
{
    return base == 0 || (base >= 2 && base <= 36);
}

// The value convert reads from the start of text; empty when it reads nothing or reports
// ERANGE. errno keeps its earlier value when the conversion sets none.
template <typename Value, typename... Base>
Read<Value> ReadWith(Value (*convert)(const char*, char**, Base...), const std::string& text, Base... base)
{
    const char* begin = text.c_str();
    char* end = const_cast<char*>(begin);
    int saved = errno;
    errno = 0;
    Value value = convert(begin, &end, base...);
    bool read = end != begin && errno != ERANGE;
    if (errno == 0) {
        errno = saved;
    }
    return {value, read};
}

inline bool IsDigit(char c, int base)
{
    int value = 99;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
        value = (c | 0x20) - 'a' + 10;
    }
    return value < base;
}

// Whether std::from_chars reads the text exactly as strtoX does: it starts with a digit of the
// base (after a minus for signed types), and no radix prefix that strtoX would take ("0x" in
// base 16, "0b" in base 2 for C libraries that take it) follows. Blanks, '+', a minus before
// an unsigned conversion and base 0 are left to strtoX.
template <typename Value>
inline bool FromCharsReadsIt(const std::string& text, int base)
{
    size_t i = std::is_signed_v<Value> && !text.empty() && text[0] == '-' ? 1 : 0;
    if (base == 0 || i >= text.size() || !IsDigit(text[i], base)) {
        return false;
    }
    if (text[i] == '0' && i + 1 < text.size()) {
        char next = static_cast<char>(text[i + 1] | 0x20);
        if ((base == 16 && next == 'x') || (base == 2 && next == 'b')) {
            return false;
        }
    }
    return true;
}

// Flattened: std::from_chars and its digit loop are inlined with the base known.
template <typename Result, typename Value>
__attribute__((flatten)) Read<Result> ReadInteger(Value (*convert)(const char*, char**, int), const std::string& text,
                                                  int base)
{
    if (!ValidBase(base)) {
        return {0, false};
    }
    if (FromCharsReadsIt<Value>(text, base)) {
        Read<Result> value{0, false};
        const char* end = text.data() + text.size();
        // Base 10 as a constant: the inlined reader is the decimal one.
        auto result = base == 10 ? std::from_chars(text.data(), end, value.value, 10)
                                 : std::from_chars(text.data(), end, value.value, base);
        if (result.ec == std::errc()) {
            value.read = true;
            return value;
        }
        // Beyond Result: strtoX below tells whether it is beyond Value too (errno ERANGE).
    }
    Read<Value> value = ReadWith(convert, text, base);
    if (!value.read || !std::in_range<Result>(value.value)) {
        return {0, false};
    }
    return {static_cast<Result>(value.value), true};
}

} // namespace

Read<int> Stoi(const std::string& text, int base)
{
    return ReadInteger<int>(strtol, text, base);
}

Read<long> Stol(const std::string& text, int base)
{
    return ReadInteger<long>(strtol, text, base);
}

Read<unsigned long> Stoul(const std::string& text, int base)
{
    return ReadInteger<unsigned long>(strtoul, text, base);
}

Read<long long> Stoll(const std::string& text, int base)
{
    return ReadInteger<long long>(strtoll, text, base);
}

Read<unsigned long long> Stoull(const std::string& text, int base)
{
    return ReadInteger<unsigned long long>(strtoull, text, base);
}

Read<double> Stod(const std::string& text)
{
    return ReadWith(strtod, text);
}

Read<long double> Stold(const std::string& text)
{
    return ReadWith(strtold, text);
}

Read<unsigned int> Stoui(const std::string& text, int base)
{
    size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first != std::string::npos && text[first] == '-') {
        return {0, false};
    }
    return ReadInteger<unsigned int>(strtoul, text, base);
}

} // namespace Quorvel::StdUtilsDetail
