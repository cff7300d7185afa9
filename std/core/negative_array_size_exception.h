// NegativeArraySizeException (base Exception): constructed with init() or init(String message).
#pragma once

#include "std/core/exception.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(NegativeArraySizeException, "std.core:NegativeArraySizeException");
struct QV_CORE_API NegativeArraySizeException : Exception {
    static String getClassNameImpl(Exception* self);
};

} // namespace Quorvel::Core
