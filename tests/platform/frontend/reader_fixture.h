// Test helpers: parse a text or a fixture file into a package that the helper keeps alive.
#pragma once

#include <string>

#include "quorvel/ast/ast.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/parser.h"
#include "tests/support/file_text.h"

namespace QvTest {

inline std::string FixturePath(const std::string& name)
{
    return std::string(QV_FRONTEND_FIXTURES) + "/" + name;
}

// The arena is declared first so that it outlives the package.
struct Parsed {
    explicit Parsed(std::size_t arenaCapacity = Quorvel::NodeArena::DEFAULT_CAPACITY) : arena(arenaCapacity)
    {
        diag.SetSourceManager(&sm);
        diag.SetEcho(false);
    }
    Quorvel::NodeArena arena;
    Quorvel::SourceManager sm;
    Quorvel::DiagnosticEngine diag;
    Quorvel::OwnedPtr<Quorvel::AST::Package> pkg;
};

inline void ParseInto(Parsed& p, const std::string& text, const std::string& path = "test.qvo",
                      const Quorvel::ParseOptions& options = {})
{
    p.pkg = Quorvel::ParseInterfaceText(text, path, p.sm, p.diag, p.arena, options);
}

} // namespace QvTest
