// NoneValueException: its constructors, class name, class table and type info.
#include "std/core/none_value_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(NoneValueException, Exception);

} // namespace Quorvel::Core
