// Loading of packages: the interface file asked for, the packages it imports (found through the
// lookup directories) and the built-in package std.core, each analysed before it is handed out.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quorvel/ast/package.h"
#include "quorvel/load/compiler_invocation.h"

namespace Quorvel {

class DiagnosticEngine;
class NodeArena;
class SourceManager;
class TypeManager;

// The package name that accepts whatever package the interface file holds.
inline constexpr const char* ANY_PACKAGE_NAME = "PACKAGE";

// A new package tag, unique in the process (the first is 1).
int NextPackageTag();

class ImportManager {
public:
    ImportManager(NodeArena& arena, SourceManager& sources, DiagnosticEngine& diag, TypeManager& types,
                  const FrontendOptions& options);
    ~ImportManager();
    ImportManager(const ImportManager&) = delete;
    ImportManager& operator=(const ImportManager&) = delete;

    // Takes the lookup directories from the options as they are now (import paths, search
    // paths, then the modules directory). The package list names the packages being built; its
    // entries are only checked, never kept. False for a null entry.
    bool BuildIndex(const std::string& modulesDir, const GlobalOptions& options,
                    const std::vector<Ptr<AST::Package>>& packages);

    // Loads and analyses the interface file at `qvoPath` with everything it imports. The file's
    // package must be `fullPackageName` unless that is ANY_PACKAGE_NAME. A file loaded before is
    // not read again: the same package is returned. Null after a diagnostic when the file is
    // missing or unreadable, malformed, of another package, when an imported package cannot be
    // found or loaded, or when the analysis rejects it.
    Ptr<AST::Package> LoadPackageFromQvo(const std::string& fullPackageName, const std::string& qvoPath);

    // A loaded and analysed package by full name; null when there is none.
    Ptr<AST::Package> FindPackage(const std::string& fullName) const;
    // Every analysed package in the order its analysis finished (imported ones first).
    const std::vector<Ptr<AST::Package>>& GetLoadedPackages() const { return analysed; }
    const std::vector<std::string>& GetLookupDirectories() const { return directories; }

private:
    AST::Package* Load(const std::string& expectedName, const std::string& path, const std::string& absPath,
                       const Position& requestedAt);
    AST::Package* LoadImported(const std::string& name, const Position& at);
    bool LoadDependencies(AST::Package& pkg);
    bool EnsurePrelude();

    NodeArena& arena;
    SourceManager& sources;
    DiagnosticEngine& diag;
    TypeManager& types;
    const FrontendOptions& options;

    std::vector<std::string> directories;
    std::vector<OwnedPtr<AST::Package>> owned;
    std::unordered_map<std::string, AST::Package*> byName;
    std::unordered_map<std::string, AST::Package*> byPath;
    std::unordered_set<std::string> failedPaths;
    std::unordered_set<const AST::Package*> inProgress;
    std::vector<Ptr<AST::Package>> analysed;
    AST::Package* prelude = nullptr;
};

} // namespace Quorvel
