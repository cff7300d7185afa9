// The front-end objects that turn one interface file into an analysed AST package. The package,
// its nodes, types and source table live until Release.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quorvel/ast/package.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/load/compiler_instance.h"
#include "quorvel/load/compiler_invocation.h"

class PackageLoader {
public:
    PackageLoader() = default;
    PackageLoader(const PackageLoader&) = delete;
    PackageLoader& operator=(const PackageLoader&) = delete;

    void Init(std::string qvoPath, std::string modulesDir, std::vector<std::string> searchPaths,
              std::vector<std::string> importPaths);
    // True when the package was loaded and analysed.
    bool Load();
    void Release();
    // After Init: with `hold`, errors of the load are kept, not written, until EchoHeldErrors
    // writes them; without, they are written as they come (the default).
    void HoldErrors(bool hold) { parts->diagnostics.SetEcho(!hold); }
    void EchoHeldErrors() const { parts->diagnostics.EchoKept(); }

    Quorvel::Ptr<Quorvel::AST::Package> GetPackage() const { return package; }
    Quorvel::SourceManager& GetSourceManager() { return parts->instance.GetSourceManager(); }
    Quorvel::TypeManager* GetTypeManager() { return parts->instance.GetTypeManager(); }

private:
    // Built in this order and destroyed in the reverse one; the instance keeps the invocation
    // and the diagnostics by reference.
    struct Parts {
        Parts(std::string qvoPath, std::string modulesDir);
        Quorvel::DiagnosticEngine diagnostics;
        Quorvel::CompilerInvocation invocation;
        std::string qvoPath;
        std::string modulesDir;
        Quorvel::CompilerInstance instance;
    };
    std::unique_ptr<Parts> parts;
    Quorvel::Ptr<Quorvel::AST::Package> package;
};
