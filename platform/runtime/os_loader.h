// Stand-in for the runtime's shared-object loader (Os::Loader) over dlopen, dlclose, dladdr and
// dlsym. Failures are reported through the results and at log level 5.
#pragma once

#include <cstdint>

#include "platform/runtime/cstring.h"

namespace VorneRuntime::Os {

struct BinaryInfo {
    CString path;           // the module's file name as the dynamic loader knows it
    uintptr_t loadBias = 0; // runtime address of the module's link-time address 0
    uintptr_t mapStart = 0; // the module's first mapped byte
    CString symbolName;     // the nearest symbol at or below the address, or empty
    uintptr_t symbolAddress = 0;
};

class Loader {
public:
    // A handle for the shared object at path (bound now, symbols kept local), or null.
    static void* LoadBinaryFile(const char* path);
    // 0 on success, -1 when the handle is null or the dynamic loader refuses.
    static int UnloadBinaryFile(void* handle);
    // Describes the loaded module that contains address; false when none does.
    static bool GetBinaryInfoFromAddress(const void* address, BinaryInfo& info);
    // The address of the symbol name in the module of handle, or null.
    static void* FindSymbol(void* handle, const char* name);
};

} // namespace VorneRuntime::Os
