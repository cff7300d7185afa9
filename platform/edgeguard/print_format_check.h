// Check of a printf format before it reaches the C library: every conversion must be one the
// engine accepts, with a length modifier that fits it; %n and positional arguments are refused.
#pragma once

#include "platform/edgeguard/format_syntax.h"

namespace Quorvel::Edgeguard {

template <class CharT>
bool PrintConversionFits(CharT conv, LengthModifier len)
{
    if (IsIntegerConversion(conv))
        return len != LengthModifier::BigL;
    switch (conv) {
        case CharT('f'):
        case CharT('F'):
        case CharT('e'):
        case CharT('E'):
        case CharT('g'):
        case CharT('G'):
        case CharT('a'):
        case CharT('A'): return len == LengthModifier::None || len == LengthModifier::L || len == LengthModifier::BigL;
        case CharT('c'):
        case CharT('s'): return len == LengthModifier::None || len == LengthModifier::L;
        case CharT('p'): return len == LengthModifier::None;
        default: // %n and everything unknown
            return false;
    }
}

// True when the format may be handed to the C library.
template <class CharT>
bool PrintFormatAccepted(const CharT* p)
{
    while (*p != CharT(0)) {
        if (*p++ != CharT('%'))
            continue;
        if (*p == CharT('%')) {
            ++p;
            continue;
        }
        while (*p == CharT('-') || *p == CharT('+') || *p == CharT(' ') || *p == CharT('#') || *p == CharT('0'))
            ++p;
        if (*p == CharT('*')) {
            ++p;
        } else {
            while (IsDigit(*p))
                ++p;
        }
        if (*p == CharT('$'))
            return false;
        if (*p == CharT('.')) {
            ++p;
            if (*p == CharT('*')) {
                ++p;
            } else {
                while (IsDigit(*p))
                    ++p;
            }
        }
        LengthModifier len = ParseLengthModifier(p);
        if (!PrintConversionFits(*p, len))
            return false;
        ++p;
    }
    return true;
}

} // namespace Quorvel::Edgeguard
