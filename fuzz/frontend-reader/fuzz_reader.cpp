// Fuzzes the interface-file reader: every input is either read, or refused with exactly one
// diagnostic; a read package is dumped to exercise every node. Each input is read twice, its file
// sections in turn and on several threads, and both reads must give the same dump, errors and
// registered files; lexed both ways, it must give the same token list or first error.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/ast/dump.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/lexer.h"
#include "quorvel/parse/parser.h"

namespace {

struct Outcome {
    std::string dump;
    std::vector<std::string> errors;
    std::vector<std::string> files;
};

std::vector<std::string> Files(const Quorvel::SourceManager& sm)
{
    std::vector<std::string> paths;
    for (unsigned int id = 0; id < sm.GetNumberOfFiles(); ++id) {
        paths.push_back(sm.GetSource(id).path);
    }
    return paths;
}

struct Lexed {
    bool ok = false;
    Quorvel::TokenList list;
    Quorvel::LexError error;
    std::vector<std::string> files;
};

Lexed Lex(std::string_view text, std::size_t threads)
{
    Quorvel::SourceManager sm;
    const unsigned int id = sm.AddSource("fuzz.qvo");
    Lexed lexed;
    lexed.ok = Quorvel::TokenizeText(text, sm, id, threads, lexed.list, lexed.error);
    lexed.files = Files(sm);
    return lexed;
}

bool SameTokens(const Quorvel::TokenList& a, const Quorvel::TokenList& b)
{
    if (a.tokens.size() != b.tokens.size() || a.extras.size() != b.extras.size() || a.sections != b.sections) {
        return false;
    }
    for (std::size_t i = 0; i < a.extras.size(); ++i) {
        if (a.extras[i].value != b.extras[i].value || a.extras[i].physColumn != b.extras[i].physColumn) {
            return false;
        }
    }
    // Tokens have no padding.
    return a.tokens.empty() ||
        std::memcmp(a.tokens.data(), b.tokens.data(), a.tokens.size() * sizeof(Quorvel::Token)) == 0;
}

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
    outcome.files = Files(sm);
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
    if (a.dump != b.dump || a.errors != b.errors || a.files != b.files) {
        std::abort();
    }
    const Lexed inTurnList = Lex(text, 1);
    const Lexed apartList = Lex(text, 3);
    if (inTurnList.ok != apartList.ok || inTurnList.files != apartList.files) {
        std::abort();
    }
    if (inTurnList.ok
            ? !SameTokens(inTurnList.list, apartList.list)
            : inTurnList.error.message != apartList.error.message || !(inTurnList.error.phys == apartList.error.phys)) {
        std::abort();
    }
    return 0;
}
