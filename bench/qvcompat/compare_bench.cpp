// The comparison of two loaded packages without the loading: BM_Compare times Diff::Build, the
// rule registry and the report (written to a string), BM_Diff Diff::Build alone, BM_Rules the rule
// registry alone, BM_Report the report alone. The loading by stages: BM_Read reads and parses both files (BM_ReadInTurn
// with their file sections read in turn on one thread), BM_Load loads
// them one after the other (read, parse and analyse), so analysis is BM_Load less BM_Read; BM_LoadPair
// loads them side by side as qvcompat does, BM_LoadPrepared the same with each side's diff
// preparation on its load's thread, as qvcompat runs it. Usage: bench-qvcompat-compare
// OLD.qvo NEW.qvo [benchmark flags]
//        bench-qvcompat-compare OLD.qvo NEW.qvo --per-rule   (each rule function timed once, on one diff)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/parser.h"
#include "tools/qvcompat/compare_loaded.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/load/package_loader.h"
#include "tools/qvcompat/load/pair_load.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"

namespace {

std::string oldPath;
std::string newPath;

struct LoadedPair {
    PackageLoader oldLoader;
    PackageLoader newLoader;

    // One after the other, or side by side as qvcompat loads them; with `sides`, each side's
    // diff preparation after its load.
    bool Load(bool concurrent = false, PreparedSides* sides = nullptr)
    {
        oldLoader.Init(oldPath, "", {}, {});
        newLoader.Init(newPath, "", {}, {});
        const AfterLoad after = sides != nullptr ? PrepareAfterLoad(oldLoader, newLoader, *sides) : AfterLoad{};
        return LoadPair(oldLoader, newLoader, concurrent, after) == PairLoadResult::LOADED;
    }
    ~LoadedPair()
    {
        newLoader.Release();
        oldLoader.Release();
    }
};

// The part of a comparison that is timed.
enum class Timed { WHOLE_COMPARISON, DIFF, PREPARE, MATCH, RULES, REPORT };

// Runs the benchmark's timer only while the stage at hand is one of those timed.
class StageTimer {
public:
    StageTimer(benchmark::State& state, Timed timed) : state(state), timed(timed) {}
    void Enter(Timed stage)
    {
        const bool on = timed == Timed::WHOLE_COMPARISON || timed == stage;
        if (on != running) {
            on ? state.ResumeTiming() : state.PauseTiming();
            running = on;
        }
    }
    void Stop()
    {
        if (running) {
            state.PauseTiming();
            running = false;
        }
    }

private:
    benchmark::State& state;
    Timed timed;
    bool running = false;
};

// One comparison of freshly loaded packages (Diff::Build marks the ASTs), timing `timed`.
void Compare(benchmark::State& state, Timed timed)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto pair = std::make_unique<LoadedPair>();
        if (!pair->Load()) {
            state.SkipWithError("the packages do not load");
            state.ResumeTiming();
            break;
        }
        PackageLoader& oldLoader = pair->oldLoader;
        PackageLoader& newLoader = pair->newLoader;
        {
            StageTimer timer(state, timed);
            Diff diff(oldLoader.GetPackage(), newLoader.GetPackage(), oldLoader.GetTypeManager(),
                      newLoader.GetTypeManager(), oldLoader.GetPackage()->tag);
            if (timed == Timed::PREPARE || timed == Timed::MATCH) {
                timer.Enter(Timed::PREPARE);
                DiffSide oldSide = DiffSide::PrepareOld(oldLoader.GetPackage(), oldLoader.GetPackage()->tag);
                DiffSide newSide = DiffSide::PrepareNew(newLoader.GetPackage());
                timer.Enter(Timed::MATCH);
                diff.Build(std::move(oldSide), std::move(newSide));
            } else {
                timer.Enter(Timed::DIFF);
                diff.Build();
            }
            timer.Enter(Timed::RULES);
            Dsl dsl(oldLoader.GetTypeManager(), newLoader.GetTypeManager(), true, true);
            Logger logger(true, true);
            std::vector<Checker> registry = CreateCheckers();
            RunCheckers(registry, dsl, diff, logger);
            timer.Enter(Timed::REPORT);
            std::ostringstream report;
            logger.Write(
                report,
                ReportSides{oldLoader.GetPackage()->tag, oldLoader.GetSourceManager(), newLoader.GetSourceManager()});
            benchmark::DoNotOptimize(report.str().size());
            timer.Stop();
            state.counters["entries"] = static_cast<double>(logger.GetReports().size());
            // The diff, the registry and the log are destroyed here, outside the timed part.
        }
        pair.reset();
        state.ResumeTiming();
    }
}

void BM_Compare(benchmark::State& state)
{
    Compare(state, Timed::WHOLE_COMPARISON);
}

