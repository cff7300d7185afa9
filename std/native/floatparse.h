// Locale-independent parsing of a decimal or hexadecimal floating-point text into a Float64.
#pragma once

#include <locale.h>

#include "std/native/native_api.h"

// The value of the whole text in a malloc'd cell that the caller frees; null for a null text, a
// text with anything left over after the number (white space alone included), and when out of
// memory. The empty text is 0.0. The decimal point is '.' whatever the process locale says.
QV_STD_NATIVE_API double* QV_STRTOD(const char* text);

namespace Quorvel::Native {

// The "C" numeric locale of QV_STRTOD, made on the first call (null when it could not be made).
locale_t StrtodLocale();
// The set-up state: 0 not made yet, 1 being made, 2 done.
int StrtodLocaleState();
// QV_STRTOD's parse in the given locale; a null locale parses in the process locale.
double* ParseFloat64Text(const char* text, locale_t locale);

} // namespace Quorvel::Native
