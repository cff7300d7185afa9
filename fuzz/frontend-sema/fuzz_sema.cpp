// Fuzzes loading and analysis: every input is loaded or refused with a diagnostic; a loaded
// package is dumped, and every declaration is mangled, hashed and copied as the checker does.
// The input is analysed again on threads, which must give the same diagnostics and dump.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "quorvel/hash/ast_cloner.h"
#include "quorvel/hash/ast_hasher.h"
#include "quorvel/load/compiler_instance.h"
#include "quorvel/mangle/base_mangler.h"
#include "quorvel/sema/sema_dump.h"
#include "quorvel/sema/walker.h"

namespace {

// The input loaded with `threads` analysis threads, every package on them whatever its size.
struct Load {
    Load(const std::string& path, std::size_t threads)
    {
        diag.SetEcho(false);
        invocation.frontendOptions.analysisThreads = threads;
        invocation.frontendOptions.analysisThreadsFrom = 0;
        instance = std::make_unique<Quorvel::CompilerInstance>(invocation, diag);
        diag.SetSourceManager(&instance->GetSourceManager());
        auto& im = instance->GetImportManager();
        if (!im.BuildIndex("", invocation.globalOptions, {})) {
            std::abort();
        }
        pkg = im.LoadPackageFromQvo("PACKAGE", path);
        if (!pkg && diag.GetErrorCount() == 0) {
            std::abort();
        }
    }

    // The diagnostics, then the analysed dump of a loaded package.
    std::string Text() const
    {
        std::ostringstream out;
        for (const auto& e : diag.GetErrors()) {
            out << e << "\n";
        }
        if (pkg) {
            Quorvel::DumpSema(*pkg, *instance->GetTypeManager(), out);
        }
        return out.str();
    }

    Quorvel::DiagnosticEngine diag;
    Quorvel::CompilerInvocation invocation;
    std::unique_ptr<Quorvel::CompilerInstance> instance;
    Quorvel::Ptr<Quorvel::AST::Package> pkg;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/qv-fuzz-sema-" + std::to_string(::getpid()) + ".qvo";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const Load inTurn(path, 1);
    if (inTurn.Text() != Load(path, 3).Text()) {
        std::abort();
    }
    Quorvel::Ptr<Quorvel::AST::Package> pkg = inTurn.pkg;
    if (!pkg) {
        return 0;
    }
    Quorvel::TypeManager* types = inTurn.instance->GetTypeManager();
    Quorvel::BaseMangler mangler("$");
    Quorvel::AST::Walker(Quorvel::Ptr<Quorvel::AST::Node>(pkg.get()), [&](Quorvel::Ptr<Quorvel::AST::Node> n) {
        if (auto* d = dynamic_cast<Quorvel::AST::Decl*>(n.get())) {
            (void)mangler.Mangle(*d);
            (void)Quorvel::AST::ASTHasher::BodyHash(Quorvel::Ptr<const Quorvel::AST::Node>(d));
            if (d->ty) {
                (void)types->GetAllSuperTys(*d->ty);
            }
        }
        if (auto* b = dynamic_cast<Quorvel::AST::Block*>(n.get())) {
            (void)Quorvel::AST::ASTCloner::Clone(Quorvel::Ptr<Quorvel::AST::Block>(b));
        }
        return Quorvel::AST::VisitAction::WALK_CHILDREN;
    }).Walk();
    return 0;
}
