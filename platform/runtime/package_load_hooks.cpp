// The package-load entry points: a package library's load hook hands its image header to
// VRT_LibraryOnLoad, which checks it, records the image and runs the package initialiser once;
// the unload hook forgets it again.
#include "platform/runtime/cstring.h"
#include "platform/runtime/logger.h"
#include "platform/runtime/os_loader.h"
#include "platform/runtime/package_registry.h"
#include "runtime/src/entry_points.h"
#include "runtime/src/runtime_stubs.h"
#include "runtime/src/semantic_version.h"

using namespace VorneRuntime;

namespace {

// The switch has no default label, so a compiler can warn when an enumerator is added without a
// text; a value outside the enum falls through to "unknown".
const char* Describe(PackageImageError e)
{
    switch (e) {
        case PackageImageError::None: return "no error";
        case PackageImageError::NullHeader: return "no header";
        case PackageImageError::BadMagic: return "bad magic";
        case PackageImageError::BadSpan: return "metadata span smaller than the header";
        case PackageImageError::BadSection: return "section start and size disagree";
    }
    return "unknown";
}

const QvSemanticVersion& RuntimeVersionCheck()
{
    static const QvSemanticVersion* check = new QvSemanticVersion(); // used by unload hooks at exit
    return *check;
}

// A package without an initialiser is marked Initialized as well. The state changes only after
// init returns, so the record still says Loaded while the initialiser runs. No registry lock is
// held during init, because the initialiser calls back into QV_VRT_PreInitializePackage, which
// takes it.
void RunInitializer(const void* header, PackageImage::Initializer init)
{
    if (init != nullptr) {
#if defined(__x86_64__)
        InitQVLibraryStub(init); // managed code: entered through the N2C stub
#else
        init();
#endif
    }
    // The registry holds its own copy of the package, so the state must be changed there through
    // the header; the caller's local LoadedPackage would not carry it.
    PackageRegistry::Instance().Update(header, [](LoadedPackage& p) { p.state = PackageState::Initialized; });
}

} // namespace

bool VRT_LibraryOnLoad(void* header, int32_t runInitializer)
{
    PackageRegistry& registry = PackageRegistry::Instance();
    // Noted ahead of the checks, so a rejected header shows up among the hook calls too.
    registry.NoteHookCall({PackageHook::OnLoad, header, runInitializer});
    Logger& log = Logger::GetLogger();
    if (!HasPackageHeaderMagic(header)) {
        log.FormatLog(RTLOG_ERROR, true, "VRT_LibraryOnLoad: %p is not a package image header", header);
        return false;
    }
    // The module lookup supplies the load bias that ReadElf needs, and the path that the later
    // messages name.
    Os::BinaryInfo module;
    if (!Os::Loader::GetBinaryInfoFromAddress(header, module)) {
        log.FormatLog(RTLOG_ERROR, true, "VRT_LibraryOnLoad: the header %p lies in no loaded module", header);
        return false;
    }
    LoadedPackage package;
    package.loadBias = module.loadBias;
    const PackageImageError error = PackageImage::ReadElf(header, module.loadBias, package.image);
    if (error != PackageImageError::None) {
        log.FormatLog(RTLOG_ERROR, true, "VRT_LibraryOnLoad: malformed package image header in %s: %s",
                      module.path.Str(), Describe(error));
        return false;
    }
    // An image that gives no SDK version skips the compatibility check and is accepted.
    const char* sdkVersion = package.image.SdkVersion();
    if (sdkVersion != nullptr && !RuntimeVersionCheck().IsCompatible(CString(sdkVersion))) {
        log.FormatLog(RTLOG_ERROR, true, "The package %s was built with SDK %s, which runtime %s cannot load.",
                      module.path.Str(), sdkVersion, QvSemanticVersion::GetRuntimeSDKVersion());
        return false;
    }
    // Add tests and inserts under one lock, so when two threads load the same header only one gets
    // true and goes on to the initialiser. The record must exist before that step, or the
    // pre-initialise hook would not find the package.
    if (!registry.Add(package)) {
        return true; // already recorded: its initialiser has run or is running
    }
    if (runInitializer != 0) {
        RunInitializer(header, package.image.GlobalInitializer());
    }
    return true;
}

// Only the record and its place in the PackageInfo chain go; no package code runs here. A second
// unload of the same header finds nothing and is just logged.
void VRT_LibraryUnLoad(void* header)
{
    PackageRegistry& registry = PackageRegistry::Instance();
    registry.NoteHookCall({PackageHook::UnLoad, header, 0});
    if (!registry.Remove(header)) {
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "VRT_LibraryUnLoad: %p is not a loaded package image", header);
    }
}

void QV_VRT_PreInitializePackage(void* header)
{
    PackageRegistry& registry = PackageRegistry::Instance();
    registry.NoteHookCall({PackageHook::PreInitialize, header, 0});
    if (header == nullptr) {
        return; // 32-bit ARM package code passes no header
    }
    // The lambda runs under the registry mutex, so concurrent calls lose no count. It must not
    // call the registry itself, since that mutex is not recursive.
    if (!registry.Update(header, [](LoadedPackage& p) { ++p.preInitializeCalls; })) {
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true,
                                      "QV_VRT_PreInitializePackage: %p is not a loaded package image", header);
    }
}
