// Text generation, and exact midpoints by decimal arithmetic on limbs of nine digits.
#include "tests/std/native/float_text_maker.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace NativeTest {

namespace {

// Builds one random text per call of Next: a body from one of four makers, placed between optional
// blanks, a sign and trailing junk. All draws come from the one seeded generator, so adding or
// moving a draw changes every text after it. The longest path is NearHalfway, which picks the bits
// of a double, has MidpointDigits write out the exact midpoint above it, then cuts or raises the
// digits to land beside that midpoint. MidpointDigits draws nothing itself and works on whole
// numbers only, so its digits carry no rounding.
constexpr uint32_t LIMB = 1000000000;

// Little-endian limbs of nine decimal digits.
using BigDecimal = std::vector<uint32_t>;

// Multiplies in place from the lowest limb up. {999999999} times 2 is 1999999998, which leaves
// 999999998 and carries 1, giving {999999998, 1}. A limb times a 32-bit factor plus the carry fits
// in 64 bits.
void Multiply(BigDecimal& n, uint32_t factor)
{
    uint64_t carry = 0;
    for (uint32_t& limb : n) {
        uint64_t v = uint64_t{limb} * factor + carry;
        limb = static_cast<uint32_t>(v % LIMB);
        carry = v / LIMB;
    }
    // The carry stays below factor, which may exceed LIMB, so up to two limbs can be added.
    while (carry != 0) {
        n.push_back(static_cast<uint32_t>(carry % LIMB));
        carry /= LIMB;
    }
}

// The top limb is printed as it is and the lower ones are padded to nine digits: {5, 12} gives
// "12000000005". n must not be empty, and a zero top limb would put a leading zero in the text.
std::string Digits(const BigDecimal& n)
{
    std::string s = std::to_string(n.back());
    for (size_t i = n.size() - 1; i-- > 0;) {
        std::string part = std::to_string(n[i]);
        s += std::string(9 - part.size(), '0') + part;
    }
    return s;
}

} // namespace

std::string FloatTextMaker::MidpointDigits(uint64_t bits, int* exponent10)
{
    // value = m * 2^e with m the 53-bit significand; the midpoint is (2m + 1) * 2^(e - 1).
    uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    int biased = static_cast<int>(bits >> 52) & 0x7FF;
    // A biased exponent of 0 marks a subnormal: it has no hidden bit and uses the exponent of
    // biased 1. The 1075 below is the bias 1023 plus the 52 fraction bits.
    uint64_t m = biased == 0 ? fraction : fraction | uint64_t{1} << 52;
    int e = (biased == 0 ? 1 : biased) - 1075;
    uint64_t odd = 2 * m + 1;
    int power2 = e - 1;
    BigDecimal n{static_cast<uint32_t>(odd % LIMB), static_cast<uint32_t>(odd / LIMB % LIMB),
                 static_cast<uint32_t>(odd / LIMB / LIMB)};
    // Drops zero limbs at the top but keeps at least one limb for Digits.
    while (n.size() > 1 && n.back() == 0) {
        n.pop_back();
    }
    int scale10 = 0;
    // (2m + 1) * 2^p = (2m + 1) * 5^-p * 10^p for negative p.
    for (; power2 > 0; power2 -= std::min(power2, 29)) {
        Multiply(n, uint32_t{1} << std::min(power2, 29));
    }
    for (; power2 < 0; power2 += std::min(-power2, 13)) {
        // 5^13 = 1220703125 is the largest power of five that fits in 32 bits.
        int k = std::min(-power2, 13);
        uint32_t five = 1;
        for (int i = 0; i < k; ++i) {
            five *= 5;
        }
        Multiply(n, five);
        scale10 -= k;
    }
    // For 1.0 the power of two is -53, so scale10 is -53. The 54 digits then give exponent10 = -53
    // + 54 - 1 = 0.
    std::string digits = Digits(n);
    *exponent10 = scale10 + static_cast<int>(digits.size()) - 1;
    return digits;
}

std::string FloatTextMaker::Blanks()
{
    std::string blanks;
    for (int i = Pick(6) == 0 ? 1 + Pick(3) : 0; i > 0; --i) {
        blanks += " \t\n\v\f\r"[Pick(6)];
    }
    return blanks;
}

