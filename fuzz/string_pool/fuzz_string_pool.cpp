// Fuzz target: the first two bytes give the dictionary's length; the dictionary follows, and the
// rest is a name to expand with it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/src/string_pool.h"

using namespace VorneRuntime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    size_t dictSize = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    data += 2;
    size -= 2;
    if (dictSize > size) {
        dictSize = size;
    }
    // Copies, so that reads past either part are caught.
    const std::vector<uint8_t> dictBytes(data, data + dictSize);
    const std::vector<uint8_t> name(data + dictSize, data + size);
    StringPoolDict dict;
    if (!StringPoolDict::Parse(dictBytes.data(), dictBytes.size(), dict)) {
        return 0;
    }
    CString out;
    (void)dict.Expand(name.data(), name.size(), out);
    return 0;
}
