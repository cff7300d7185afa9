// The runtime's record of loaded package images, filled by the package-load hooks
// (VRT_LibraryOnLoad, VRT_LibraryUnLoad, QV_VRT_PreInitializePackage), and the chain of their
// PackageInfo records in load order. Includes a test-control view of the hook calls.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/src/package_image.h"

namespace VorneRuntime {

enum class PackageState : uint8_t {
    Loaded,      // recorded, initialiser not run by the runtime
    Initialized, // the runtime ran the initialiser (once)
};

struct LoadedPackage {
    PackageImage image;
    uintptr_t loadBias = 0;
    PackageState state = PackageState::Loaded;
    uint32_t preInitializeCalls = 0; // by the package initialiser, once per (re)initialisation
};

enum class PackageHook : uint8_t { OnLoad, UnLoad, PreInitialize };

struct PackageHookCall {
    PackageHook hook;
    const void* header;
    int32_t argument; // OnLoad's second argument, else 0
};

class PackageRegistry {
public:
    static PackageRegistry& Instance();

    // False when the header is already recorded.
    bool Add(const LoadedPackage& package);
    // False when the header is not recorded.
    bool Remove(const void* header);
    std::optional<LoadedPackage> Find(const void* header) const;
    // Applies f to the recorded package of header; false when there is none.
    template <typename F>
    bool Update(const void* header, F&& f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        LoadedPackage* p = FindLocked(header);
        if (p == nullptr) {
            return false;
        }
        f(*p);
        return true;
    }
    // Every recorded package, in load order.
    std::vector<LoadedPackage> Packages() const;
    // The first PackageInfo of the chain (the earliest loaded package that has one), or null.
    PackageInfo* FirstPackageInfo() const;
    size_t Count() const;

    void NoteHookCall(const PackageHookCall& call);
    // Test control: every hook call since the last ClearHookCalls, in order.
    std::vector<PackageHookCall> HookCalls() const;
    void ClearHookCalls();

private:
    PackageRegistry() = default;
    LoadedPackage* FindLocked(const void* header);
    void RelinkLocked();

    mutable std::mutex mutex;
    std::vector<LoadedPackage> packages; // load order
    std::vector<PackageHookCall> calls;
};

} // namespace VorneRuntime
