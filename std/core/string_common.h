// Globals of the file string_common, set by its initialiser: the empty arrays and the one empty
// storage that every empty string the constructors make lies on.
#pragma once

#include "std/core/string_value.h"

namespace Quorvel::Core {

// Byte count from which copies and rune counts go to the native side.
inline constexpr Int64 STRING_C_THRESHOLD = 32;

extern QV_CORE_API Array<UInt8> EMPTY_UINT8_ARRAY;
extern QV_CORE_API RawArray<UInt8>* EMPTY_UINT8_RAW_ARRAY;
extern QV_CORE_API Array<Int64> EMPTY_INT64_ARRAY;
extern QV_CORE_API Array<String> EMPTY_STRING_ARRAY;

} // namespace Quorvel::Core
