// Semantic analysis of a loaded package: desugaring, implicit attributes, name resolution,
// semantic types, identification texts and the checks that reject malformed packages.
#pragma once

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
};

// Runs every step on `pkg`, whose imported packages are already analysed. False after one or
// more diagnostics; the package must then not be used.
bool AnalysePackage(AST::Package& pkg, SemaContext& ctx);

} // namespace Quorvel
