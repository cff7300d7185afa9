// FastStrstr and FastSize: argument rules here, the scans in the active kernel table.
#include "std/core/string_dispatch.h"
#include "std/core/string_natives.h"

using Quorvel::Core::StringNatives::ActiveKernels;

int64_t FastStrstr(const uint8_t* haystack, int64_t haystackLen, const uint8_t* needle, int64_t needleLen)
{
    if (needleLen < 0 || haystackLen < needleLen) { // haystackLen - needleLen < 0, without overflow
        return -1;
    }
    if (needleLen == 0) {
        return 0;
    }
    if (needleLen == 1) {
        return ActiveKernels().indexOfByte(haystack, haystackLen, needle[0]);
    }
    return ActiveKernels().find(haystack, haystackLen, needle, needleLen);
}

int64_t FastSize(const uint8_t* data, int64_t len)
{
    return len < 1 ? 0 : ActiveKernels().nonContinuationCount(data, len);
}
