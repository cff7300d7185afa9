// IllegalFormatException (base IllegalArgumentException), constructed with init() or init(String message).
#pragma once

#include "std/core/illegal_argument_exception.h"

namespace Quorvel::Core {

QV_DECLARE_EXCEPTION(IllegalFormatException, IllegalArgumentException);

} // namespace Quorvel::Core
