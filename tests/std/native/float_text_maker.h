// Generated floating-point texts for the parse tests: decimals of 1 to 40 digits with exponents
// to ±400, hexadecimal forms, inf and nan spellings, signs, leading blanks, trailing junk, and
// decimals next to the midpoint of two neighbouring doubles.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace NativeTest {

class FloatTextMaker {
public:
    explicit FloatTextMaker(uint32_t seed) : random(seed) {}
    std::string Next();

    // The exact decimal value of the midpoint between the positive finite double with these
    // bits and the next one up: its digits and the power of ten of the first digit.
    static std::string MidpointDigits(uint64_t bits, int* exponent10);

private:
    int Pick(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }
    std::string Blanks();
    std::string Sign();
    // digits from the alphabet with a point somewhere (or none), then perhaps an exponent.
    std::string Number(int digits, const char* alphabet, const char* exponentLetters, int exponentLimit);
    std::string Decimal();
    std::string Hexadecimal();
    std::string Word();
    std::string NearHalfway();
    std::string Junk();

    std::mt19937 random;
};

} // namespace NativeTest