void BM_Diff(benchmark::State& state)
{
    Compare(state, Timed::DIFF);
}

void BM_Prepare(benchmark::State& state)
{
    Compare(state, Timed::PREPARE);
}

void BM_Match(benchmark::State& state)
{
    Compare(state, Timed::MATCH);
}

void BM_Rules(benchmark::State& state)
{
    Compare(state, Timed::RULES);
}

void BM_Report(benchmark::State& state)
{
    Compare(state, Timed::REPORT);
}

// Both files read and parsed, each into its own arena and source table, as a load does first.
void Read(benchmark::State& state, const Quorvel::ParseOptions& options)
{
    for (auto _ : state) {
        for (const std::string* path : {&oldPath, &newPath}) {
            state.PauseTiming();
            auto arena = std::make_unique<Quorvel::NodeArena>();
            auto sources = std::make_unique<Quorvel::SourceManager>();
            Quorvel::DiagnosticEngine diag;
            diag.SetSourceManager(sources.get());
            state.ResumeTiming();
            auto package = Quorvel::ParseInterfaceFile(*path, *sources, diag, *arena, options);
            state.PauseTiming();
            if (!package) {
                state.SkipWithError("a file does not parse");
            }
            package.reset();
            state.ResumeTiming();
        }
    }
}

void BM_Read(benchmark::State& state)
{
    Read(state, {});
}

// The same with the file sections read in turn on one thread.
void BM_ReadInTurn(benchmark::State& state)
{
    Quorvel::ParseOptions options;
    options.sectionThreads = 1;
    Read(state, options);
}

// Both files read, parsed and analysed, one after the other (BM_Load) or side by side as qvcompat
// loads them (BM_LoadPair).
void Load(benchmark::State& state, bool concurrent, bool prepare = false)
{
    for (auto _ : state) {
        auto pair = std::make_unique<LoadedPair>();
        PreparedSides sides;
        if (!pair->Load(concurrent, prepare ? &sides : nullptr)) {
            state.SkipWithError("the packages do not load");
            break;
        }
        state.PauseTiming();
        sides = {};
        pair.reset();
        state.ResumeTiming();
    }
}

void BM_Load(benchmark::State& state)
{
    Load(state, false);
}

void BM_LoadPair(benchmark::State& state)
{
    Load(state, true);
}

void BM_LoadPrepared(benchmark::State& state)
{
    Load(state, true, true);
}

// Every row's rule function called once on one built diff, in table order, with its wall time;
// printed slowest first.
int PerRule()
{
    LoadedPair pair;
    if (!pair.Load()) {
        std::fprintf(stderr, "the packages do not load\n");
        return 1;
    }
    Diff diff(pair.oldLoader.GetPackage(), pair.newLoader.GetPackage(), pair.oldLoader.GetTypeManager(),
              pair.newLoader.GetTypeManager(), pair.oldLoader.GetPackage()->tag);
    diff.Build();
    Dsl dsl(pair.oldLoader.GetTypeManager(), pair.newLoader.GetTypeManager(), true, true);
    Logger logger(true, true);
    std::vector<std::pair<double, std::string_view>> times;
    double total = 0;
    for (const Checker& entry : CreateCheckers()) {
        const auto start = std::chrono::steady_clock::now();
        entry.rule(dsl, diff, logger, entry);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        total += ms;
        times.emplace_back(ms, CheckerTable()[times.size()].name);
    }
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream report;
    logger.Write(report,
                 ReportSides{pair.oldLoader.GetPackage()->tag, pair.oldLoader.GetSourceManager(),
                             pair.newLoader.GetSourceManager()});
    const double reportMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::sort(times.rbegin(), times.rend());
    for (const auto& [ms, name] : times) {
        std::printf("%8.2f ms  %.*s\n", ms, static_cast<int>(name.size()), name.data());
    }
    std::printf("%8.2f ms  all %zu\n", total, times.size());
    std::printf("%8.2f ms  report of %zu entries\n", reportMs, logger.GetReports().size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OLD.qvo NEW.qvo [benchmark flags]\n", argv[0]);
        return 2;
    }
    oldPath = argv[1];
    newPath = argv[2];
    if (argc == 4 && std::string(argv[3]) == "--per-rule") {
        return PerRule();
    }
    argv[2] = argv[0];
    int rest = argc - 2;
    benchmark::RegisterBenchmark("BM_Compare", BM_Compare)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Diff", BM_Diff)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Prepare", BM_Prepare)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Match", BM_Match)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Rules", BM_Rules)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Report", BM_Report)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Read", BM_Read)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ReadInTurn", BM_ReadInTurn)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Load", BM_Load)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_LoadPair", BM_LoadPair)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_LoadPrepared", BM_LoadPrepared)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&rest, argv + 2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
