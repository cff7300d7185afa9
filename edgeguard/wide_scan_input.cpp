// Formatted input over wide formats: from a wide string (vswscanf_s), a C stream
// (vfwscanf_s) and standard input (vwscanf_s, wscanf_s).
#include "edgeguard/edgeguard.h"
#include "platform/edgeguard/brindle_engines.h"

namespace {

// Shared last step of the string, stream and standard input scans. It works on a copy of argList
// and turns every negative engine result into -1, while zero and positive results pass through.
int ScanWide(BrindleInputSource& source, const wchar_t* format, va_list argList)
{
    va_list ap;
    va_copy(ap, argList);
    int result = BrindleInputSW(&source, format, ap);
    va_end(ap);
    return result < 0 ? -1 : result;
}

} // namespace

extern "C" int vswscanf_s(const wchar_t* buffer, const wchar_t* format, va_list argList)
{
    if (buffer == nullptr || format == nullptr)
        return -1;
    size_t length = 0;
    // Counting stops one past the limit, so an overlong string is recognised without walking to
    // its end.
    while (buffer[length] != L'\0' && length <= BRINDLE_WIDE_MAX_LEN)
        ++length;
    // With nothing acceptable to scan, the destinations are still cleared through their own copy
    // of the arguments before the call fails.
    if (length == 0 || length > BRINDLE_WIDE_MAX_LEN) {
        va_list ap;
        va_copy(ap, argList);
        BrindleClearDestBufW(buffer, format, ap);
        va_end(ap);
        return -1;
    }
    BrindleInputSource source = {};
    source.kind = BRINDLE_SOURCE_STRING;
    source.text = buffer;
    // The size is in bytes without the terminator: three characters of four bytes each give 12.
    source.textBytes = length * sizeof(wchar_t);
    return ScanWide(source, format, argList);
}

extern "C" int vwscanf_s(const wchar_t* format, va_list argList)
{
    if (format == nullptr || stdin == nullptr)
        return -1;
    BrindleInputSource source = {};
    source.kind = BRINDLE_SOURCE_STDIN;
    source.stream = stdin;
    return ScanWide(source, format, argList);
}

extern "C" int vfwscanf_s(FILE* stream, const wchar_t* format, va_list argList)
{
    if (stream == nullptr || format == nullptr)
        return -1;
    // Standard input passed as a stream takes the same route as vwscanf_s, so its source kind is
    // the same whichever function is called.
    if (stream == stdin)
        return vwscanf_s(format, argList);
    BrindleInputSource source = {};
    source.kind = BRINDLE_SOURCE_STREAM;
    source.stream = stream;
    return ScanWide(source, format, argList);
}

extern "C" int wscanf_s(const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int result = vwscanf_s(format, ap);
    va_end(ap);
    return result;
}
