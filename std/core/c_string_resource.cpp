// Strings from C memory.
#include "std/core/c_string_resource.h"

#include <cstring>

namespace Quorvel::Core {

// Measures the bytes with strlen, which must not be given null, so the null case returns first.
String createStrFromCPointer(CPointer<const UInt8> ptr)
{
    if (ptr == nullptr) {
        return String::make();
    }
    return String::make(ptr, static_cast<Int64>(std::strlen(reinterpret_cast<const char*>(ptr))));
}

} // namespace Quorvel::Core
