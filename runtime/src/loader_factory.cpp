// ILoader::CreateLoader: the runtime's package loader over the Os::Loader file hooks.
#include <new>

#include "platform/runtime/logger.h"
#include "platform/runtime/os_loader.h"
#include "platform/runtime/qv_file_loader.h"
#include "runtime/src/loader.h"

namespace VorneRuntime {

// Each call builds a separate loader and keeps no pointer to it, so the caller holds the only one.
QVFileLoader* ILoader::CreateLoader()
{
    // The entries are matched by position, so their order must follow that of the FileHooks
    // parameters.
    const QVFileLoader::FileHooks hooks{
        &Os::Loader::LoadBinaryFile,
        &Os::Loader::UnloadBinaryFile,
        &Os::Loader::GetBinaryInfoFromAddress,
        &Os::Loader::FindSymbol,
    };
    // With std::nothrow a failed allocation gives null instead of throwing std::bad_alloc, which
    // is what makes the check below meaningful.
    QVFileLoader* loader = new (std::nothrow) QVFileLoader(hooks);
    if (loader == nullptr) {
        Logger::GetLogger().FormatLog(RTLOG_FAIL, true, "Check failed: %s", "loader != nullptr");
        Logger::GetLogger().FormatLog(RTLOG_FATAL, true, "new loader fail");
        return nullptr;
    }
    return loader;
}

} // namespace VorneRuntime
