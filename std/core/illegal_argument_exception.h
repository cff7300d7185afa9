// IllegalArgumentException (base Exception): constructed with init() or init(String message).
#pragma once

#include "std/core/exception.h"

namespace Quorvel::Core {

QV_CLASS_FORWARD(IllegalArgumentException, "std.core:IllegalArgumentException");
struct QV_CORE_API IllegalArgumentException : Exception {
    static String getClassNameImpl(Exception* self);
};

} // namespace Quorvel::Core
