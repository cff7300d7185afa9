// RawArray {type info, Int64 length, elements from byte 16} as the entry points fill them.
#pragma once

#include <cstring>
#include <string>

#include "platform/runtime/vcc_entry_points.h"

namespace VorneRuntime {

inline constexpr size_t RAW_ARRAY_ELEMENTS_OFFSET = 16;

template <typename Element>
Element* RawArrayElements(void* rawArray)
{
    return reinterpret_cast<Element*>(static_cast<char*>(rawArray) + RAW_ARRAY_ELEMENTS_OFFSET);
}

// A RawArray<UInt8> of the text's bytes.
inline void* NewByteArray(const TypeInfo* rawArrayOfUInt8, const std::string& text)
{
    void* array = QV_VCC_NewArray8(rawArrayOfUInt8, static_cast<int64_t>(text.size()));
    std::memcpy(RawArrayElements<char>(array), text.data(), text.size());
    return array;
}

} // namespace VorneRuntime
