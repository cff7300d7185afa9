// Semantic analysis of a loaded package: desugaring, implicit attributes, name resolution,
// semantic types, identification texts and the checks that reject malformed packages.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "quorvel/ast/package.h"

namespace Quorvel {

class DiagnosticEngine;
class TypeManager;

struct SemaContext {
    DiagnosticEngine& diag;
    TypeManager& types;
    // The analysed package of a full name that this instance has loaded; null when none.
    std::function<AST::Package*(const std::string&)> findPackage;
    // The built-in package std.core; its names are visible in every file.
    AST::Package* prelude = nullptr;
    // Threads of the steps that go over the top-level declarations (1: all on the calling
    // thread), used for a package of at least `threadsFrom` top-level declarations. The result is
    // the same either way.
    std::size_t threads = 1;
    std::size_t threadsFrom = 0;
};

// The threads one package's analysis uses for a setting (0: by the machine, leaving room for a
// second package analysed at the same time; at least one).
std::size_t AnalysisThreads(std::size_t setting);

// Runs every step on `pkg`, whose imported packages are already analysed. False after one or
// more diagnostics; the package must then not be used.
bool AnalysePackage(AST::Package& pkg, SemaContext& ctx);

} // namespace Quorvel
