// Loading of interface files and of the packages they import.
#include "quorvel/load/import_manager.h"

#include <atomic>

#include "prelude.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/file_util.h"
#include "quorvel/load/package_lookup.h"
#include "quorvel/parse/parser.h"
#include "quorvel/sema/sema.h"

namespace Quorvel {

using namespace AST;

// Loads packages from interface files, together with the packages they import, and analyses a
// package after its imports. LoadPackageFromQvo and LoadImported both end in Load, which parses
// the file, registers the package by path and name, calls LoadDependencies (which goes through
// LoadImported again) and then runs the analysis. BuildIndex has to come first, because it fills
// the directories that imports are searched in. The maps point to packages kept in `owned`, and
// `inProgress` marks those whose loading has not finished, which is how import cycles are found.
int NextPackageTag()
{
    // fetch_add returns the old value, so tags run 1, 2, 3 and so on for the whole process; being
    // atomic, it does not hand two threads the same one.
    static std::atomic<int> next{1};
    return next.fetch_add(1);
}

ImportManager::ImportManager(NodeArena& arena, SourceManager& sources, DiagnosticEngine& diag, TypeManager& types,
                             const FrontendOptions& options)
    : arena(arena), sources(sources), diag(diag), types(types), options(options)
{
}

ImportManager::~ImportManager() = default;

bool ImportManager::BuildIndex(const std::string& modulesDir, const GlobalOptions& globalOptions,
                               const std::vector<Ptr<Package>>& packages)
{
    for (const auto& p : packages) {
        if (!p) {
            diag.Error("a package to build is missing");
            return false;
        }
    }
    directories = LookupDirectories(globalOptions.importPaths, globalOptions.searchPaths, modulesDir);
    return true;
}

// A package still being loaded counts as not found, so an analysis that looks up names through
// here sees only finished packages.
Ptr<Package> ImportManager::FindPackage(const std::string& fullName) const
{
    auto it = byName.find(fullName);
    if (it == byName.end() || inProgress.count(it->second) != 0) {
        return nullptr;
    }
    return it->second;
}

Ptr<Package> ImportManager::LoadPackageFromQvo(const std::string& fullPackageName, const std::string& qvoPath)
{
    std::string abs = FileUtil::GetAbsPath(qvoPath);
    if (abs.empty()) {
        diag.Error("cannot open interface file '" + qvoPath + "'");
        return nullptr;
    }
    return Load(fullPackageName, qvoPath, abs, INVALID_POSITION);
}

// The absolute path is the key, so two spellings that lead to the same one load the file once;
// `path` is for parsing and messages. Null means the package cannot be used, and a path that
// failed is remembered and not parsed again.
Package* ImportManager::Load(const std::string& expectedName, const std::string& path, const std::string& absPath,
                             const Position& requestedAt)
{
    auto wrongPackage = [&](const Package& pkg) {
        if (expectedName == ANY_PACKAGE_NAME || pkg.fullPackageName == expectedName) {
            return false;
        }
        diag.Error(requestedAt,
                   "interface file '" + path + "' holds package '" + pkg.fullPackageName + "', not '" + expectedName +
                       "'");
        return true;
    };
    if (failedPaths.count(absPath) != 0) {
        diag.Error(requestedAt, "interface file '" + path + "' failed to load before");
        return nullptr;
    }
    if (auto it = byPath.find(absPath); it != byPath.end()) {
        // The file is registered before its imports are loaded, so meeting it here unfinished
        // means that an import led back to it.
        if (inProgress.count(it->second) != 0) {
            diag.Error(requestedAt,
                       "package '" + it->second->fullPackageName + "' imports itself through '" + path + "'");
            return nullptr;
        }
        return wrongPackage(*it->second) ? nullptr : it->second;
    }
    ParseOptions parseOptions;
    parseOptions.tag = NextPackageTag();
    parseOptions.maxDepth = options.maxNestingDepth;
    OwnedPtr<Package> parsed = ParseInterfaceFile(path, sources, diag, arena, parseOptions);
    if (!parsed) {
        failedPaths.insert(absPath);
        return nullptr;
    }
    Package* pkg = parsed.get();
    // Ownership moves before the checks, and nothing here takes a package out of `owned` again, so
    // even a rejected one stays alive with the manager.
    owned.push_back(std::move(parsed));
    if (wrongPackage(*pkg)) {
        failedPaths.insert(absPath);
        return nullptr;
    }
    if (auto it = byName.find(pkg->fullPackageName); it != byName.end()) {
        diag.Error(requestedAt, "package '" + pkg->fullPackageName + "' is loaded from two files");
        failedPaths.insert(absPath);
        return nullptr;
    }
    // Both maps and `inProgress` must be filled before LoadDependencies, or a cycle such as a, b,
    // a would recurse instead of being reported.
    byPath.emplace(absPath, pkg);
    byName.emplace(pkg->fullPackageName, pkg);
    inProgress.insert(pkg);
    bool ok = LoadDependencies(*pkg);
    if (ok) {
        // Built after LoadDependencies, since for packages other than std.core that call is what
        // sets `prelude`.
        SemaContext ctx{diag, types, [this](const std::string& name) { return FindPackage(name).get(); }, prelude};
        ctx.threads = AnalysisThreads(options.analysisThreads);
        ctx.threadsFrom = options.analysisThreadsFrom;
        ok = AnalysePackage(*pkg, ctx);
    }
    inProgress.erase(pkg);
    if (!ok) {
        // Taking the name out lets another file supply the package; the path itself stays marked
        // as failed.
        byName.erase(pkg->fullPackageName);
        byPath.erase(absPath);
        failedPaths.insert(absPath);
        return nullptr;
    }
    // Appended only after its imports were loaded, so in `analysed` a package comes after those it
    // imports.
    analysed.emplace_back(pkg);
    return pkg;
}

bool ImportManager::EnsurePrelude()
{
    if (prelude != nullptr) {
        return true;
    }
    if (auto it = byName.find(PRELUDE_PACKAGE); it != byName.end()) {
        // A package that is itself std.core stands for the built-in one.
        prelude = it->second;
        return true;
    }
    ParseOptions parseOptions;
    parseOptions.tag = NextPackageTag();
    OwnedPtr<Package> parsed = ParseInterfaceText(PreludeText(), PRELUDE_PATH, sources, diag, arena, parseOptions);
    if (!parsed) {
        return false;
    }
    Package* pkg = parsed.get();
    owned.push_back(std::move(parsed));
    byName.emplace(pkg->fullPackageName, pkg);
    // The member `prelude` is still null here, so the package is passed as its own prelude.
    SemaContext ctx{diag, types, [this](const std::string& name) { return FindPackage(name).get(); }, pkg};
    if (!AnalysePackage(*pkg, ctx)) {
        return false;
    }
    prelude = pkg;
    analysed.emplace_back(pkg);
    return true;
}

AST::Package* ImportManager::LoadImported(const std::string& name, const Position& at)
{
    if (auto it = byName.find(name); it != byName.end()) {
        if (inProgress.count(it->second) != 0) {
            diag.Error(at, "cyclic import of package '" + name + "'");
            return nullptr;
        }
        return it->second;
    }
    std::string file = FindInterfaceFile(name, directories);
    if (file.empty()) {
        diag.Error(at, "cannot find package '" + name + "'");
        return nullptr;
    }
    std::string abs = FileUtil::GetAbsPath(file);
    if (abs.empty()) {
        diag.Error(at, "cannot open interface file '" + file + "'");
        return nullptr;
    }
    // Passing the name makes Load reject a file that holds some other package.
    return Load(name, file, abs, at);
}

bool ImportManager::LoadDependencies(Package& pkg)
{
    // std.core is left out because it would otherwise need itself first.
    if (pkg.fullPackageName != PRELUDE_PACKAGE && !EnsurePrelude()) {
        return false;
    }
    for (const auto& file : pkg.files) {
        if (!file) {
            continue;
        }
        for (const auto& spec : file->imports) {
            if (!spec) {
                continue;
            }
            std::string name;
            for (const auto& part : spec->content.prefixPaths) {
                name += (name.empty() ? "" : ".") + part;
            }
            if (name == pkg.fullPackageName) {
                continue;
            }
            // `import a.b` names package a.b when there is no package a.
            if (!spec->content.isWildcard && byName.count(name) == 0 && FindInterfaceFile(name, directories).empty()) {
                std::string whole = name + "." + spec->content.identifier.Val();
                if (byName.count(whole) != 0 || !FindInterfaceFile(whole, directories).empty()) {
                    name = whole;
                }
            }
            // Checked again because the name may just have grown: inside package a.b, `import a.b`
            // gives "a" at first and "a.b" only now.
            if (name == pkg.fullPackageName) {
                continue;
            }
            // The first import that fails ends the loop, and Load then marks the importing
            // package's path as failed too.
            if (LoadImported(name, spec->begin) == nullptr) {
                return false;
            }
        }
    }
    return true;
}

} // namespace Quorvel
