// TimeoutException: its constructors, class name, class table and type info.
#include "std/core/timeout_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(TimeoutException, Exception);

} // namespace Quorvel::Core
