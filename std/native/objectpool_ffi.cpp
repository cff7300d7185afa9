// Kernel thread id of the calling thread.
#include "std/native/objectpool_ffi.h"

#include <sys/syscall.h>
#include <unistd.h>

int64_t QV_Gettid()
{
    return syscall(SYS_gettid);
}
