// The globals of string_common and their file initialiser, and the UTF-8 checks and messages
// (the walk that finds a fault is utf8_validation.cpp).
#include "std/core/string_common.h"

#include "std/core/illegal_argument_exception.h"
#include "std/core/string_builder.h"
#include "std/core/utf8_sequence.h"

namespace Quorvel::Core {

// Holds the shared empty arrays and turns UTF-8 faults into exceptions. For a whole range,
// checkInvalid runs findUtf8Fault and passes a fault on to throwUtf8Fault, which builds the
// message and throws. The per-width checks test a single sequence through Utf8::SequenceFault, and
// either decode it and throw on a fault, or just answer true or false. The globals are null or
// empty views until the initialiser at the end has run, and String::make() depends on one of them.
Array<UInt8> EMPTY_UINT8_ARRAY;
RawArray<UInt8>* EMPTY_UINT8_RAW_ARRAY;
Array<Int64> EMPTY_INT64_ARRAY;
Array<String> EMPTY_STRING_ARRAY;

void throwUtf8Fault(const Utf8Fault& fault)
{
    const Int64 i = fault.index;
    const UInt8 n = fault.width;
    String message;
    switch (fault.kind) {
        case Utf8Fault::UnexpectedContinuation:
            // The byte goes through the UInt8 append, so it is shown in decimal: 0x80 reads '128'.
            message = BuildString(QV_STR("Invalid UTF-8: unexpected continuation byte '"), fault.byte,
                                  QV_STR("' at index '"), i, QV_STR("' (missing leading byte)."));
            break;
        case Utf8Fault::InvalidLead:
            message = BuildString(QV_STR("Invalid UTF-8: byte '"), fault.byte, QV_STR("' at index '"), i,
                                  QV_STR("' is not a valid UTF-8 leading byte."));
            break;
        case Utf8Fault::Truncated:
            // A 3-byte lead at index 9 with the range ending at 11 reports a need of 3 and 2
            // available.
            message = BuildString(QV_STR("Invalid UTF-8: need "), n, QV_STR(" bytes from index '"), i,
                                  QV_STR("', but only '"), fault.end - i, QV_STR("' byte(s) available."));
            break;
        case Utf8Fault::NotAnEncoding:
            message = BuildString(QV_STR("Invalid UTF-8: byte sequence starting at index '"), i,
                                  QV_STR("' is not a valid "), n, QV_STR("-byte UTF-8 encoding."));
            break;
        case Utf8Fault::Overlong3:
            message = BuildString(QV_STR("Invalid UTF-8: overlong encoding at index '"), i,
                                  QV_STR("' (code point should use 2 bytes, not 3)."));
            break;
        case Utf8Fault::Surrogate:
            message = BuildString(QV_STR("Invalid UTF-8: surrogate code point U+D800-U+DFFF is not allowed at index '"),
                                  i, QV_STR("'."));
            break;
        case Utf8Fault::Overlong4:
            message = BuildString(QV_STR("Invalid UTF-8: overlong encoding at index '"), i,
                                  QV_STR("' (code point should use 3 bytes, not 4)."));
            break;
        case Utf8Fault::AboveMaximum:
        // None shares this message only to complete the switch; both callers here test for None
        // before they call.
        case Utf8Fault::None:
            message = BuildString(QV_STR("Invalid UTF-8: code point at index '"), i,
                                  QV_STR("' exceeds Unicode maximum U+10FFFF."));
            break;
    }
    ThrowNew<IllegalArgumentException>(message);
}

Unit checkInvalid(const RawArray<UInt8>* data, Int64 start, Int64 end)
{
    // Only the first fault is reported, since the walk stops there and the throw does not return.
    if (const Utf8Fault fault = findUtf8Fault(data, start, end); fault.kind != Utf8Fault::None) {
        throwUtf8Fault(fault);
    }
    return {};
}

namespace {

// Shared body of the three throwing checks. N is fixed by the function called, not read from the
// lead byte, so the caller must have classed the lead already.
template <int N>
Rune CheckSequence(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    const UInt8* p = data->Elements();
    if (const Utf8Fault::Kind kind = Utf8::SequenceFault<N>(p, index, end); kind != Utf8Fault::None) {
        // The fields follow the order of Utf8Fault: kind, width, lead byte, index, end.
        throwUtf8Fault(Utf8Fault{kind, static_cast<UInt8>(N), p[index], index, end});
    }
    // Decode is not given the end, so it may run only after SequenceFault has found all N bytes
    // present and valid.
    return Utf8::Decode<N>(p, index);
}

} // namespace

Rune checkUtf8Of2Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return CheckSequence<2>(data, index, end);
}

Rune checkUtf8Of3Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return CheckSequence<3>(data, index, end);
}

Rune checkUtf8Of4Bytes(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return CheckSequence<4>(data, index, end);
}

Bool checkUtf8Of2BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    // The same test as checkUtf8Of2Bytes, but with no message built and no rune decoded.
    return Utf8::SequenceFault<2>(data->Elements(), index, end) == Utf8Fault::None;
}

Bool checkUtf8Of3BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return Utf8::SequenceFault<3>(data->Elements(), index, end) == Utf8Fault::None;
}

Bool checkUtf8Of4BytesWithoutException(const RawArray<UInt8>* data, Int64 index, Int64 end)
{
    return Utf8::SequenceFault<4>(data->Elements(), index, end) == Utf8Fault::None;
}

} // namespace Quorvel::Core

QV_DEFINE_FILE_INITIALISER(string_common)
{
    using namespace Quorvel::Core;
    EMPTY_UINT8_ARRAY = Array<UInt8>::make();
    // A storage of length 0 rather than an array view, because a String holds the raw storage
    // pointer itself.
    EMPTY_UINT8_RAW_ARRAY = NewRawArray<UInt8>(0);
    EMPTY_INT64_ARRAY = Array<Int64>::make();
    EMPTY_STRING_ARRAY = Array<String>::make();
}
