// Os::Loader over the dynamic loader.
#include "platform/runtime/os_loader.h"

#include <dlfcn.h>
#include <link.h>

#include "platform/runtime/logger.h"

namespace VorneRuntime::Os {

void* Loader::LoadBinaryFile(const char* path)
{
    if (path == nullptr) {
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "load binary file failed: no path");
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail this call, with a reason to log, instead of a later
    // call into the library.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears the pending message as it returns it, so the text is read once into why.
        // It may be null, which must not reach the %s.
        const char* why = dlerror();
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "load binary file %s failed: %s", path,
                                      why != nullptr ? why : "unknown error");
    }
    return handle;
}

int Loader::UnloadBinaryFile(void* handle)
{
    if (handle == nullptr) {
        return -1;
    }
    if (dlclose(handle) != 0) {
        const char* why = dlerror();
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "unload binary file failed: %s",
                                      why != nullptr ? why : "unknown error");
        return -1;
    }
    return 0;
}

bool Loader::GetBinaryInfoFromAddress(const void* address, BinaryInfo& info)
{
    Dl_info dl{};
    link_map* map = nullptr;
    // dladdr1 also yields the link_map, whose l_addr is the load bias that Dl_info lacks. Bias and
    // mapStart can differ: an executable linked at 0x400000 has bias 0 and mapStart 0x400000.
    if (address == nullptr || dladdr1(address, &dl, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return false;
    }
    info.path = CString(dl.dli_fname);
    info.loadBias = static_cast<uintptr_t>(map->l_addr);
    info.mapStart = reinterpret_cast<uintptr_t>(dl.dli_fbase);
    info.symbolName = CString(dl.dli_sname);
    info.symbolAddress = reinterpret_cast<uintptr_t>(dl.dli_saddr);
    return true;
}

void* Loader::FindSymbol(void* handle, const char* name)
{
    if (handle == nullptr || name == nullptr) {
        return nullptr;
    }
    // Drops an older message, so that dlerror after a null result speaks of this lookup.
    dlerror();
    return dlsym(handle, name);
}

} // namespace VorneRuntime::Os
