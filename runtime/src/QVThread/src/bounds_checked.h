// The bounds-checked memory functions the scheduler pieces use (libedgeguard).
#pragma once

#if __has_include("edgeguard/edgeguard.h")
#include "edgeguard/edgeguard.h"
#else
#include <stddef.h>
extern "C" {
int memset_s(void* dest, size_t destMax, int c, size_t count);
int memcpy_s(void* dest, size_t destMax, const void* src, size_t count);
}
#endif
