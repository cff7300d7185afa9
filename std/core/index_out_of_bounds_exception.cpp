// IndexOutOfBoundsException: its constructors, class name, class table and type info.
#include "std/core/index_out_of_bounds_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(IndexOutOfBoundsException, Exception);

} // namespace Quorvel::Core
