// Loading one interface file through its own compiler instance.
#include "tools/qvcompat/load/package_loader.h"

#include <iostream>

#include "tools/qvcompat/exit_retention.h"
#include "tools/qvcompat/report/logger.h"

namespace {

// The package name of the first load: accepts whatever package the file holds.
const std::string LOAD_PACKAGE_NAME = "PACKAGE";
// The full name of the placeholder package and of a package without header.
const std::string DEFAULT_PACKAGE_NAME = "default";

} // namespace

PackageLoader::Parts::Parts(std::string qvoPath, std::string modulesDir)
    : qvoPath(std::move(qvoPath)), modulesDir(std::move(modulesDir)), instance(invocation, diagnostics)
{
}

void PackageLoader::Init(std::string qvoPath, std::string modulesDir, std::vector<std::string> searchPaths,
                         std::vector<std::string> importPaths)
{
    parts = std::make_unique<Parts>(std::move(qvoPath), std::move(modulesDir));
    package = nullptr;
    parts->invocation.globalOptions.searchPaths = std::move(searchPaths);
    parts->invocation.globalOptions.importPaths = std::move(importPaths);
    parts->diagnostics.SetSourceManager(&parts->instance.GetSourceManager());
}

bool PackageLoader::Load()
{
    Quorvel::AST::Package placeholder;
    placeholder.fullPackageName = DEFAULT_PACKAGE_NAME;
    std::vector<Quorvel::Ptr<Quorvel::AST::Package>> packages = {&placeholder};
    Quorvel::ImportManager& imports = parts->instance.GetImportManager();
    if (!imports.BuildIndex(parts->modulesDir, parts->invocation.globalOptions, packages)) {
        return false;
    }
    package = imports.LoadPackageFromQvo(LOAD_PACKAGE_NAME, parts->qvoPath);
    if (!package) {
        return false;
    }
    if (package->fullPackageName != DEFAULT_PACKAGE_NAME) {
        package = imports.LoadPackageFromQvo(package->fullPackageName, parts->qvoPath);
    }
    parts->instance.PerformSema();
    return true;
}

void PackageLoader::Release()
{
    package = nullptr;
    if (parts && RetainsReleasedObjectsUntilExit()) {
        // The nodes own heap blocks but live in the arena's mapping, which a leak checker does
        // not scan by itself.
        const Quorvel::NodeArena& arena = parts->instance.arena;
        RetainMappedRange(arena.GetBase(), arena.GetUsed());
    }
    ReleaseOrRetain(std::move(parts));
}

void Logger::Print(PackageLoader& oldLoader, PackageLoader& newLoader) const
{
    Write(std::cout,
          ReportSides{oldLoader.GetPackage()->tag, oldLoader.GetSourceManager(), newLoader.GetSourceManager()});
}
