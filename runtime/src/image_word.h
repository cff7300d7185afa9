// Word forms of the package image: the target's pointer width and the self-relative references
// ("S": target address minus the field's own address; 0 means no target).
#pragma once

#include <cstdint>

namespace VorneRuntime {

// True for 32-bit ARM images, whose absolute words and records are 4-byte wide.
inline constexpr bool kImage32Bit = sizeof(void*) == 4;
#if UINTPTR_MAX == 0xFFFFFFFFu
#define QV_IMAGE_32BIT 1
#else
#define QV_IMAGE_32BIT 0
#endif
static_assert(kImage32Bit == (QV_IMAGE_32BIT == 1), "pointer width and QV_IMAGE_32BIT disagree");

// Address a self-relative field refers to, or null when the field holds 0.
template <typename Target, typename Offset>
inline Target* ResolveSelfRelative(const Offset* field)
{
    static_assert(sizeof(Offset) == 4 || sizeof(Offset) == 8, "self-relative words are 32 or 64 bits");
    if (*field == 0) {
        return nullptr;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(field);
    return reinterpret_cast<Target*>(base + static_cast<uintptr_t>(static_cast<intptr_t>(*field)));
}

} // namespace VorneRuntime
