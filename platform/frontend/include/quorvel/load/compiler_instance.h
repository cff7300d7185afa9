// One front-end instance: the node arena, the source table, the type manager and the import
// manager of everything one load reads. Two instances share nothing.
#pragma once

#include <memory>

#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/load/compiler_invocation.h"
#include "quorvel/load/import_manager.h"
#include "quorvel/sema/type_manager.h"

namespace Quorvel {

class CompilerInstance {
public:
    // Keeps both by reference: the options are read when the index is built, not now.
    CompilerInstance(CompilerInvocation& invocation, DiagnosticEngine& diag);
    ~CompilerInstance();
    CompilerInstance(const CompilerInstance&) = delete;
    CompilerInstance& operator=(const CompilerInstance&) = delete;

    SourceManager& GetSourceManager() { return sourceManager; }
    ImportManager& GetImportManager() { return importManager; }
    TypeManager* GetTypeManager() { return typeManager; }

    // The analysis runs while packages load; true when every package loaded so far was
    // analysed without error.
    bool PerformSema();

    CompilerInvocation& invocation;
    DiagnosticEngine& diag;
    NodeArena arena;
    SourceManager sourceManager;

private:
    std::unique_ptr<TypeManager> ownedTypeManager;

public:
    TypeManager* typeManager;
    ImportManager importManager;
};

} // namespace Quorvel
