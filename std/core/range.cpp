// The one check of the Range constructor.
#include "std/core/range.h"

#include "std/core/illegal_argument_exception.h"

namespace Quorvel::Core {

void ThrowRangeStepZero()
{
    ThrowNew<IllegalArgumentException>(QV_STR("Invalid argument 'step': must be non-zero."));
}

} // namespace Quorvel::Core
