// The comparison of two loaded packages without the loading: Diff::Build, the rule registry and
// the report (written to a string). Usage: bench-qvcompat-compare OLD.qvo NEW.qvo [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_Compare(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Diff::Build marks the ASTs, so every round compares freshly loaded packages.
        PackageLoader oldLoader;
        PackageLoader newLoader;
        oldLoader.Init(oldPath, "", {}, {});
        newLoader.Init(newPath, "", {}, {});
        if (!oldLoader.Load() || !newLoader.Load()) {
            state.SkipWithError("the packages do not load");
            break;
        }
        state.ResumeTiming();
        std::size_t entries = 0;
        {
            Diff diff(oldLoader.GetPackage(), newLoader.GetPackage(), oldLoader.GetTypeManager(),
                newLoader.GetTypeManager(), oldLoader.GetPackage()->tag);
            diff.Build();
            Dsl dsl(oldLoader.GetTypeManager(), newLoader.GetTypeManager(), true, true);
            std::vector<Checker> registry = CreateCheckers();
            Logger logger(true, true);
            RunCheckers(registry, dsl, diff, logger);
            std::ostringstream report;
            logger.Write(report, ReportSides{oldLoader.GetPackage()->tag, oldLoader.GetSourceManager(),
                                     newLoader.GetSourceManager()});
            entries = logger.GetReports().size();
            benchmark::DoNotOptimize(report.str().size());
        }
        state.PauseTiming();
        state.counters["entries"] = static_cast<double>(entries);
        newLoader.Release();
        oldLoader.Release();
        state.ResumeTiming();
    }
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
    benchmark::Initialize(&rest, argv + 2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
