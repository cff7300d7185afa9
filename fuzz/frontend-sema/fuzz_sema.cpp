// Fuzzes loading and analysis: every input is loaded or refused with a diagnostic; a loaded
// package is dumped, and every declaration is mangled, hashed and copied as the checker does.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "quorvel/hash/ast_cloner.h"
#include "quorvel/hash/ast_hasher.h"
#include "quorvel/load/compiler_instance.h"
#include "quorvel/mangle/base_mangler.h"
#include "quorvel/sema/sema_dump.h"
#include "quorvel/sema/walker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/qv-fuzz-sema-" + std::to_string(::getpid()) + ".qvo";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Quorvel::DiagnosticEngine diag;
    diag.SetEcho(false);
    Quorvel::CompilerInvocation invocation;
    Quorvel::CompilerInstance instance(invocation, diag);
    diag.SetSourceManager(&instance.GetSourceManager());
    auto& im = instance.GetImportManager();
    if (!im.BuildIndex("", invocation.globalOptions, {})) {
        std::abort();
    }
    auto pkg = im.LoadPackageFromQvo("PACKAGE", path);
    if (!pkg) {
        if (diag.GetErrorCount() == 0) {
            std::abort();
        }
        return 0;
    }
    std::ostringstream out;
    Quorvel::DumpSema(*pkg, *instance.GetTypeManager(), out);
    Quorvel::BaseMangler mangler("$");
    Quorvel::AST::Walker(Quorvel::Ptr<Quorvel::AST::Node>(pkg.get()), [&](Quorvel::Ptr<Quorvel::AST::Node> n) {
        if (auto* d = dynamic_cast<Quorvel::AST::Decl*>(n.get())) {
            (void)mangler.Mangle(*d);
            (void)Quorvel::AST::ASTHasher::BodyHash(Quorvel::Ptr<const Quorvel::AST::Node>(d));
            if (d->ty) {
                (void)instance.GetTypeManager()->GetAllSuperTys(*d->ty);
            }
        }
        if (auto* b = dynamic_cast<Quorvel::AST::Block*>(n.get())) {
            (void)Quorvel::AST::ASTCloner::Clone(Quorvel::Ptr<Quorvel::AST::Block>(b));
        }
        return Quorvel::AST::VisitAction::WALK_CHILDREN;
    }).Walk();
    return 0;
}
