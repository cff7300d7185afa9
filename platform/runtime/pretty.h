// Numbers as texts for the runtime's statistics lines.
//   Pretty(1234567)                     "1,234,567"  (digits in groups of three)
//   PrettyOrderInfo(512, "B")           "512B"
//   PrettyOrderInfo(1536, "B")          "1.50KB"     (steps of 1024: K, M, G, T, P, E)
//   PrettyOrderMathNano(999, "s")       "999ns"
//   PrettyOrderMathNano(1500000, "s")   "1.50ms"     (a nanosecond count in steps of 1000: n, u, m)
// A scaled value has two decimals and takes the next order when it would round up to a full step.
#pragma once

#include <cstdint>

#include "platform/runtime/cstring.h"

namespace VorneRuntime {

CString Pretty(uint64_t number);
CString PrettyOrderInfo(uint64_t number, const char* unit);
CString PrettyOrderMathNano(uint64_t nanoseconds, const char* unit);

} // namespace VorneRuntime
