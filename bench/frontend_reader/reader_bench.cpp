// The interface-file reader on one file: BM_Lex times the lexer alone, BM_Read the whole read
// (lexing, parsing and node making in a fresh arena).
// Usage: bench-frontend-reader FILE.qvo [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/lexer.h"
#include "quorvel/parse/parser.h"

namespace {

// The interface text is loaded once by main and then only read by the two benchmarks, so disk
// access stays out of both timings. Each iteration starts from a new source manager and fresh
// output objects, so nothing carries over from the last one. Both report throughput over the same
// byte count, which makes their rates comparable.
std::string text;

void BM_Lex(benchmark::State& state)
{
    std::size_t count = 0;
    for (auto _ : state) {
        Quorvel::SourceManager sm;
        unsigned int id = sm.AddSource("bench.qvo");
        Quorvel::TokenList tokens;
        Quorvel::LexError error;
        Quorvel::Lexer lexer(text, sm, id);
        if (!lexer.Tokenize(tokens, error)) {
            state.SkipWithError(error.message.c_str());
            break;
        }
        // Overwritten by each iteration: the counter shows the tokens of one pass, not a sum.
        count = tokens.tokens.size();
        benchmark::DoNotOptimize(tokens.tokens.data());
    }
    state.counters["tokens"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Read(benchmark::State& state)
{
    for (auto _ : state) {
        Quorvel::NodeArena arena;
        Quorvel::SourceManager sm;
        Quorvel::DiagnosticEngine diag;
        diag.SetSourceManager(&sm);
        auto pkg = Quorvel::ParseInterfaceText(text, "bench.qvo", sm, diag, arena);
        if (!pkg) {
            state.SkipWithError("the file does not read");
            break;
        }
        benchmark::DoNotOptimize(pkg.get());
        // Destroying the package is kept out of the timing. The arena, source manager and
        // diagnostics go at the end of the loop body, after the timer has resumed, so their
        // destruction is counted.
        state.PauseTiming();
        pkg.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: bench-frontend-reader FILE.qvo [benchmark flags]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    text = buf.str();
    if (!in || text.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    // Drops the file name before the library parses its flags: {prog, FILE, --x} with argc 3
    // becomes {prog, --x} with argc 2.
    argv[1] = argv[0];
    ++argv;
    --argc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
