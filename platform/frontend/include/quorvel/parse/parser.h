// The interface-file reader: text in the declaration syntax of docs/frontend-standin.md to an AST
// package. Malformed input gets one diagnostic and a null result.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "quorvel/ast/package.h"

namespace Quorvel {

class DiagnosticEngine;
class NodeArena;
class SourceManager;

struct ParseOptions {
    // Stamped on every node made.
    int tag = 0;
    // Deepest nesting of types, expressions, blocks and declarations accepted.
    std::size_t maxDepth = 200;
};

// Largest interface file read.
constexpr std::size_t MAX_INTERFACE_FILE_SIZE = std::size_t{64} << 20;

// Registers `path` (with the text) in the source manager, then parses the text; the nodes come
// from `arena`. Null after one diagnostic when the text is malformed.
OwnedPtr<AST::Package> ParseInterfaceText(std::string_view text, const std::string& path, SourceManager& sm,
                                          DiagnosticEngine& diag, NodeArena& arena, const ParseOptions& options = {});

// Reads the file and parses it as ParseInterfaceText does; null after one diagnostic when the file
// cannot be read, is too large or is malformed.
OwnedPtr<AST::Package> ParseInterfaceFile(const std::string& path, SourceManager& sm, DiagnosticEngine& diag,
                                          NodeArena& arena, const ParseOptions& options = {});

} // namespace Quorvel
