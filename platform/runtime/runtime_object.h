// The runtime object Runtime::runtime and its parameter record. The process's runtime reads
// its parameters once from the environment:
//   VRT_HEAP_SIZE     the heap's maximum capacity (bytes; a K, M or G suffix multiplies by 2^10,
//                     2^20, 2^30); default HeapParam::DEFAULT_MAX_CAPACITY
//   VRT_GC_THRESHOLD  the configured collection threshold (same form); default 20 MiB
//   VRT_GC_MARK_PASS  "1", "true" or "TRUE": the stand-in requests its own mark-only passes
//                     (heuristic past the threshold, and on running out of memory); default off
// A value of another form is reported (level 5) and the default used.
#pragma once

#include <cstddef>

#include "platform/runtime/heap.h"

namespace VorneRuntime {

struct GCParam {
    size_t gcThreshold = size_t{20} << 20;
    bool markPass = false;
};

struct RuntimeParam {
    HeapParam heapParam;
    GCParam gcParam;
};

class Runtime {
public:
    // The process's runtime; tests may put another one in place (or null).
    static Runtime* runtime;

    // The first virtual operation: the parameter record.
    virtual const RuntimeParam& GetRuntimeParam() const = 0;

protected:
    constexpr Runtime() = default;
    ~Runtime() = default;
};

// The parameters as the environment gives them (read at each call).
RuntimeParam ReadRuntimeParamFromEnvironment();

// A size setting: digits with an optional K, M or G suffix, above 0 and within size_t; false
// for any other text (size is then unchanged).
bool ParseSizeSetting(const char* text, size_t& size);

} // namespace VorneRuntime
