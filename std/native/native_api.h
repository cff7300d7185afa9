// Export macro of the standard packages' native helpers: C linkage, visible outside the library
// that links them (everything else there is hidden).
#pragma once

#include "quorvel/export.h"

#define QV_STD_NATIVE_API extern "C" QV_DLL_EXPORT
