// Decoded stack frames and the decoding of raw traces. A raw trace is the RawArray<UInt64> that
// the runtime's capture returns: three words per frame, innermost first, in the runtime's own
// encoding, and for a folded capture one word more. Frames are decoded only when asked for; a
// frame without a source position (line -1, or line 0 without a file) is dropped.
#pragma once

#include "std/core/array.h"
#include "std/core/closure.h"
#include "std/core/option.h"
#include "std/core/string_value.h"
#include "std/core/to_string.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(StackTraceElement, "std.core:StackTraceElement");
struct QV_CORE_API StackTraceElement : Object {
    String declaringClass; // empty for a top-level function
    String methodName;
    String fileName;
    Int64 lineNumber;
    QV_REFERENCES(StackTraceElement, Object, declaringClass, methodName, fileName)

    void init(String declaringClass, String methodName, String fileName, Int64 lineNumber);
    // The same texts and line.
    Bool equals(StackTraceElement* other);
    // "Class.method(file:line)", "method(file:line)" without a class, "file:line" without both.
    String toString() { return ToString::toString(this); }
    static String toStringImpl(Object* self);
};

// The runtime's form of one frame (the decoder's result), its texts raw UTF-8 bytes.
struct QV_CORE_API StackTraceData {
    RawArray<UInt8>* className;
    RawArray<UInt8>* methodName;
    RawArray<UInt8>* fileName;
    Int64 lineNumber;

    // Three empty texts (EMPTY_UINT8_RAW_ARRAY), line 0.
    static StackTraceData make();
};

// Decodes frame i of a raw trace (words 3i to 3i + 2, each bounds-checked); set by the
// file initialiser of stack_trace_element.
extern QV_CORE_API Closure<StackTraceData(RawArray<UInt64>*, Int64)> decodeStackTraceWrapper;

// Every kept frame of a raw trace, innermost first; decoded afresh on each call.
QV_CORE_API Array<StackTraceElement*> getStackTraceImpl(RawArray<UInt64>* pcArray);
// The raw trace of the calling point, as a view over all its words.
QV_CORE_API Array<UInt64> getRawStackTrace();
// Frame `index` of a raw trace view (counted from the view's start, within its size); None for a
// dropped frame. An index outside the view throws IndexOutOfBoundsException.
QV_CORE_API Option<StackTraceElement*> decodeRawStackTrace(Array<UInt64> rawTrace, Int64 index);

} // namespace Quorvel::Core
