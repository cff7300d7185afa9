// The standard string-to-number conversions with an empty optional where they would throw.
#pragma once

#include <optional>
#include <string>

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
    return StdUtilsDetail::Stoi(text, base).Optional();
}

inline std::optional<long> Stol(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Stol(text, base).Optional();
}

// A leading minus is accepted and negates in the unsigned type, as std::stoul does.
inline std::optional<unsigned long> Stoul(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Stoul(text, base).Optional();
}

inline std::optional<long long> Stoll(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Stoll(text, base).Optional();
}

inline std::optional<unsigned long long> Stoull(const std::string& text, int base = 10)
{
    return StdUtilsDetail::Stoull(text, base).Optional();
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
    return StdUtilsDetail::Stoui(text, base).Optional();
}

} // namespace Quorvel
