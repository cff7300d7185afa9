// The comparison driver: load both interface files, diff them, run the rules, print the report.
#include "tools/qvcompat/qv_complience_checker.h"

#include <memory>

#include "tools/qvcompat/console.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/exit_retention.h"
#include "tools/qvcompat/load/package_loader.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"

namespace {

constexpr const char* LOAD_HINT = "Check if the .qvo file of the package and all packages it depends on exists in "
                                  "QUORVEL_PATH or QUORVEL_HOME, or use '--import-path' to specify the .qvo file path.";

void PrintLoadFailure(const std::string& path)
{
    PrintError("Cannot load file ", path);
    PrintInfo(LOAD_HINT);
}

} // namespace

int QvComplienceChecker::Run()
{
    bool runAbi = abi;
    bool runApi = api;
    PackageLoader oldLoader;
    oldLoader.Init(oldPath, modulesDir, searchPaths, importPaths);
    if (!oldLoader.Load()) {
        PrintLoadFailure(oldPath);
        oldLoader.Release();
        return 1;
    }
    PackageLoader newLoader;
    newLoader.Init(newPath, modulesDir, searchPaths, importPaths);
    if (!newLoader.Load()) {
        PrintLoadFailure(newPath);
        newLoader.Release();
        oldLoader.Release();
        return 1;
    }
    auto oldPackage = oldLoader.GetPackage();
    auto newPackage = newLoader.GetPackage();
    if (!oldPackage || !newPackage) {
        PrintError("illegal package");
        newLoader.Release();
        oldLoader.Release();
        return 1;
    }
    {
        auto diff = std::make_unique<Diff>(oldPackage, newPackage, oldLoader.GetTypeManager(),
                                           newLoader.GetTypeManager(), oldPackage->tag);
        diff->Build();
        Dsl dsl(oldLoader.GetTypeManager(), newLoader.GetTypeManager(), runApi, runAbi);
        std::vector<Checker> registry = CreateCheckers();
        {
            Logger logger(runApi, runAbi);
            RunCheckers(registry, dsl, *diff, logger);
            logger.Print(oldLoader, newLoader);
        }
        ReleaseOrRetain(std::move(diff));
    }
    newLoader.Release();
    oldLoader.Release();
    return 0;
}
