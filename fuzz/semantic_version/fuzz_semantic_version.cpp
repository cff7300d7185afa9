// Fuzz target: a package's SDK version text through SemanticVersionInfo and IsCompatible.
#include <cstddef>
#include <cstdint>

#include "platform/runtime/cstring.h"
#include "platform/runtime/logger.h"
#include "runtime/src/semantic_version.h"

using namespace VorneRuntime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QvSemanticVersion* check = [] {
        Logger::GetLogger().SetLevel(RTLOG_FATAL); // the "incorrect" lines would flood the output
        return new QvSemanticVersion();
    }();
    const CString text(reinterpret_cast<const char*>(data), size);
    const SemanticVersionInfo v(text);
    const bool compatible = check->IsCompatible(text);
    const bool unstable = check->IsUnstableVersion(v);
    // A compatible version is never one whose parse failed (0.0.0 is below the stable version).
    if (compatible && unstable && !SemanticVersionInfo::SameRelease(v, check->RuntimeVersion())) {
        __builtin_trap();
    }
    return 0;
}
