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
    // A text of at least this many tokens (lexing: four bytes a token) has its `#file` sections
    // lexed and read on several threads (the package read is the same as when they are read in
    // turn); 0: every text of two sections or more.
    std::size_t sectionsApartFrom = std::size_t{1} << 16;
    // Threads lexing and reading sections: 0 takes half the cores the process may run on, 1
    // lexes and reads them in turn.
    std::size_t sectionThreads = 0;
    // Arena bytes set aside per token of a section read on its own thread; a section that needs
    // more makes the reader read all sections again in turn.
    std::size_t sectionBytesPerToken = 512;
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
