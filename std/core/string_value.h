// The String value {RawArray<UInt8>* myData, UInt32 start, UInt32 length} and static literals:
// immortal RawArray<UInt8> blobs in the image, pointing to std.core's static RawArray<UInt8>
// instance.
#pragma once

#include <cstring>
#include <string_view>

#include "std/core/builtin_type_infos.h"

namespace Quorvel::Core {

struct String {
    RawArray<UInt8>* myData;
    UInt32 start;
    UInt32 length;

    QV_VALUE_REFERENCES(String, myData)

    // The bytes of the window (valid while myData lives, i.e. always: there is no collector).
    std::string_view View() const
    {
        return myData == nullptr ? std::string_view()
                                 : std::string_view(reinterpret_cast<const char*>(myData->Elements()) + start, length);
    }
};
#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(String) == 12);
#else
static_assert(sizeof(String) == 16);
#endif

// A literal's storage: a RawArray<UInt8> laid out in static data.
template <size_t N>
struct LiteralBlob {
    TypeInfo* typeInfo;
    Int64 length;
    UInt8 bytes[N];
};

// QV_STR("text"): the String of a literal, without allocation.
#define QV_STR(text)                                                                                    \
    ([]() -> ::Quorvel::Core::String {                                                                  \
        static ::Quorvel::Core::LiteralBlob<sizeof(text)> blob = {                                      \
            &::Quorvel::Core::RawArrayOfUInt8_qvInstance, sizeof(text) - 1, text};                      \
        return ::Quorvel::Core::String{reinterpret_cast<::Quorvel::Core::RawArray<::Quorvel::Core::UInt8>*>(&blob), \
                                       0, static_cast<::Quorvel::Core::UInt32>(sizeof(text) - 1)};      \
    }())

// A new String holding a copy of bytes (at most UInt32.Max of them).
inline String NewString(std::string_view bytes)
{
    auto* data = static_cast<RawArray<UInt8>*>(static_cast<Object*>(
        QV_VCC_NewArray8(TypeInfoOf<RawArray<UInt8>*>(), static_cast<Int64>(bytes.size()))));
    if (!bytes.empty()) {
        std::memcpy(data->Elements(), bytes.data(), bytes.size());
    }
    return String{data, 0, static_cast<UInt32>(bytes.size())};
}

} // namespace Quorvel::Core
