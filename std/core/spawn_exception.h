// SpawnException (base Exception), constructed with init() or init(String message).
#pragma once

#include "std/core/exception.h"

namespace Quorvel::Core {

QV_DECLARE_EXCEPTION(SpawnException, Exception);

} // namespace Quorvel::Core
