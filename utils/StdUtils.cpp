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

// Texts of other bases, and decimal ones beyond the result type, which the header's inline
// reader hands on. Flattened: std::from_chars and its digit loop are inlined.
template <typename Result, typename Value>
__attribute__((flatten)) Read<Result> ReadInteger(Value (*convert)(const char*, char**, int), const std::string& text,
                                                  int base)
{
    if (!ValidBase(base)) {
        return {0, false};
    }
    if (FromCharsReadsIt<Result>(text, base)) {
        Read<Result> value{0, false};
        const char* end = text.data() + text.size();
        auto result = std::from_chars(text.data(), end, value.value, base);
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
