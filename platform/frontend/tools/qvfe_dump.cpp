// qvfe-dump FILE.qvo: prints the canonical tree of an interface file; exit status 1 after the
// diagnostic of a file that cannot be read.
// qvfe-dump --sema [--import-path DIR]... FILE.qvo: loads the file with what it imports as the
// checker does and prints the analysed form (types, targets, mangled names, identification texts,
// super types); exit status 1 after the diagnostics of a failed load.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "quorvel/ast/dump.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/load/compiler_instance.h"
#include "quorvel/parse/parser.h"
#include "quorvel/sema/sema_dump.h"

namespace {

int DumpTree(const char* path)
{
    Quorvel::SourceManager sm;
    Quorvel::DiagnosticEngine diag;
    diag.SetSourceManager(&sm);
    Quorvel::NodeArena arena;
    auto pkg = Quorvel::ParseInterfaceFile(path, sm, diag, arena);
    if (!pkg) {
        return 1;
    }
    Quorvel::AST::DumpTree(*pkg, sm, std::cout);
    std::cout.flush();
    return 0;
}

int DumpSema(const std::string& path, const std::vector<std::string>& importPaths)
{
    Quorvel::DiagnosticEngine diag;
    Quorvel::CompilerInvocation invocation;
    Quorvel::CompilerInstance instance(invocation, diag);
    invocation.globalOptions.importPaths = importPaths;
    diag.SetSourceManager(&instance.GetSourceManager());
    auto& imports = instance.GetImportManager();
    if (!imports.BuildIndex("", invocation.globalOptions, {})) {
        return 1;
    }
    auto pkg = imports.LoadPackageFromQvo(Quorvel::ANY_PACKAGE_NAME, path);
    if (!pkg) {
        return 1;
    }
    Quorvel::DumpSema(*pkg, *instance.GetTypeManager(), std::cout);
    std::cout.flush();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: qvfe-dump FILE.qvo | qvfe-dump --sema [--import-path DIR]... FILE.qvo";
    if (argc == 2 && std::strcmp(argv[1], "--sema") != 0) {
        return DumpTree(argv[1]);
    }
    if (argc < 3 || std::strcmp(argv[1], "--sema") != 0) {
        std::cerr << usage << std::endl;
        return 2;
    }
    std::vector<std::string> importPaths;
    int i = 2;
    for (; i + 1 < argc && std::strcmp(argv[i], "--import-path") == 0; i += 2) {
        importPaths.push_back(argv[i + 1]);
    }
    if (i != argc - 1) {
        std::cerr << usage << std::endl;
        return 2;
    }
    return DumpSema(argv[i], importPaths);
}
