// NegativeArraySizeException: its constructors, class name, class table and type info.
#include "std/core/negative_array_size_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(NegativeArraySizeException, Exception);

} // namespace Quorvel::Core
