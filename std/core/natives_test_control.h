// Test control of std.core's number natives: failure injection. Tests include it; package
// code never does.
#pragma once

#include <cstdint>

#include "std/core/natives.h"

// The next `count` calls of QV_CORE_Float64ToCPointer return null, as when no text can be made.
QV_CORE_NATIVE void QvStandIn_FailNextFloatTexts(int64_t count);
