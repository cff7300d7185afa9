// Fuzzer of StringRef::ToUTF32 and the text widths; the input sits in an exact-size allocation so
// that any read past its size is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quorvel/unicode/string_ref.h"
#include "utils/UnicodeWidth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* bytes = static_cast<char*>(malloc(size == 0 ? 1 : size));
    if (size > 0) {
        memcpy(bytes, data, size);
    }
    Quorvel::Unicode::StringRef text(bytes, size);
    std::vector<uint32_t> codePoints = text.ToUTF32();
    if (codePoints.size() > size) {
        abort();
    }
    for (uint32_t c : codePoints) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            abort();
        }
    }
    size_t count = codePoints.size();
    if (Quorvel::Unicode::StrWidth(text, false) > 2 * count || Quorvel::Unicode::StrWidth(text, true) > 2 * count ||
        Quorvel::Unicode::DisplayWidth(text, true) > 8 * count) {
        abort();
    }
    free(bytes);
    return 0;
}
