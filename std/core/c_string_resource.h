// Strings from C memory.
#pragma once

#include "std/core/string_value.h"

namespace Quorvel::Core {

// The String of the NUL-terminated bytes at ptr, copied; a null pointer gives the empty String.
QV_CORE_API String createStrFromCPointer(CPointer<const UInt8> ptr);

} // namespace Quorvel::Core