std::string FloatTextMaker::Sign()
{
    int s = Pick(5);
    return s == 0 ? "-" : s == 1 ? "+" : "";
}

std::string FloatTextMaker::Number(int digits, const char* alphabet, const char* exponentLetters, int exponentLimit)
{
    std::string text;
    // The draw runs from -1 to digits + 1, and both of these ends mean no point. With 3 digits, 0
    // to 2 put it before that digit, 3 puts it last, and -1 and 4 leave it out.
    const int point = Pick(digits + 3) - 1; // -1: no point; digits: a trailing point
    const int letters = static_cast<int>(strlen(alphabet));
    for (int i = 0; i < digits; ++i) {
        if (i == point) {
            text += '.';
        }
        text += alphabet[Pick(letters)];
    }
    if (point == digits) {
        text += '.';
    }
    if (Pick(3) != 0) {
        text += exponentLetters[Pick(2)];
        text += Sign();
        text += std::to_string(Pick(exponentLimit + 1));
    }
    return text;
}

std::string FloatTextMaker::Decimal()
{
    return Number(1 + Pick(40), "0123456789", "eE", 400);
}

std::string FloatTextMaker::Hexadecimal()
{
    // Zero digits are possible, so a bare "0x" or "0x." can come out, perhaps with an exponent.
    return std::string(Pick(2) ? "0x" : "0X") + Number(Pick(20), "0123456789abcdefABCDEF", "pP", 1200);
}

std::string FloatTextMaker::Word()
{
    // Complete spellings stand beside broken ones such as "infinit" and "nan(", whose tail a
    // parser must not accept.
    static const char* const words[] = {"inf",      "INF",       "Inf",      "infinity", "INFINITY", "iNfInItY",
                                        "infinit",  "in",        "nan",      "NAN",      "NaN",      "nan()",
                                        "nan(123)", "nan(0x1f)", "nan(a_b)", "nan(",     "nan(1 2)", "na"};
    return words[Pick(static_cast<int>(std::size(words)))];
}

std::string FloatTextMaker::NearHalfway()
{
    // A positive finite double, by its bits.
    uint64_t bits = (uint64_t{random()} << 32 | random()) % 0x7FEFFFFFFFFFFFFF;
    int exponent10 = 0;
    // bits is below the pattern of the largest finite double, so the next double up is finite too.
    std::string digits = MidpointDigits(bits, &exponent10);
    switch (Pick(4)) {
        case 0: // just below: cut to 17..25 digits
            digits.resize(std::min(digits.size(), static_cast<size_t>(17 + Pick(9))));
            break;
        case 1: { // just above: cut, then one more in the last place kept
            digits.resize(std::min(digits.size(), static_cast<size_t>(17 + Pick(9))));
            size_t i = digits.size();
            // Carries through trailing nines: "1299" becomes "1300". When every digit is a nine,
            // "999" turns into "000", gets a 1 in front, and the exponent grows by one.
            while (i > 0 && digits[i - 1] == '9') {
                digits[--i] = '0';
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++exponent10;
            } else {
                ++digits[i - 1];
            }
            break;
        }
        default: // the exact midpoint, up to 800 digits
            digits.resize(std::min(digits.size(), size_t{800}));
            break;
    }
    // exponent10 belongs to the first digit, so the point goes right after it.
    return digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent10);
}

std::string FloatTextMaker::Junk()
{
    static const char* const junk[] = {" ", "x", "e", "e+", ".", ",5", "\t", "1 "};
    return Pick(6) == 0 ? junk[Pick(static_cast<int>(std::size(junk)))] : "";
}

std::string FloatTextMaker::Next()
{
    switch (Pick(20)) {
        case 0: return "";
        case 1: return Blanks() + " ";
        default: break;
    }
    std::string body;
    // Of ten draws five give decimals, two hexadecimal forms, one a word and two a text near a
    // midpoint.
    int kind = Pick(10);
    if (kind < 5) {
        body = Decimal();
    } else if (kind < 7) {
        body = Hexadecimal();
    } else if (kind < 8) {
        body = Word();
    } else {
        body = NearHalfway();
    }
    return Blanks() + Sign() + body + Junk();
}

} // namespace NativeTest
