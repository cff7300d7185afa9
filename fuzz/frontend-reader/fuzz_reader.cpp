// Fuzzes the interface-file reader: every input is either read, or refused with exactly one
// diagnostic; a read package is dumped to exercise every node. Each input is read twice, its file
// sections in turn and on several threads, and both reads must give the same dump and errors.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/ast/dump.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/parser.h"

namespace {

struct Outcome {
    std::string dump;
    std::vector<std::string> errors;
};

Outcome Read(std::string_view text, const Quorvel::ParseOptions& options)
{
    Quorvel::NodeArena arena(std::size_t{256} << 20);
    Quorvel::SourceManager sm;
    Quorvel::DiagnosticEngine diag;
    diag.SetSourceManager(&sm);
    diag.SetEcho(false);
    auto pkg = Quorvel::ParseInterfaceText(text, "fuzz.qvo", sm, diag, arena, options);
    if (pkg ? diag.GetErrorCount() != 0 : diag.GetErrorCount() != 1) {
        std::abort();
    }
    Outcome outcome;
    if (pkg) {
        std::ostringstream out;
        Quorvel::AST::DumpTree(*pkg, sm, out);
        outcome.dump = out.str();
    }
    outcome.errors = diag.GetErrors();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Quorvel::ParseOptions inTurn;
    inTurn.sectionThreads = 1;
    Quorvel::ParseOptions apart;
    apart.sectionsApartFrom = 0;
    apart.sectionThreads = 3;
    // Small parts now and then, so that sections outgrow them.
    apart.sectionBytesPerToken = size % 2 == 0 ? 512 : 16;
    const Outcome a = Read(text, inTurn);
    const Outcome b = Read(text, apart);
    if (a.dump != b.dump || a.errors != b.errors) {
        std::abort();
    }
    return 0;
}
