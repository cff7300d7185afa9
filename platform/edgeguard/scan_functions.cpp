// sscanf_s and fscanf_s: the narrow scans of a string and of a C stream.
#include "edgeguard/edgeguard.h"
#include "platform/edgeguard/brindle_engines.h"

extern "C" int sscanf_s(const char* buffer, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int result = vsscanf_s(buffer, format, ap);
    va_end(ap);
    return result;
}

extern "C" int fscanf_s(FILE* stream, const char* format, ...)
{
    if (stream == nullptr || format == nullptr)
        return -1;
    BrindleInputSource source = {};
    source.kind = stream == stdin ? BRINDLE_SOURCE_STDIN : BRINDLE_SOURCE_STREAM;
    source.stream = stream;
    va_list ap;
    va_start(ap, format);
    int result = BrindleInputS(&source, format, ap);
    va_end(ap);
    return result < 0 ? -1 : result;
}
