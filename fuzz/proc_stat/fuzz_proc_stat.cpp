// Fuzzer of the stat-line and boot-time parsers; the input sits in an exact-size allocation so
// that any read past its size is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "std/native/proc_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* bytes = static_cast<char*>(malloc(size == 0 ? 1 : size));
    if (size > 0) {
        memcpy(bytes, data, size);
    }
    Quorvel::Native::ProcStatTimes times;
    if (Quorvel::Native::ParseProcStat(bytes, size, &times)) {
        Quorvel::Native::TicksToMilliseconds(times.userTicks, 100);
        Quorvel::Native::TicksToMilliseconds(times.startTicks, 1);
    }
    int64_t seconds = 0;
    if (Quorvel::Native::ParseBootTime(bytes, size, &seconds) && (seconds < 0 || seconds > INT64_MAX / 1000)) {
        abort();
    }
    free(bytes);
    return 0;
}
