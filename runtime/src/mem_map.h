// MemMap: a named anonymous memory mapping, reserved inaccessible and opened with the given
// protection over its initial size (or all of it). A MemMap owns its mapping until destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VorneRuntime {

// Asks for no huge pages on [start, start + size) and names it tag. Kernels without anonymous
// mapping names refuse the name (EINVAL); the mapping stays unnamed then.
void AdviseAndNameMapping(void* start, size_t size, const char* tag);

class MemMap {
public:
    struct Option {
        const char* tag; // the name given to the mapping
        void* reqBase;   // the address hint for mmap
        int flags;       // the mmap flags
        int prot;        // the protection to apply
        bool protAll;    // prot over the whole mapping rather than the initial size only
    };

    // Maps reqSize bytes rounded up to whole pages and applies opt.prot over initSize bytes (or
    // all). Never null: a failure ends the process. An initSize above the rounded size is
    // refused before anything is mapped.
    static MemMap* MapMemory(size_t reqSize, size_t initSize, const Option& opt);
    // True when mprotect succeeded.
    static bool ProtectMemInternal(void* addr, size_t len, int prot);

    MemMap(void* base, size_t initSize, size_t mappedSize);
    ~MemMap();
    MemMap(const MemMap&) = delete;
    MemMap& operator=(const MemMap&) = delete;

    void* GetBaseAddr() const { return memBaseAddr; }
    void* GetCurrEndAddr() const { return memCurrEndAddr; }
    void* GetMappedEndAddr() const { return memMappedEndAddr; }
    size_t GetInitSize() const { return static_cast<size_t>(initSize); }
    size_t GetMappedSize() const { return static_cast<size_t>(mappedSize); }

private:
    void* memBaseAddr;
    void* memCurrEndAddr;   // start + initial size
    void* memMappedEndAddr; // start + mapped size
    uint64_t initSize;
    uint64_t mappedSize; // the page-rounded request
};

} // namespace VorneRuntime
