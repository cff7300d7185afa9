// The String value {RawArray<UInt8>* myData, UInt32 start, UInt32 length}: immutable UTF-8 text,
// a window on byte storage that slices share; at most UInt32.Max bytes. Static literals are
// immortal RawArray<UInt8> blobs in the image, pointing to std.core's static RawArray<UInt8>
// instance.
//
// Constructors (static; String{} is the zero value of fields and globals):
//   make()                          the empty string on EMPTY_UINT8_RAW_ARRAY
//   make(myData, start, length)     the three fields, stored as given
//   make(Array<UInt8>), withRawData the array's window, shared (size test)
//   make(RawArray<UInt8>*)          the whole storage, shared (size test)
//   fromUtf8(Array<UInt8>)          a copy of the array's bytes after a UTF-8 check
//   fromUtf8Unchecked(Array<UInt8>) a copy of the array's bytes
//   make(CPointer<const UInt8>, n)  a copy of n bytes of native memory
//   make(Array<Rune>)               the runes' UTF-8 bytes
// Texts above UInt32.Max bytes: IllegalArgumentException "String size '<n>' exceeds maximum
// allowed size '4294967295'.", before anything is allocated.
#pragma once

#include <string_view>

#include "std/core/array.h"
#include "std/core/builtin_type_infos.h"
#include "std/core/libc.h"

namespace Quorvel::Core {

QV_STRUCT_FORWARD(String, "std.core:String");
struct QV_CORE_API String {
    RawArray<UInt8>* myData;
    UInt32 start;
    UInt32 length;

    // String.empty, the empty literal (set by the file initialiser of string).
    static String empty;

    static String make();
    static String make(RawArray<UInt8>* myData, UInt32 start, UInt32 length) { return String{myData, start, length}; }
    static String make(Array<UInt8> arr);
    static String make(RawArray<UInt8>* raw);
    static String make(CPointer<const UInt8> ptr, Int64 size);
    static String make(Array<Rune> runes);
    static String withRawData(Array<UInt8> arr);
    static String fromUtf8Unchecked(Array<UInt8> arr);
    // IllegalArgumentException with the UTF-8 message (storage indexes) for invalid bytes.
    static String fromUtf8(Array<UInt8> arr);
    // Whether the window's bytes are valid UTF-8; throws nothing.
    static Bool checkUtf8Encoding(Array<UInt8> arr);

    Int64 size() const { return length; }
    Bool isEmpty() const { return length == 0; }
    String toString() const { return *this; }
    // wyhash of the bytes with seed 0 (hashable.cpp).
    Int64 hashCode() const;
    // The view {myData, start, length} on the same storage.
    Array<UInt8> rawData() const { return Array<UInt8>::make(myData, start, length); }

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
#define QV_STR(text)                                                                                                   \
    ([]() -> ::Quorvel::Core::String {                                                                                 \
        static ::Quorvel::Core::LiteralBlob<sizeof(text)> blob = {&::Quorvel::Core::RawArrayOfUInt8_qvInstance,        \
                                                                  sizeof(text) - 1, text};                             \
        return ::Quorvel::Core::String{reinterpret_cast<::Quorvel::Core::RawArray<::Quorvel::Core::UInt8>*>(&blob), 0, \
                                       static_cast<::Quorvel::Core::UInt32>(sizeof(text) - 1)};                        \
    }())

// A new String holding a copy of bytes (at most UInt32.Max of them), for C++ text.
inline String NewString(std::string_view bytes)
{
    return String::make(reinterpret_cast<const UInt8*>(bytes.data()), static_cast<Int64>(bytes.size()));
}

} // namespace Quorvel::Core
