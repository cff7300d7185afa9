// C addresses and the C library's allocator as package code uses them: CPointer<T> is the raw
// address (null is the null pointer) and LibC::free releases a block a native handed back.
#pragma once

#include <cstdlib>

#include "std/core/builtin_types.h"

namespace Quorvel::Core {

template <typename T>
using CPointer = T*;

struct LibC {
    template <typename T>
    static Unit free(CPointer<T> pointer)
    {
        std::free(const_cast<void*>(static_cast<const void*>(pointer)));
        return {};
    }
};

// Frees a block a native handed back exactly once, when the scope ends (an exception included).
template <typename T>
struct FreeAtScopeEnd {
    CPointer<T> pointer;

    explicit FreeAtScopeEnd(CPointer<T> block) : pointer(block) {}
    FreeAtScopeEnd(const FreeAtScopeEnd&) = delete;
    FreeAtScopeEnd& operator=(const FreeAtScopeEnd&) = delete;
    ~FreeAtScopeEnd() { LibC::free(pointer); }
};

} // namespace Quorvel::Core
