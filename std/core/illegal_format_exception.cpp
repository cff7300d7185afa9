// IllegalFormatException: its constructors, class name, class table and type info.
#include "std/core/illegal_format_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(IllegalFormatException, IllegalArgumentException);

} // namespace Quorvel::Core
