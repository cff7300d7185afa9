// Sleeping in the runtime: a user thread parks on the scheduler's timer and its processor runs
// others; 0 or less only yields.
#pragma once

#include <cstdint>

extern "C" int VRT_Sleep(int64_t ns);
