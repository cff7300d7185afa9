// The comparison of two loaded packages without the loading: BM_Compare times Diff::Build, the
// rule registry and the report (written to a string), BM_Rules the rule registry alone.
// Usage: bench-qvcompat-compare OLD.qvo NEW.qvo [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/load/package_loader.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"

namespace {

std::string oldPath;
std::string newPath;

struct LoadedPair {
    PackageLoader oldLoader;
    PackageLoader newLoader;

    bool Load()
    {
        oldLoader.Init(oldPath, "", {}, {});
        newLoader.Init(newPath, "", {}, {});
        return oldLoader.Load() && newLoader.Load();
    }
    ~LoadedPair()
    {
        newLoader.Release();
        oldLoader.Release();
    }
};

// One comparison of freshly loaded packages (Diff::Build marks the ASTs); `timeDiff` includes
// the diff and the report in the timed part, else only the rules are.
void Compare(benchmark::State& state, bool timeDiff)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto pair = std::make_unique<LoadedPair>();
        if (!pair->Load()) {
            state.SkipWithError("the packages do not load");
            break;
        }
        PackageLoader& oldLoader = pair->oldLoader;
        PackageLoader& newLoader = pair->newLoader;
        {
            if (timeDiff) {
                state.ResumeTiming();
            }
            Diff diff(oldLoader.GetPackage(), newLoader.GetPackage(), oldLoader.GetTypeManager(),
                newLoader.GetTypeManager(), oldLoader.GetPackage()->tag);
            diff.Build();
            Dsl dsl(oldLoader.GetTypeManager(), newLoader.GetTypeManager(), true, true);
            Logger logger(true, true);
            if (!timeDiff) {
                state.ResumeTiming();
            }
            std::vector<Checker> registry = CreateCheckers();
            RunCheckers(registry, dsl, diff, logger);
            if (!timeDiff) {
                state.PauseTiming();
            }
            std::ostringstream report;
            logger.Write(report,
                ReportSides{oldLoader.GetPackage()->tag, oldLoader.GetSourceManager(), newLoader.GetSourceManager()});
            benchmark::DoNotOptimize(report.str().size());
            state.counters["entries"] = static_cast<double>(logger.GetReports().size());
            if (timeDiff) {
                state.PauseTiming();
            }
            // The diff, the registry and the log are destroyed here, outside the timed part.
        }
        pair.reset();
        state.ResumeTiming();
    }
}

void BM_Compare(benchmark::State& state)
{
    Compare(state, true);
}

void BM_Rules(benchmark::State& state)
{
    Compare(state, false);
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
    argv[2] = argv[0];
    int rest = argc - 2;
    benchmark::RegisterBenchmark("BM_Compare", BM_Compare)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Rules", BM_Rules)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&rest, argv + 2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
