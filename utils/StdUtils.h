// The standard string-to-number conversions with an empty optional where they would throw.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <type_traits>

namespace Quorvel {

namespace StdUtilsDetail {

// A conversion's value and whether there is one, kept apart so that the optional is built by
// the caller (an optional returned from a call goes through memory in pieces, and reading it
// back whole stalls).
template <typename T>
struct Read {
    T value;
    bool read;
    std::optional<T> Optional() const { return read ? std::optional<T>(value) : std::nullopt; }
};

inline bool IsDigitOf(char c, int base)
{
    int value = 99;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
        value = (c | 0x20) - 'a' + 10;
    }
    return value < base;
}

// Whether std::from_chars reads the text exactly as strtoX does: base 2..36, the text starts
// with a digit of the base (after a minus for signed types), and no radix prefix that strtoX
// would take ("0x" in base 16, "0b" in base 2 for C libraries that take it) follows. Blanks,
// '+', a minus before an unsigned conversion and base 0 are left to strtoX.
template <typename Value>
inline bool FromCharsReadsIt(const std::string& text, int base)
{
    size_t i = std::is_signed_v<Value> && !text.empty() && text[0] == '-' ? 1 : 0;
    if (base < 2 || base > 36 || i >= text.size() || !IsDigitOf(text[i], base)) {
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

// Decimal texts that std::from_chars reads as strtoX does are read inline (the common case,
// without a call); everything else by the library's function.
template <typename Value>
inline Read<Value> Integer(const std::string& text, int base, Read<Value> (*library)(const std::string&, int))
{
    if (base == 10 && FromCharsReadsIt<Value>(text, 10)) {
        Value value{};
        auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
        if (result.ec == std::errc()) {
            return {value, true};
        }
    }
    return library(text, base);
}

Read<int> Stoi(const std::string& text, int base);
Read<long> Stol(const std::string& text, int base);
Read<unsigned long> Stoul(const std::string& text, int base);
Read<long long> Stoll(const std::string& text, int base);
Read<unsigned long long> Stoull(const std::string& text, int base);
Read<double> Stod(const std::string& text);
Read<long double> Stold(const std::string& text);
Read<unsigned int> Stoui(const std::string& text, int base);

} // namespace StdUtilsDetail

// Each gives what the std:: function of the same name gives for (text, nullptr, base), or an
// empty optional where it throws std::invalid_argument or std::out_of_range. Leading white
// space is skipped and text after the number is ignored, as there. A base outside 0 and 2..36,
// which the standard functions leave undefined, gives an empty optional.
inline std::optional<int> Stoi(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Integer(text, base, StdUtilsDetail::Stoi).Optional();
}

inline std::optional<long> Stol(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Integer(text, base, StdUtilsDetail::Stol).Optional();
}

// A leading minus is accepted and negates in the unsigned type, as std::stoul does.
inline std::optional<unsigned long> Stoul(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Integer(text, base, StdUtilsDetail::Stoul).Optional();
}

inline std::optional<long long> Stoll(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Integer(text, base, StdUtilsDetail::Stoll).Optional();
}

inline std::optional<unsigned long long> Stoull(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Integer(text, base, StdUtilsDetail::Stoull).Optional();
}

inline std::optional<double> Stod(const std::string& text)
{
    return StdUtilsDetail::Stod(text).Optional();
}

inline std::optional<long double> Stold(const std::string& text)
{
    return StdUtilsDetail::Stold(text).Optional();
}

// std::stoul of the text, refused (empty) when the first character after the white space
// " \t\n\v\f\r" is '-' and when the value does not fit an unsigned int.
inline std::optional<unsigned int> Stoui(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Integer(text, base, StdUtilsDetail::Stoui).Optional();
}

} // namespace Quorvel
