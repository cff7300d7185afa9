// Fuzzes the interface-file reader: every input is either read, or refused with exactly one
// diagnostic; a read package is dumped to exercise every node.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "quorvel/ast/dump.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Quorvel::NodeArena arena(std::size_t{256} << 20);
    Quorvel::SourceManager sm;
    Quorvel::DiagnosticEngine diag;
    diag.SetSourceManager(&sm);
    diag.SetEcho(false);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto pkg = Quorvel::ParseInterfaceText(text, "fuzz.qvo", sm, diag, arena);
    if (pkg ? diag.GetErrorCount() != 0 : diag.GetErrorCount() != 1) {
        std::abort();
    }
    if (pkg) {
        std::ostringstream out;
        Quorvel::AST::DumpTree(*pkg, sm, out);
    }
    return 0;
}
