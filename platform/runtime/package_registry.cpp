// The record of loaded package images and the PackageInfo chain.
#include "platform/runtime/package_registry.h"

#include <algorithm>

namespace VorneRuntime {

PackageRegistry& PackageRegistry::Instance()
{
    static PackageRegistry* registry = new PackageRegistry(); // outlives every unload hook
    return *registry;
}

// The caller holds the mutex. The pointer leads into the vector, so a later Add or Remove can
// invalidate it and it must not be kept past the lock.
LoadedPackage* PackageRegistry::FindLocked(const void* header)
{
    for (LoadedPackage& p : packages) {
        if (p.image.Header() == header) {
            return &p;
        }
    }
    return nullptr;
}

// Rebuilds the whole chain, with the caller holding the mutex. Images without a record are
// skipped: A, B without one, and C give A -> C -> null.
void PackageRegistry::RelinkLocked()
{
    PackageInfo* previous = nullptr;
    for (LoadedPackage& p : packages) {
        PackageInfo* info = p.image.PackageInfoRecord();
        if (info == nullptr) {
            continue;
        }
        // Clearing next first ends the chain at the last record and drops a link to a package that
        // has just been removed.
        info->next = nullptr;
        if (previous != nullptr) {
            previous->next = info;
        }
        previous = info;
    }
}

bool PackageRegistry::Add(const LoadedPackage& package)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (FindLocked(package.image.Header()) != nullptr) {
        return false;
    }
    packages.push_back(package);
    RelinkLocked();
    return true;
}

bool PackageRegistry::Remove(const void* header)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = std::find_if(packages.begin(), packages.end(),
                           [header](const LoadedPackage& p) { return p.image.Header() == header; });
    if (it == packages.end()) {
        return false;
    }
    // erase keeps the order of the remaining packages, which the relinked chain takes over as load
    // order.
    packages.erase(it);
    RelinkLocked();
    return true;
}

std::optional<LoadedPackage> PackageRegistry::Find(const void* header) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The cast only reaches the non-const FindLocked; nothing is changed. The result is copied out
    // before the lock is released.
    LoadedPackage* p = const_cast<PackageRegistry*>(this)->FindLocked(header);
    if (p == nullptr) {
        return std::nullopt;
    }
    return *p;
}

std::vector<LoadedPackage> PackageRegistry::Packages() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return packages;
}

PackageInfo* PackageRegistry::FirstPackageInfo() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Uses the same order and the same skipping as RelinkLocked, so the record found is the one no
    // other record points to.
    for (const LoadedPackage& p : packages) {
        if (PackageInfo* info = p.image.PackageInfoRecord()) {
            return info;
        }
    }
    return nullptr;
}

size_t PackageRegistry::Count() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return packages.size();
}

void PackageRegistry::NoteHookCall(const PackageHookCall& call)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The hooks call this before their own registry work; the lock is released on return, so their
    // next call can take it again.
    calls.push_back(call);
}

std::vector<PackageHookCall> PackageRegistry::HookCalls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
}

void PackageRegistry::ClearHookCalls()
{
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
}

} // namespace VorneRuntime
