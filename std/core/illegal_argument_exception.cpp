// IllegalArgumentException: its constructors, class name, class table and type info.
#include "std/core/illegal_argument_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(IllegalArgumentException, Exception);

} // namespace Quorvel::Core
