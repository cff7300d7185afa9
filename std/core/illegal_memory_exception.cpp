// IllegalMemoryException: its constructors, class name, class table and type info.
#include "std/core/illegal_memory_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(IllegalMemoryException, Exception);

} // namespace Quorvel::Core
