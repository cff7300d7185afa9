// Globals of the file string_common, set by its initialiser (the empty arrays and the one empty
// storage that every empty string the constructors make lies on), and UTF-8 range validation.
// The validation functions take storage indexes (data, start or index, end), read the storage
// without a bounds test (the caller keeps 0 <= start <= end <= length) and report storage
// indexes in their messages, all IllegalArgumentException.
#pragma once

#include "std/core/string_value.h"

namespace Quorvel::Core {

// Byte count from which copies and rune counts go to the native side.
inline constexpr Int64 STRING_C_THRESHOLD = 32;

extern QV_CORE_API Array<UInt8> EMPTY_UINT8_ARRAY;
extern QV_CORE_API RawArray<UInt8>* EMPTY_UINT8_RAW_ARRAY;
extern QV_CORE_API Array<Int64> EMPTY_INT64_ARRAY;
extern QV_CORE_API Array<String> EMPTY_STRING_ARRAY;

// The first fault of a byte range, in the order the checks find it.
struct Utf8Fault {
    enum Kind : UInt8 {
        None,
        UnexpectedContinuation, // a continuation byte in lead position
        InvalidLead,            // 0xF8..0xFF in lead position
        Truncated,              // fewer than width bytes before the end
        NotAnEncoding,          // a following byte is no continuation byte, or lead 0xC0/0xC1
        Overlong3,              // E0 with b1 < 0xA0
        Surrogate,              // ED with b1 >= 0xA0
        AboveMaximum,           // F5..F7, or F4 with b1 >= 0x90
        Overlong4,              // F0 with b1 < 0x90
    };
    Kind kind;
    UInt8 width; // of the sequence, 2 to 4 (0 for the lead-position faults)
    UInt8 byte;  // the byte at index
    Int64 index; // storage index of the sequence's first byte
    Int64 end;   // the range's end
};

// The first fault of data[start, end); kind None when the range is valid. Reads, never allocates.
QV_CORE_API Utf8Fault findUtf8Fault(const RawArray<UInt8>* data, Int64 start, Int64 end);
// The same walk a byte at a time, without the block path over ASCII (for comparison).
QV_CORE_API Utf8Fault findUtf8FaultScalar(const RawArray<UInt8>* data, Int64 start, Int64 end);
// IllegalArgumentException with the fault's message.
[[noreturn]] QV_CORE_API void throwUtf8Fault(const Utf8Fault& fault);

// Validates data[start, end): IllegalArgumentException at the first fault.
QV_CORE_API Unit checkInvalid(const RawArray<UInt8>* data, Int64 start, Int64 end);

// The N-byte sequence whose lead byte (0xC0..0xDF, 0xE0..0xEF, 0xF0..0xF7) is at index, end the
// exclusive end of the text: its rune, or IllegalArgumentException; the twins answer false instead.
QV_CORE_API Rune checkUtf8Of2Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end);
QV_CORE_API Rune checkUtf8Of3Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end);
QV_CORE_API Rune checkUtf8Of4Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end);
QV_CORE_API Bool checkUtf8Of2BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end);
QV_CORE_API Bool checkUtf8Of3BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end);
QV_CORE_API Bool checkUtf8Of4BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end);

} // namespace Quorvel::Core
