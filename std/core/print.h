// Printing to the standard streams.
#pragma once

#include "std/core/string_value.h"

namespace Quorvel::Core {

// The string's bytes and a line feed on standard error, in one write; a failed write throws
// OutOfMemoryError.
QV_CORE_API Unit eprintln(String text);

} // namespace Quorvel::Core
