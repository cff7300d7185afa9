// qvfe-dump FILE.qvo: prints the canonical tree of an interface file; exit status 1 after the
// diagnostic of a file that cannot be read.
#include <iostream>

#include "quorvel/ast/dump.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/parser.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: qvfe-dump FILE.qvo" << std::endl;
        return 2;
    }
    Quorvel::SourceManager sm;
    Quorvel::DiagnosticEngine diag;
    diag.SetSourceManager(&sm);
    Quorvel::NodeArena arena;
    auto pkg = Quorvel::ParseInterfaceFile(argv[1], sm, diag, arena);
    if (!pkg) {
        return 1;
    }
    Quorvel::AST::DumpTree(*pkg, sm, std::cout);
    std::cout.flush();
    return 0;
}
