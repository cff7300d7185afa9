// The allocation kind the runtime core passes to the heap.
#pragma once

#include <cstdint>

namespace VorneRuntime {

enum class AllocType : uint32_t {
    MOVEABLE_OBJECT = 0, // an ordinary object
    PINNED_OBJECT = 1,   // an object the collector never moves
};

} // namespace VorneRuntime
