// Per-function metadata: the 32-bit self-relative word in front of every compiled function and
// the MethodInfo record it points to (in .qvmetadata.methodinfo).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/image_word.h"

namespace VorneRuntime {

struct MethodInfo {
    int32_t stackMap;       // S: the function's entry in .qvmetadata.stackmap
    uint32_t codeSize;      // bytes of machine code
    int32_t name;           // S: linkage name in the string pool
    int32_t directory;      // S: source directory in the string pool
    int32_t fileName;       // S: source file in the string pool
    int32_t stringPoolDict; // S: the image's string-pool dictionary
    int32_t exceptionTable; // S: landing-pad table in the unwind data

    const uint8_t* StackMap() const { return ResolveSelfRelative<const uint8_t>(&stackMap); }
    const uint8_t* Name() const { return ResolveSelfRelative<const uint8_t>(&name); }
    const uint8_t* Directory() const { return ResolveSelfRelative<const uint8_t>(&directory); }
    const uint8_t* FileName() const { return ResolveSelfRelative<const uint8_t>(&fileName); }
    const uint8_t* StringPoolDict() const { return ResolveSelfRelative<const uint8_t>(&stringPoolDict); }
    const uint8_t* ExceptionTable() const { return ResolveSelfRelative<const uint8_t>(&exceptionTable); }
};
static_assert(sizeof(MethodInfo) == 28);
static_assert(offsetof(MethodInfo, codeSize) == 4);
static_assert(offsetof(MethodInfo, exceptionTable) == 24);

// The MethodInfo of the function whose first instruction is at functionStart: the S word in the
// 4 bytes before it, added to that word's own address.
inline const MethodInfo* MethodInfoOfFunction(const void* functionStart)
{
    const auto* word = reinterpret_cast<const int32_t*>(static_cast<const uint8_t*>(functionStart) - 4);
    return ResolveSelfRelative<const MethodInfo>(word);
}

// Header of .qvmetadata.stringpooldict: u8 1, u32 token count, u32 8 (unaligned, 9 bytes), then
// the tokens, each ended by ',', and a final 0 byte.
inline constexpr uint8_t kStringPoolDictVersion = 1;
inline constexpr size_t kStringPoolDictHeaderSize = 9;
inline constexpr uint32_t kStringPoolDictThirdWord = 8;

} // namespace VorneRuntime
