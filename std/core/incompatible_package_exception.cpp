// IncompatiblePackageException: its constructors, class name, class table and type info.
#include "std/core/incompatible_package_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(IncompatiblePackageException, Exception);

} // namespace Quorvel::Core
