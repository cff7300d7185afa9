// Decimal text of a Float64 shared by the print and conversion natives.
#pragma once

#include <cstddef>

namespace Quorvel::Core {

// Longest text FormatFloat64 writes, without the NUL.
inline constexpr size_t FLOAT64_TEXT_MAX = 32;

// Writes the shortest round-trip text of value into out (FLOAT64_TEXT_MAX + 1 bytes), NUL-terminated;
// returns its length.
size_t FormatFloat64(double value, char* out);

} // namespace Quorvel::Core
