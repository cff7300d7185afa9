// UTF-8 decoding of StringRef, with U+FFFD for each maximal subpart of an ill-formed sequence.
#include "quorvel/unicode/string_ref.h"

namespace Quorvel::Unicode {

namespace {

// Length of the sequence a lead byte starts and the range its second byte must fall in
// (the ranges that rule out overlong forms, surrogates and values above U+10FFFF); 0 for a
// byte that starts no sequence.
struct Lead {
    uint8_t length;
    uint8_t secondLow;
    uint8_t secondHigh;
};

constexpr Lead LeadOf(uint8_t b)
{
    if (b < 0x80) {
        return {1, 0, 0};
    }
    if (b >= 0xC2 && b <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (b == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (b == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (b >= 0xE1 && b <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (b == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (b >= 0xF1 && b <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (b == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

} // namespace

std::vector<uint32_t> StringRef::ToUTF32() const
{
    std::vector<uint32_t> result;
    result.reserve(length);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    size_t i = 0;
    while (i < length) {
        uint8_t b = bytes[i];
        Lead lead = LeadOf(b);
        if (lead.length == 1) {
            result.push_back(b);
            ++i;
            continue;
        }
        if (lead.length == 0) {
            result.push_back(REPLACEMENT_CHARACTER);
            ++i;
            continue;
        }
        uint32_t value = b & (0x7F >> lead.length);
        size_t taken = 1;
        while (taken < lead.length && i + taken < length) {
            uint8_t next = bytes[i + taken];
            uint8_t low = taken == 1 ? lead.secondLow : 0x80;
            uint8_t high = taken == 1 ? lead.secondHigh : 0xBF;
            if (next < low || next > high) {
                break;
            }
            value = value << 6 | (next & 0x3F);
            ++taken;
        }
        result.push_back(taken == lead.length ? value : REPLACEMENT_CHARACTER);
        i += taken;
    }
    return result;
}

} // namespace Quorvel::Unicode
