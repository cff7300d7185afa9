// String arrays of the process natives.
#include "std/native/string_array.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "edgeguard/edgeguard.h"

namespace Quorvel::Native {

// Builds and frees null-terminated string arrays in which the array and each string are separate
// heap blocks. The copy starts zero-filled with count + 1 slots, so it is a closed array after
// every step and can go to FreeStringArray half built.
char** CopyStringArray(char* const* source, int count)
{
    if (count < 0 || (count > 0 && source == nullptr)) {
        errno = EINVAL;
        return nullptr;
    }
    auto** copy = static_cast<char**>(calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    if (copy == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        if (source[i] == nullptr) {
            // Slots from i on are still null: failing at i = 2 frees strings 0 and 1. errno is set
            // afterwards, so the frees cannot change it.
            FreeStringArray(copy);
            errno = EINVAL;
            return nullptr;
        }
        size_t size = strlen(source[i]) + 1;
        copy[i] = static_cast<char*>(malloc(size));
        if (copy[i] == nullptr || strcpy_s(copy[i], size, source[i]) != BRINDLE_EOK) {
            FreeStringArray(copy);
            errno = ENOMEM;
            return nullptr;
        }
    }
    return copy;
}

void FreeStringArray(char** array)
{
    if (array == nullptr) {
        return;
    }
    for (char** entry = array; *entry != nullptr; ++entry) {
        free(*entry);
    }
    free(array);
}

} // namespace Quorvel::Native
