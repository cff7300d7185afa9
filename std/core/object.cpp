// The root class Object.
#include "std/core/object.h"

namespace Quorvel::Core {

QV_DEFINE_ROOT_CLASS(Object);

} // namespace Quorvel::Core
