// UnsupportedException: its constructors, class name, class table and type info.
#include "std/core/unsupported_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(UnsupportedException, Exception);

} // namespace Quorvel::Core
