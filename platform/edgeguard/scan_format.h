// One conversion of a scan format: suppression, width, length modifier, conversion and the
// scanset of %[. Shared by the scanning engine and the destination clearing.
#pragma once

#include <stddef.h>

#include "platform/edgeguard/format_syntax.h"

namespace Quorvel::Edgeguard {

template <class CharT>
struct ScanSpec {
    bool suppress = false;
    size_t width = 0; // 0: no width
    LengthModifier length = LengthModifier::None;
    CharT conv = 0;
    // %[: the members between the brackets, without '^'.
    const CharT* setBegin = nullptr;
    const CharT* setEnd = nullptr;
    bool setNegated = false;
};

template <class CharT>
bool IsTextConversion(CharT c)
{
    return c == CharT('s') || c == CharT('c') || c == CharT('[');
}

// Parses the conversion that starts after a '%'. Returns the position after it, or null when
// the conversion is malformed or refused (%n, %p, floating point, unknown letters).
template <class CharT>
const CharT* ParseScanSpec(const CharT* p, ScanSpec<CharT>& spec)
{
    spec = ScanSpec<CharT>{};
    if (*p == CharT('%')) {
        spec.conv = CharT('%');
        return p + 1;
    }
    if (*p == CharT('*')) {
        spec.suppress = true;
        ++p;
    }
    if (IsDigit(*p)) {
        size_t width = 0;
        while (IsDigit(*p)) {
            size_t digit = static_cast<size_t>(*p - CharT('0'));
            if (width > (0x7fffffff - digit) / 10)
                return nullptr;
            width = width * 10 + digit;
            ++p;
        }
        if (width == 0)
            return nullptr;
        spec.width = width;
    }
    spec.length = ParseLengthModifier(p);
    spec.conv = *p;
    if (IsIntegerConversion(spec.conv))
        return spec.length == LengthModifier::BigL ? nullptr : p + 1;
    if (!IsTextConversion(spec.conv))
        return nullptr;
    if (spec.length != LengthModifier::None && spec.length != LengthModifier::L)
        return nullptr;
    if (spec.conv != CharT('['))
        return p + 1;
    ++p;
    if (*p == CharT('^')) {
        spec.setNegated = true;
        ++p;
    }
    spec.setBegin = p;
    if (*p == CharT(']'))
        ++p;
    while (*p != CharT(0) && *p != CharT(']'))
        ++p;
    if (*p == CharT(0))
        return nullptr;
    spec.setEnd = p;
    return p + 1;
}

// Membership in a scanset: "a-z" is a range when the bounds are ordered, '-' first or last
// is itself a member.
template <class CharT>
bool InScanSet(const ScanSpec<CharT>& spec, ScanChar c)
{
    bool found = false;
    for (const CharT* m = spec.setBegin; m < spec.setEnd && !found; ++m) {
        ScanChar lo = CharValue(*m);
        if (m + 2 < spec.setEnd && m[1] == CharT('-') && lo <= CharValue(m[2])) {
            found = c >= lo && c <= CharValue(m[2]);
            m += 2;
        } else {
            found = c == lo;
        }
    }
    return found != spec.setNegated;
}

} // namespace Quorvel::Edgeguard
