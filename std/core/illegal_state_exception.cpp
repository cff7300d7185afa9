// IllegalStateException: its constructors, class name, class table and type info.
#include "std/core/illegal_state_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(IllegalStateException, Exception);

} // namespace Quorvel::Core
