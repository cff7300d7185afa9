// Number texts: digit groups, and one scaling rule for binary and decimal orders.
#include "platform/runtime/pretty.h"

#include <cinttypes>
#include <cstddef>

namespace VorneRuntime {
namespace {

// Here orders is the number of entries in prefixes, and the loop and the rounding step both stop
// at the last one.
CString Scaled(uint64_t value, double step, const char* const* prefixes, size_t orders, const char* unit)
{
    // A value below one step is exact, so it is printed as an integer without decimals.
    if (static_cast<double>(value) < step) {
        return CString::FormatString("%" PRIu64 "%s%s", value, prefixes[0], unit);
    }
    double scaled = static_cast<double>(value);
    size_t order = 0;
    // Past the last prefix the number just grows: 5000000000000 ns ends as "5000.00s".
    while (order + 1 < orders && scaled >= step) {
        scaled /= step;
        ++order;
    }
    // For example, 1048575 with step 1024 scales to about 1023.999, which "%.2f" would print as
    // "1024.00K"; one more division gives "1.00M".
    if (order + 1 < orders && scaled >= step - 0.005) { // "1024.00" becomes "1.00" of the next order
        scaled /= step;
        ++order;
    }
    return CString::FormatString("%.2f%s%s", scaled, prefixes[order], unit);
}

} // namespace

CString Pretty(uint64_t number)
{
    const CString digits = CString::FormatString("%" PRIu64, number);
    CString text;
    for (size_t i = 0; i < digits.Length(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one before
        // index 1 (6 left) and index 4 (3 left).
        if (i != 0 && (digits.Length() - i) % 3 == 0) {
            text.Append(",", 1);
        }
        text.Append(digits.Str() + i, 1);
    }
    return text;
}

CString PrettyOrderInfo(uint64_t number, const char* unit)
{
    static const char* const kPrefixes[] = {"", "K", "M", "G", "T", "P", "E"};
    return Scaled(number, 1024.0, kPrefixes, sizeof(kPrefixes) / sizeof(kPrefixes[0]), unit);
}

CString PrettyOrderMathNano(uint64_t nanoseconds, const char* unit)
{
    static const char* const kPrefixes[] = {"n", "u", "m", ""};
    return Scaled(nanoseconds, 1000.0, kPrefixes, sizeof(kPrefixes) / sizeof(kPrefixes[0]), unit);
}

} // namespace VorneRuntime
