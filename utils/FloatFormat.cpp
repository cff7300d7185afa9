// Float32 to binary16 by truncation, and the below-one test of a decimal text.
#include "utils/FloatFormat.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace Quorvel {

uint16_t FloatFormat::Float32ToFloat16(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    uint32_t sign = (bits >> 16) & 0x8000;
    uint32_t exponent = (bits >> 23) & 0xFF;
    uint32_t mantissa = bits & 0x7FFFFF;
    uint32_t half;
    if (exponent > 142) {
        half = 0x7C00;
    } else if (exponent > 112) {
        half = ((exponent - 112) << 10) | (mantissa >> 13);
    } else {
        // Subnormal half: the shift is 14 and more; from 32 on nothing is left (shifting a
        // 32-bit value that far is undefined, so it is not done).
        uint32_t shift = 126 - exponent;
        half = shift < 32 ? (mantissa | 0x800000) >> shift : 0;
    }
    return static_cast<uint16_t>(half | sign);
}

bool FloatFormat::IsUnderFlowFloat(const std::string& text)
{
    std::stringstream stream(text, std::ios_base::in | std::ios_base::out);
    double value = 0;
    stream >> value;
    return std::fabs(value) < 1.0;
}

} // namespace Quorvel
