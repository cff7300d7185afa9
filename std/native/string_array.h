// String arrays of the process natives: malloc'd arrays of malloc'd zero-terminated strings
// closed by a null element.
#pragma once

#include <cstddef>

namespace Quorvel::Native {

// Copies of the first count strings of source and a closing null; null with errno EINVAL when
// count is negative or a string is null, with ENOMEM when memory runs out (nothing is left
// allocated then).
char** CopyStringArray(char* const* source, int count);
// Frees the strings up to the null element, then the array; null is allowed.
void FreeStringArray(char** array);

} // namespace Quorvel::Native
