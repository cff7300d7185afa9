// OutOfMemoryError: its constructors, class name, class table and type info.
#include "std/core/out_of_memory_error.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(OutOfMemoryError, Error);

} // namespace Quorvel::Core
