// The scanning and destination-clearing engines, narrow and wide.
#include "platform/edgeguard/scan_engine.h"

using Quorvel::Edgeguard::ClearDestinations;
using Quorvel::Edgeguard::Scanner;

namespace {

template <class CharT>
int RunScan(BrindleInputSource* source, const CharT* format, va_list argList)
{
    if (source == nullptr || format == nullptr)
        return BRINDLE_SCAN_BAD_ARGUMENT;
    va_list ap;
    // The engine advances through the arguments by pointer. A va_list parameter may be an array
    // type that has decayed to a pointer, so its address would not be a va_list*; the local copy
    // gives a proper one and needs its own va_end.
    va_copy(ap, argList);
    int result = Scanner<CharT>(*source, &ap).Run(format);
    va_end(ap);
    return result;
}

template <class CharT>
void RunClear(const CharT* format, va_list argList)
{
    va_list ap;
    va_copy(ap, argList);
    // A null format needs no check here, as ClearDestinations stops on it at once.
    ClearDestinations(format, &ap);
    va_end(ap);
}

} // namespace

extern "C" int BrindleInputS(BrindleInputSource* source, const char* format, va_list argList)
{
    return RunScan(source, format, argList);
}

extern "C" int BrindleInputSW(BrindleInputSource* source, const wchar_t* format, va_list argList)
{
    return RunScan(source, format, argList);
}

// The buffer plays no part: the destinations come from the format and the arguments alone.
extern "C" void BrindleClearDestBuf(const char* /*buffer*/, const char* format, va_list argList)
{
    RunClear(format, argList);
}

extern "C" void BrindleClearDestBufW(const wchar_t* /*buffer*/, const wchar_t* format, va_list argList)
{
    RunClear(format, argList);
}
