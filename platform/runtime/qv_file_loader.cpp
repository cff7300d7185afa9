// The package loader stand-in.
#include "platform/runtime/qv_file_loader.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace VorneRuntime {

namespace {
// Shared by the non-throwing allocations of all loaders.
std::atomic<int> g_failingAllocations{0};
} // namespace

void* QVFileLoader::operator new(size_t size, const std::nothrow_t&) noexcept
{
    int pending = g_failingAllocations.load();
    // A failed exchange reloads pending, so concurrent allocations each use up one failure and the
    // count does not drop below zero here.
    while (pending > 0) {
        if (g_failingAllocations.compare_exchange_weak(pending, pending - 1)) {
            return nullptr;
        }
    }
    return std::malloc(size);
}

void QVFileLoader::operator delete(void* p) noexcept
{
    std::free(p);
}

// Called by the language when a constructor throws after the non-throwing operator new, so it must
// free the same malloc block.
void QVFileLoader::operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void QVFileLoader::FailNextAllocations(int count)
{
    g_failingAllocations.store(count);
}

QVFileLoader::~QVFileLoader()
{
    // Libraries unload in the reverse order of loading.
    for (auto it = loadOrder.rbegin(); it != loadOrder.rend(); ++it) {
        hooks.unloadBinaryFile(*it);
    }
}

void* QVFileLoader::LoadFile(const char* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    // Held across the load hook, so two threads asking for one path cannot both load it; the hook
    // must not call back into a method that takes this mutex.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = handlesByPath.find(path);
    if (found != handlesByPath.end()) {
        return found->second;
    }
    void* handle = hooks.loadBinaryFile(path);
    // A failed load is not recorded, so the next call for the path tries again.
    if (handle != nullptr) {
        handlesByPath.emplace(path, handle);
        loadOrder.push_back(handle);
    }
    return handle;
}

bool QVFileLoader::UnloadFile(void* handle)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = std::find(loadOrder.begin(), loadOrder.end(), handle);
    if (handle == nullptr || it == loadOrder.end()) {
        return false;
    }
    // The records go before the hook runs: even if unloading fails, the handle is forgotten and
    // the destructor will not unload it a second time.
    loadOrder.erase(it);
    // The map is keyed by path, so the handle has to be searched for by value.
    for (auto p = handlesByPath.begin(); p != handlesByPath.end(); ++p) {
        if (p->second == handle) {
            handlesByPath.erase(p);
            break;
        }
    }
    return hooks.unloadBinaryFile(handle) == 0;
}

void* QVFileLoader::FindSymbol(void* handle, const char* name) const
{
    return hooks.findSymbol(handle, name);
}

size_t QVFileLoader::LoadedFileCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return loadOrder.size();
}

} // namespace VorneRuntime
