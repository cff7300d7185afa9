// The comparison driver: load both interface files, diff them, run the rules, print the report.
#include "tools/qvcompat/qv_complience_checker.h"

#include <iostream>

#include "tools/qvcompat/compare_loaded.h"
#include "tools/qvcompat/console.h"
#include "tools/qvcompat/load/package_loader.h"
#include "tools/qvcompat/load/pair_load.h"

namespace {

// Loads both packages, passes them to the comparison with standard output as its stream, and gives
// the exit status. The loaders are initialised first, the callbacks then fill `prepared` during
// the load, and CompareLoaded reads it afterwards. Status 1 stands for a package that could not be
// loaded or used; 0 says only that the comparison ran, whatever it found.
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
    PackageLoader newLoader;
    oldLoader.Init(oldPath, modulesDir, searchPaths, importPaths);
    newLoader.Init(newPath, modulesDir, searchPaths, importPaths);
    // Each side's part of the diff is prepared on the thread that loaded it.
    PreparedSides prepared;
    const PairLoadResult loaded = LoadPair(oldLoader, newLoader, true,
                                           PrepareAfterLoad(oldLoader, newLoader, prepared));
    if (loaded != PairLoadResult::LOADED) {
        PrintLoadFailure(loaded == PairLoadResult::OLD_FAILED ? oldPath : newPath);
        newLoader.Release();
        oldLoader.Release();
        return 1;
    }
    auto oldPackage = oldLoader.GetPackage();
    auto newPackage = newLoader.GetPackage();
    // Load does not test the package of its second call, the one by full name, so a null one would
    // get here despite LOADED.
    if (!oldPackage || !newPackage) {
        PrintError("illegal package");
        newLoader.Release();
        oldLoader.Release();
        return 1;
    }
    CompareLoaded(oldLoader, newLoader, runApi, runAbi, std::cout, &prepared);
    // The comparison uses nodes and source tables that live until Release, so both sides stay
    // loaded until it has returned.
    newLoader.Release();
    oldLoader.Release();
    return 0;
}
