// The scanning engine over narrow and wide formats: literal and white-space matching, the
// integer conversions with their length modifiers, and %s, %c, %[ into sized destinations.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include <cstddef>
#include <limits>
#include <type_traits>

#include "platform/edgeguard/brindle_engines.h"
#include "platform/edgeguard/scan_format.h"
#include "platform/edgeguard/scan_reader.h"

namespace Quorvel::Edgeguard {

// Outcome of one step of a scan. Anything but Next ends the walk, and Run turns it into the return
// value; a MatchingFailure is no error there, it yields the count assigned so far.
enum class ScanStep { Next, InputFailure, MatchingFailure, BadFormat, BadArgument };

inline bool IsScanSpace(ScanChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline int DigitValue(ScanChar c, int base)
{
    // 99 is above every base the scanner uses, so end of input and characters that are no digits
    // fail the same last test as a digit too large for the base, such as '8' in base 8.
    int d = 99;
    if (c >= '0' && c <= '9')
        d = static_cast<int>(c - '0');
    else if (c >= 'a' && c <= 'f')
        d = static_cast<int>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        d = static_cast<int>(c - 'A' + 10);
    return d < base ? d : -1;
}

// A text destination of %s, %c or %[: char or wchar_t elements, capacity in elements.
class TextSink {
public:
    TextSink(void* dest, size_t capacity, bool wide) : dest_(dest), capacity_(capacity), wide_(wide) {}

    // Stores c when it and `reserve` more elements fit and c is representable.
    bool Put(ScanChar c, size_t reserve)
    {
        // A suppressed conversion has no destination; its characters count as stored so that the
        // input is still consumed.
        if (dest_ == nullptr)
            return true;
        // The first test keeps the subtraction from wrapping. With capacity 4 and a reserve of 1,
        // "abc" is stored, but a fourth character finds one free element where two are needed and
        // is refused.
        if (used_ >= capacity_ || capacity_ - used_ < 1 + reserve)
            return false;
        if (wide_) {
            if (c > static_cast<ScanChar>(std::numeric_limits<std::make_unsigned_t<wchar_t>>::max()))
                return false;
            static_cast<wchar_t*>(dest_)[used_++] = static_cast<wchar_t>(c);
        } else {
            if (c > 0xff)
                return false;
            static_cast<unsigned char*>(dest_)[used_++] = static_cast<unsigned char>(c);
        }
        return true;
    }
    void Terminate() { Store(used_); }
    void Reset() { Store(0); }
    bool Fits(size_t count) const { return dest_ == nullptr || count <= capacity_; }

private:
    void Store(size_t at)
    {
        if (dest_ == nullptr || at >= capacity_)
            return;
        if (wide_)
            static_cast<wchar_t*>(dest_)[at] = 0;
        else
            static_cast<char*>(dest_)[at] = 0;
    }

    void* dest_;
    size_t capacity_;
    bool wide_;
    size_t used_ = 0;
};

// Stores a scanned integer into a T when it is in range.
template <class T>
bool StoreSigned(void* dest, uintmax_t magnitude, bool negative)
{
    T* out = static_cast<T*>(dest);
    uintmax_t max = static_cast<uintmax_t>(std::numeric_limits<T>::max());
    // The negative range reaches one further: for signed char, 128 passes with a minus sign and
    // fails without.
    if (magnitude > (negative ? max + 1 : max))
        return false;
    // Zero takes the plain path because magnitude - 1 would wrap. Other negatives are built from
    // magnitude - 1 so that the lowest value never overflows on the way: 128 becomes -127 - 1.
    if (!negative || magnitude == 0)
        *out = static_cast<T>(magnitude);
    else
        *out = static_cast<T>(-static_cast<intmax_t>(magnitude - 1) - 1);
    return true;
}

// Stores a scanned integer into an unsigned T; a minus sign negates modulo 2^N.
template <class T>
bool StoreUnsigned(void* dest, uintmax_t magnitude, bool negative)
{
    T* out = static_cast<T*>(dest);
    // The range check applies to the digits before the sign: for unsigned char, "-1" stores 255,
    // while "-256" is refused.
    if (magnitude > static_cast<uintmax_t>(std::numeric_limits<T>::max()))
        return false;
    *out = static_cast<T>(negative ? ~magnitude + 1 : magnitude);
    return true;
}

// One scan over one source: Run walks the format, each conversion takes its arguments from the
// shared va_list in format order, and the counters decide the result. The counters are not reset,
// so an object serves a single Run.
template <class CharT>
class Scanner {
public:
    Scanner(BrindleInputSource& source, va_list* ap) : in_(source), ap_(ap) {}

    int Run(const CharT* format)
    {
        ScanStep step = in_.Valid() ? Walk(format) : ScanStep::BadArgument;
        // Runs on every outcome, early failures included, before the result is chosen.
        in_.Finish();
        switch (step) {
            // End of input is an error only if no conversion has succeeded. With "%*d %d" and the
            // input "5", the suppressed conversion succeeds, so the result is 0 and not
            // BRINDLE_SCAN_EOF.
            case ScanStep::InputFailure: return converted_ ? assigned_ : BRINDLE_SCAN_EOF;
            case ScanStep::BadFormat: return BRINDLE_SCAN_BAD_FORMAT;
            case ScanStep::BadArgument: return BRINDLE_SCAN_BAD_ARGUMENT;
            default: return assigned_;
        }
    }

private:
    ScanStep Walk(const CharT* f)
    {
        while (*f != CharT(0)) {
            if (IsScanSpace(CharValue(*f))) {
                while (IsScanSpace(CharValue(*f)))
                    ++f;
                // White space in the format matches any amount in the input, including none.
                SkipSpace();
                continue;
            }
            if (*f != CharT('%')) {
                ScanStep step = MatchLiteral(CharValue(*f++));
                if (step != ScanStep::Next)
                    return step;
                continue;
            }
            ScanSpec<CharT> spec;
            const CharT* next = ParseScanSpec(f + 1, spec);
            // The format is parsed as the scan goes, so destinations of earlier conversions are
            // already filled when a malformed one is met.
            if (next == nullptr)
                return ScanStep::BadFormat;
            f = next;
            ScanStep step = Convert(spec);
            if (step != ScanStep::Next)
                return step;
        }
        return ScanStep::Next;
    }

    void SkipSpace()
    {
        while (IsScanSpace(in_.Peek()))
            in_.Advance();
    }

    ScanStep MatchLiteral(ScanChar want)
    {
        ScanChar c = in_.Peek();
        if (c == kEndOfInput)
            return ScanStep::InputFailure;
        if (c != want)
            return ScanStep::MatchingFailure;
        in_.Advance();
        return ScanStep::Next;
    }

    ScanStep Convert(const ScanSpec<CharT>& spec)
    {
        // Takes no argument and leaves both counters alone, so a matched percent sign does not
        // count as a conversion.
        if (spec.conv == CharT('%')) {
            SkipSpace();
            return MatchLiteral('%');
        }
        // %c and %[ take white space as ordinary input, so it must stay unread for them.
        if (spec.conv != CharT('c') && spec.conv != CharT('['))
            SkipSpace();
        // Checked before any argument is fetched: on exhausted input even a null destination gives
        // InputFailure, not BadArgument.
        if (in_.Peek() == kEndOfInput)
            return ScanStep::InputFailure;
        ScanStep step = IsIntegerConversion(spec.conv) ? ScanInteger(spec) : ScanText(spec);
        if (step == ScanStep::Next) {
            converted_ = true;
            if (!spec.suppress)
                ++assigned_;
        }
        return step;
    }

    ScanStep ScanInteger(const ScanSpec<CharT>& spec)
    {
        void* dest = nullptr;
        if (!spec.suppress) {
            dest = va_arg(*ap_, void*);
            if (dest == nullptr)
                return ScanStep::BadArgument;
        }
        // A width of 0 means none was given. The sign and the 0x prefix count towards the limit.
        size_t limit = spec.width != 0 ? spec.width : SIZE_MAX;
        size_t used = 0;
        bool negative = false;
        ScanChar c = in_.Peek();
        if (c == '+' || c == '-') {
            negative = c == '-';
            in_.Advance();
            ++used;
        }
        int base = spec.conv == CharT('i')                         ? 0
            : spec.conv == CharT('o')                              ? 8
            : (spec.conv == CharT('x') || spec.conv == CharT('X')) ? 16
                                                                   : 10;
        bool digits = false;
        // The leading 0 is a valid number by itself until an x follows. With %i, "017" switches to
        // base 8 and gives 15, and "0x1F" gives 31.
        if ((base == 0 || base == 16) && used < limit && in_.Peek() == '0') {
            in_.Advance();
            ++used;
            digits = true;
            if (used < limit && (in_.Peek() == 'x' || in_.Peek() == 'X')) {
                in_.Advance();
                ++used;
                base = 16;
                // After the prefix at least one hexadecimal digit is required, so "0x" alone is a
                // matching failure although both characters are consumed.
                digits = false;
            } else if (base == 0) {
                base = 8;
            }
        }
        if (base == 0)
            base = 10;
        uintmax_t value = 0;
        bool overflow = false;
        for (; used < limit; ++used) {
            int d = DigitValue(in_.Peek(), base);
            if (d < 0)
                break;
            // Tests whether value * base + d would pass UINTMAX_MAX, without computing it. The
            // loop goes on after an overflow, so the remaining digits are still consumed.
            if (value > (UINTMAX_MAX - static_cast<uintmax_t>(d)) / static_cast<uintmax_t>(base))
                overflow = true;
            value = value * static_cast<uintmax_t>(base) + static_cast<uintmax_t>(d);
            digits = true;
            in_.Advance();
        }
        if (!digits || overflow)
            return ScanStep::MatchingFailure;
        if (spec.suppress)
            return ScanStep::Next;
        return StoreInteger(spec, dest, value, negative) ? ScanStep::Next : ScanStep::MatchingFailure;
    }

    static bool StoreInteger(const ScanSpec<CharT>& spec, void* d, uintmax_t v, bool neg)
    {
        using SignedSize = std::make_signed_t<size_t>;
        using UnsignedDiff = std::make_unsigned_t<ptrdiff_t>;
        // The conversion picks signedness and the length modifier picks the width; the type must
        // match what the caller's pointer refers to, since only a void* arrives here.
        bool isSigned = spec.conv == CharT('d') || spec.conv == CharT('i');
        switch (spec.length) {
            case LengthModifier::Hh:
                return isSigned ? StoreSigned<signed char>(d, v, neg) : StoreUnsigned<unsigned char>(d, v, neg);
            case LengthModifier::H:
                return isSigned ? StoreSigned<short>(d, v, neg) : StoreUnsigned<unsigned short>(d, v, neg);
            case LengthModifier::L:
                return isSigned ? StoreSigned<long>(d, v, neg) : StoreUnsigned<unsigned long>(d, v, neg);
            case LengthModifier::Ll:
                return isSigned ? StoreSigned<long long>(d, v, neg) : StoreUnsigned<unsigned long long>(d, v, neg);
            case LengthModifier::J:
                return isSigned ? StoreSigned<intmax_t>(d, v, neg) : StoreUnsigned<uintmax_t>(d, v, neg);
            case LengthModifier::Z:
                return isSigned ? StoreSigned<SignedSize>(d, v, neg) : StoreUnsigned<size_t>(d, v, neg);
            case LengthModifier::T:
                return isSigned ? StoreSigned<ptrdiff_t>(d, v, neg) : StoreUnsigned<UnsignedDiff>(d, v, neg);
            default: return isSigned ? StoreSigned<int>(d, v, neg) : StoreUnsigned<unsigned>(d, v, neg);
        }
    }

    ScanStep ScanText(const ScanSpec<CharT>& spec)
    {
        void* dest = nullptr;
        size_t capacity = 0;
        if (!spec.suppress) {
            dest = va_arg(*ap_, void*);
            // Text destinations take two arguments, the pointer and then a size_t capacity in
            // elements; a suppressed conversion takes neither.
            capacity = va_arg(*ap_, size_t);
            if (dest == nullptr)
                return ScanStep::BadArgument;
        }
        TextSink sink(dest, capacity, spec.length == LengthModifier::L);
        if (spec.conv == CharT('c'))
            return ScanChars(spec, sink);
        size_t limit = spec.width != 0 ? spec.width : SIZE_MAX;
        size_t n = 0;
        for (; n < limit; ++n) {
            ScanChar c = in_.Peek();
            if (c == kEndOfInput)
                break;
            if (spec.conv == CharT('s') ? IsScanSpace(c) : !InScanSet(spec, c))
                break;
            // The reserve of 1 holds room for the terminator. A text that does not fit is emptied,
            // not cut.
            if (!sink.Put(c, 1)) {
                sink.Reset();
                return ScanStep::MatchingFailure;
            }
            in_.Advance();
        }
        // Reached by %[ when the first character is outside the set; %s has already skipped white
        // space and seen a character.
        if (n == 0) {
            sink.Reset();
            return ScanStep::MatchingFailure;
        }
        sink.Terminate();
        return ScanStep::Next;
    }

    ScanStep ScanChars(const ScanSpec<CharT>& spec, TextSink& sink)
    {
        size_t count = spec.width != 0 ? spec.width : 1;
        // Tested before reading, so "%5c" into 4 elements fails with no input consumed.
        if (!sink.Fits(count)) {
            sink.Reset();
            return ScanStep::MatchingFailure;
        }
        for (size_t i = 0; i < count; ++i) {
            ScanChar c = in_.Peek();
            if (c == kEndOfInput) {
                // Input that ends midway drops the partial result: "%3c" on "ab" stores both
                // characters, then zeroes the first.
                sink.Reset();
                return ScanStep::InputFailure;
            }
            if (!sink.Put(c, 0)) {
                sink.Reset();
                return ScanStep::MatchingFailure;
            }
            in_.Advance();
        }
        // No terminator is written: %c fills exactly count elements and may use the whole
        // capacity.
        return ScanStep::Next;
    }

    ScanReader<CharT> in_;
    va_list* ap_;
    int assigned_ = 0;
    bool converted_ = false;
};

// Clears the first element of every text destination the format names; other destinations
// are passed over untouched. Stops at the first malformed conversion.
template <class CharT>
void ClearDestinations(const CharT* f, va_list* ap)
{
    while (f != nullptr && *f != CharT(0)) {
        if (*f != CharT('%')) {
            ++f;
            continue;
        }
        ScanSpec<CharT> spec;
        f = ParseScanSpec(f + 1, spec);
        // None of these has arguments to skip; after a malformed conversion f is null and the loop
        // condition ends the walk.
        if (f == nullptr || spec.conv == CharT('%') || spec.suppress)
            continue;
        void* dest = va_arg(*ap, void*);
        if (!IsTextConversion(spec.conv))
            continue;
        // Arguments must be fetched exactly as Scanner does, a pointer for integers and a pointer
        // plus capacity for text, or every later destination would be misread.
        size_t capacity = va_arg(*ap, size_t);
        TextSink(dest, capacity, spec.length == LengthModifier::L).Reset();
    }
}

} // namespace Quorvel::Edgeguard
