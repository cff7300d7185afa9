// Processors online, for the runtime package's sizing of worker sets.
#pragma once

#include <cstdint>

#include "std/native/native_api.h"

QV_STD_NATIVE_API int64_t QV_OS_ProcessorCount();
