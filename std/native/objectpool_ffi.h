// Kernel thread id of the calling thread (object pools key their per-thread parts by it).
#pragma once

#include <cstdint>

#include "std/native/native_api.h"

QV_STD_NATIVE_API int64_t QV_Gettid();
