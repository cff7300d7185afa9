// Shortest round-trip decimal text of a Float64.
#include "std/core/float_text.h"

#include <charconv>

namespace Quorvel::Core {

size_t FormatFloat64(double value, char* out)
{
    auto result = std::to_chars(out, out + FLOAT64_TEXT_MAX, value);
    size_t length = result.ec == std::errc() ? static_cast<size_t>(result.ptr - out) : 0;
    out[length] = '\0';
    return length;
}

} // namespace Quorvel::Core
