// SpawnException: its constructors, class name, class table and type info.
#include "std/core/spawn_exception.h"

namespace Quorvel::Core {

QV_DEFINE_EXCEPTION(SpawnException, Exception);

} // namespace Quorvel::Core
