// Pieces of format syntax shared by the formatting check and the scanning engine.
#pragma once

#include <type_traits>

namespace Quorvel::Edgeguard {

// A character as the scanning engine handles it: its unsigned value, or -1 for end of input.
using ScanChar = long long;
constexpr ScanChar kEndOfInput = -1;

template <class CharT>
ScanChar CharValue(CharT c)
{
    return static_cast<ScanChar>(static_cast<std::make_unsigned_t<CharT>>(c));
}

template <class CharT>
bool IsDigit(CharT c)
{
    return c >= CharT('0') && c <= CharT('9');
}

enum class LengthModifier { None, Hh, H, L, Ll, J, Z, T, BigL };

// Reads a length modifier at p (if any) and moves p past it.
template <class CharT>
LengthModifier ParseLengthModifier(const CharT*& p)
{
    switch (*p) {
        case CharT('h'):
            if (p[1] == CharT('h')) {
                p += 2;
                return LengthModifier::Hh;
            }
            ++p;
            return LengthModifier::H;
        case CharT('l'):
            if (p[1] == CharT('l')) {
                p += 2;
                return LengthModifier::Ll;
            }
            ++p;
            return LengthModifier::L;
        case CharT('j'): ++p; return LengthModifier::J;
        case CharT('z'): ++p; return LengthModifier::Z;
        case CharT('t'): ++p; return LengthModifier::T;
        case CharT('L'): ++p; return LengthModifier::BigL;
        default: return LengthModifier::None;
    }
}

template <class CharT>
bool IsIntegerConversion(CharT c)
{
    return c == CharT('d') || c == CharT('i') || c == CharT('o') || c == CharT('u') || c == CharT('x') ||
        c == CharT('X');
}

} // namespace Quorvel::Edgeguard
