// NoneValueException (base Exception): constructed with init() or init(String message).
#pragma once

#include "std/core/exception.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(NoneValueException, "std.core:NoneValueException");
struct QV_CORE_API NoneValueException : Exception {
    static String getClassNameImpl(Exception* self);
};

} // namespace Quorvel::Core
