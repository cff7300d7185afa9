// Stand-in for the runtime's package loader: loads package libraries through its file hooks,
// keeps them by path (unloading them in reverse order when destroyed) and owns a version check.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/runtime/os_loader.h"
#include "runtime/src/loader.h"
#include "runtime/src/semantic_version.h"

namespace VorneRuntime {

class QVFileLoader : public ILoader {
public:
    struct FileHooks {
        void* (*loadBinaryFile)(const char* path);
        int (*unloadBinaryFile)(void* handle);
        bool (*getBinaryInfoFromAddress)(const void* address, Os::BinaryInfo& info);
        void* (*findSymbol)(void* handle, const char* name);
    };

    explicit QVFileLoader(const FileHooks& hooks) : hooks(hooks) {}
    ~QVFileLoader() override;
    QVFileLoader(const QVFileLoader&) = delete;
    QVFileLoader& operator=(const QVFileLoader&) = delete;

    // Loads the library at path once; a second call for the same path returns the same handle.
    void* LoadFile(const char* path);
    // Unloads a library this loader loaded; false for an unknown handle.
    bool UnloadFile(void* handle);
    void* FindSymbol(void* handle, const char* name) const;
    size_t LoadedFileCount() const;

    const FileHooks& Hooks() const { return hooks; }
    const QvSemanticVersion& Version() const { return version; }

    // Allocation that a test can make fail (non-throwing form only).
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
    // Test control: the next `count` non-throwing allocations of a loader fail.
    static void FailNextAllocations(int count);

private:
    FileHooks hooks;
    QvSemanticVersion version;
    mutable std::mutex mutex;
    std::vector<void*> loadOrder;
    std::unordered_map<std::string, void*> handlesByPath;
};

} // namespace VorneRuntime
