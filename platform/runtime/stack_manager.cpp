// StackManager::IsRuntimeFrame: the executable segments of the module that holds this code,
// found once through the dynamic loader's list of loaded objects.
#include "platform/runtime/stack_manager.h"

#include <link.h>

#include <cstddef>

namespace VorneRuntime {

namespace {

// IsRuntimeFrame compares a pc with the executable segments of the module that contains this code.
// RuntimeCode collects them on first use: dl_iterate_phdr offers each loaded object to
// CollectIfOwn, which recognises its own module by the address of IsRuntimeFrame. Later calls only
// read the stored ranges.
struct CodeRanges {
    static constexpr size_t MAX = 8;
    uintptr_t start[MAX];
    uintptr_t end[MAX];
    size_t count = 0;
};

bool Contains(const dl_phdr_info* info, uintptr_t address)
{
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // The first comparison keeps the subtraction from wrapping, and subtracting avoids an
        // overflow of start + p_memsz.
        if (segment.p_type == PT_LOAD && address >= start && address - start < segment.p_memsz) {
            return true;
        }
    }
    return false;
}

int CollectIfOwn(dl_phdr_info* info, size_t, void* data)
{
    const auto own = reinterpret_cast<uintptr_t>(&StackManager::IsRuntimeFrame);
    if (!Contains(info, own)) {
        return 0;
    }
    auto* ranges = static_cast<CodeRanges*>(data);
    // Executable segments beyond MAX are left out rather than written past the arrays.
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && ranges->count < CodeRanges::MAX; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            ranges->start[ranges->count] = info->dlpi_addr + segment.p_vaddr;
            ranges->end[ranges->count] = ranges->start[ranges->count] + segment.p_memsz;
            ++ranges->count;
        }
    }
    // A non-zero result ends dl_iterate_phdr; the 0 above lets it go on to the next object.
    return 1;
}

const CodeRanges& RuntimeCode()
{
    // A function-local static is initialised once even when several threads arrive together.
    static const CodeRanges ranges = [] {
        CodeRanges found;
        dl_iterate_phdr(CollectIfOwn, &found);
        return found;
    }();
    return ranges;
}

} // namespace

bool StackManager::IsRuntimeFrame(const uint32_t* pc)
{
    const auto address = reinterpret_cast<uintptr_t>(pc);
    const CodeRanges& code = RuntimeCode();
    for (size_t i = 0; i < code.count; ++i) {
        if (address >= code.start[i] && address < code.end[i]) {
            return true;
        }
    }
    return false;
}

} // namespace VorneRuntime
