// MemMap: mmap, no huge pages, a name, then the protection; failures end the process.
#include "runtime/src/mem_map.h"

#include <sys/mman.h>
#include <sys/prctl.h>

#include <new>

#include "platform/runtime/check.h"
#include "platform/runtime/page_size.h"

#ifndef PR_SET_VMA
#define PR_SET_VMA 0x53564d41
#endif
#ifndef PR_SET_VMA_ANON_NAME
#define PR_SET_VMA_ANON_NAME 0
#endif

namespace VorneRuntime {

void AdviseAndNameMapping(void* start, size_t size, const char* tag)
{
    (void)madvise(start, size, MADV_NOHUGEPAGE);
    (void)prctl(PR_SET_VMA, PR_SET_VMA_ANON_NAME, start, size, tag);
}

MemMap* MemMap::MapMemory(size_t reqSize, size_t initSize, const Option& opt)
{
    const size_t mappedSize = RoundUpToPage(reqSize);
    // An initial size past the mapping would change the protection of whatever lies behind it.
    bool failure = initSize > mappedSize;
    void* base = MAP_FAILED;
    if (!failure) {
        base = mmap(opt.reqBase, mappedSize, PROT_NONE, opt.flags, -1, 0);
        failure = base == MAP_FAILED;
    }
    if (!failure) {
        AdviseAndNameMapping(base, mappedSize, opt.tag);
        // Nothing to open for an empty initial size (qemu-user refuses an mprotect of 0 bytes).
        const size_t protectSize = opt.protAll ? mappedSize : initSize;
        if (protectSize != 0 && !ProtectMemInternal(base, protectSize, opt.prot)) {
            if (munmap(base, mappedSize) != 0) {
                Logger::GetLogger().FormatLog(RTLOG_FATAL, true, "munmap failed. Process terminating.");
            }
            failure = true;
        }
    }
    VRT_CHECK_DETAIL(!failure, "MemMap::MapMemory failed reqSize: %zu initSize: %zu", mappedSize, initSize);
    MemMap* memMap = new (std::nothrow) MemMap(base, initSize, mappedSize);
    VRT_CHECK_DETAIL(memMap != nullptr, "new MemMap failed");
    return memMap;
}

bool MemMap::ProtectMemInternal(void* addr, size_t len, int prot)
{
    return mprotect(addr, len, prot) == 0;
}

MemMap::MemMap(void* base, size_t initSize, size_t mappedSize)
    : memBaseAddr(base), memCurrEndAddr(static_cast<char*>(base) + initSize),
      memMappedEndAddr(static_cast<char*>(base) + mappedSize), initSize(initSize), mappedSize(mappedSize)
{
}

MemMap::~MemMap()
{
    if (munmap(memBaseAddr, static_cast<size_t>(mappedSize)) != 0) {
        Logger::GetLogger().FormatLog(RTLOG_FATAL, true, "munmap failed. Process terminating.");
    }
    memBaseAddr = nullptr;
    memCurrEndAddr = nullptr;
    memMappedEndAddr = nullptr;
}

} // namespace VorneRuntime
