// Processors online.
#include "std/native/runtime_ffi.h"

#include <unistd.h>

// Returns sysconf's answer as it is, so a failure reads -1.
int64_t QV_OS_ProcessorCount()
{
    return sysconf(_SC_NPROCESSORS_ONLN);
}
