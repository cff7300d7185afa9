// Formatted input from a byte string: vsscanf_s.
#include "edgeguard/edgeguard.h"
#include "platform/edgeguard/brindle_engines.h"

#include <string.h>

extern "C" int vsscanf_s(const char* buffer, const char* format, va_list argList)
{
    if (buffer == nullptr || format == nullptr)
        return -1;
    // The length is measured before the limit is checked, so buffer must be zero-terminated.
    size_t length = strlen(buffer);
    va_list ap;
    va_copy(ap, argList);
    int result = -1;
    // Empty or overlong text is not scanned: the destinations named by the format are cleared
    // instead, and result stays -1.
    if (length == 0 || length > BRINDLE_MEM_MAX_LEN) {
        BrindleClearDestBuf(buffer, format, ap);
    } else {
        BrindleInputSource source = {};
        source.kind = BRINDLE_SOURCE_STRING;
        source.text = buffer;
        source.textBytes = length;
        result = BrindleInputS(&source, format, ap);
    }
    va_end(ap);
    return result < 0 ? -1 : result;
}
