// qvcompat: compares the interface files of two versions of a Quorvel library.
#include "tools/qvcompat/entry.h"
#include "tools/qvcompat/exit_retention.h"

#include <iostream>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv, char** envp)
{
    // The process ends after the run: what it releases goes back to the system with it.
    RetainReleasedObjectsUntilExit();
#ifdef __GLIBC__
    // Large transient blocks (an interface file's text, its token list) stay with malloc after
    // the first package is read, so the second one reuses those pages instead of faulting in new ones.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
    const int status = RunReportingNullPointer([&] { return QvCompatMain(argc, argv, envp); });
    // The report goes out before the pages of the loaded packages are given back.
    std::cout.flush();
    DropRetainedMappedRanges();
    return status;
}
