// IndexOutOfBoundsException (base Exception): constructed with init() or init(String message).
#pragma once

#include "std/core/exception.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(IndexOutOfBoundsException, "std.core:IndexOutOfBoundsException");
struct QV_CORE_API IndexOutOfBoundsException : Exception {
    static String getClassNameImpl(Exception* self);
};

} // namespace Quorvel::Core
