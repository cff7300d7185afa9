// OverflowException: its constructors, class name, class table and type info.
#include "std/core/exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(OverflowException, ArithmeticException);

} // namespace Quorvel::Core
