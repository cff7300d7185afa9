// Float32 to binary16 bits, and whether a decimal text denotes a magnitude below one.
#pragma once

#include <cstdint>
#include <string>

namespace Quorvel {

class FloatFormat {
public:
    // Bits of the binary16 value, the magnitude truncated toward zero: |value| of 2^16 and above,
    // infinities and NaNs give infinity (a NaN too, with its sign); below 2^-24 gives zero.
    static uint16_t Float32ToFloat16(float value);

    // Reads a double from the start of text as a string stream does (leading white space
    // skipped, 0 when nothing could be read) and tells whether its magnitude is below 1.
    static bool IsUnderFlowFloat(const std::string& text);
};

} // namespace Quorvel
