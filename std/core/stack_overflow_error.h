// StackOverflowError (base Error): raised by the runtime when a thread's stack is exhausted. Its
// raw trace may be folded: the runtime left frames out of a deep recursion and appended one
// word after the frame triples saying at which end (FoldedFlag).
#pragma once

#include "std/core/exception.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(StackOverflowError, "std.core:StackOverflowError");
struct QV_CORE_API StackOverflowError : Error {
    UInt64 NotFolded;
    UInt64 TopFolded;    // frames left out at the innermost end
    UInt64 BottomFolded; // frames left out at the outermost end
    UInt64 FoldedFlag;

    void init();
    void init(String message);

    static String getClassNameImpl(Error* self);
    // The header, a fold line where frames are missing, the first frame without its line.
    static Unit printStackTraceImpl(Error* self);
};
QV_ASSERT_OFFSET(StackOverflowError, NotFolded, sizeof(Error)) // after Error's fields

} // namespace Quorvel::Core
