// Float16: IEEE 754 binary16 as a distinct value type. Arithmetic is done in Float32 and rounded
// back once per operation, which gives the correctly rounded binary16 result (Float32 carries
// more than twice the precision plus two bits). Conversions round to nearest, ties to even.
#pragma once

#include <bit>
#include <cstdint>

namespace Quorvel::Core {

struct Float16 {
    uint16_t bits;

    static constexpr Float16 FromBits(uint16_t bits) { return Float16{bits}; }
    static constexpr Float16 FromFloat32(float value);
    constexpr float ToFloat32() const;

    friend constexpr Float16 operator+(Float16 a, Float16 b) { return FromFloat32(a.ToFloat32() + b.ToFloat32()); }
    friend constexpr Float16 operator-(Float16 a, Float16 b) { return FromFloat32(a.ToFloat32() - b.ToFloat32()); }
    friend constexpr Float16 operator*(Float16 a, Float16 b) { return FromFloat32(a.ToFloat32() * b.ToFloat32()); }
    friend constexpr Float16 operator/(Float16 a, Float16 b) { return FromFloat32(a.ToFloat32() / b.ToFloat32()); }
    friend constexpr Float16 operator-(Float16 a) { return FromBits(static_cast<uint16_t>(a.bits ^ 0x8000u)); }
    // IEEE comparisons: a NaN compares unequal to everything, and -0 == +0.
    friend constexpr bool operator==(Float16 a, Float16 b) { return a.ToFloat32() == b.ToFloat32(); }
    friend constexpr bool operator<(Float16 a, Float16 b) { return a.ToFloat32() < b.ToFloat32(); }
    friend constexpr bool operator<=(Float16 a, Float16 b) { return a.ToFloat32() <= b.ToFloat32(); }
    friend constexpr bool operator>(Float16 a, Float16 b) { return a.ToFloat32() > b.ToFloat32(); }
    friend constexpr bool operator>=(Float16 a, Float16 b) { return a.ToFloat32() >= b.ToFloat32(); }
};

constexpr Float16 Float16::FromFloat32(float value)
{
    const uint32_t f = std::bit_cast<uint32_t>(value);
    const auto sign = static_cast<uint16_t>((f >> 16) & 0x8000u);
    const uint32_t exponent = (f >> 23) & 0xFFu;
    uint32_t mantissa = f & 0x7FFFFFu;
    if (exponent == 0xFF) { // infinity, or NaN kept quiet with its top payload bits
        return FromBits(static_cast<uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u)));
    }
    const int32_t halfExponent = static_cast<int32_t>(exponent) - 127 + 15;
    if (halfExponent >= 31) {
        return FromBits(static_cast<uint16_t>(sign | 0x7C00u));
    }
    uint32_t shift;
    uint32_t result;
    if (halfExponent <= 0) { // subnormal or zero: the implicit bit joins the mantissa
        if (halfExponent < -10) {
            return FromBits(sign);
        }
        mantissa |= 0x800000u;
        shift = static_cast<uint32_t>(14 - halfExponent);
        result = mantissa >> shift;
    } else {
        shift = 13;
        result = (static_cast<uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    }
    const uint32_t rest = mantissa & ((1u << shift) - 1);
    const uint32_t half = 1u << (shift - 1);
    if (rest > half || (rest == half && (result & 1u) != 0)) {
        ++result; // a carry into the exponent is the correct next value (up to infinity)
    }
    return FromBits(static_cast<uint16_t>(sign | result));
}

constexpr float Float16::ToFloat32() const
{
    const uint32_t sign = static_cast<uint32_t>(bits & 0x8000u) << 16;
    const uint32_t exponent = (bits >> 10) & 0x1Fu;
    uint32_t mantissa = bits & 0x3FFu;
    if (exponent == 0x1F) {
        return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    }
    if (exponent != 0) {
        return std::bit_cast<float>(sign | ((exponent + 127 - 15) << 23) | (mantissa << 13));
    }
    if (mantissa == 0) {
        return std::bit_cast<float>(sign);
    }
    uint32_t e = 127 - 15 + 1;
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --e;
    }
    return std::bit_cast<float>(sign | (e << 23) | ((mantissa & 0x3FFu) << 13));
}

} // namespace Quorvel::Core
