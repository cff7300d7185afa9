// Test control of the native support functions: failure injection. Tests include it; package
// code never does.
#pragma once

#include <cstdint>

#include "platform/natives/natives.h"

// The next `count` calls of QV_CORE_Float64ToCPointer return null, as when no text can be made.
QV_NATIVE_API void QvStandIn_FailNextFloatTexts(int64_t count);
