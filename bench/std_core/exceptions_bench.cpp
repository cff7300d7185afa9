// Constructing an exception 32 frames deep against glibc's backtrace() at the same depth, and
// decoding one frame of a raw trace. The heap never frees, so each benchmark runs a fixed number
// of iterations.
#include <benchmark/benchmark.h>

#include <execinfo.h>

#include "std/core/illegal_state_exception.h"

namespace {

using namespace Quorvel::Core;

constexpr int kDepth = 32;
constexpr int kIterations = 20000;

// f() called `depth` frames below the caller.
template <typename F>
__attribute__((noinline)) void AtDepth(int depth, F& f)
{
    if (depth == 0) {
        f();
    } else {
        AtDepth(depth - 1, f);
    }
    benchmark::ClobberMemory();
}

void BM_ConstructException(benchmark::State& state)
{
    auto construct = [] { benchmark::DoNotOptimize(New<IllegalStateException>()); };
    for (auto _ : state) {
        AtDepth(kDepth, construct);
    }
}
BENCHMARK(BM_ConstructException)->Iterations(kIterations);

void BM_GlibcBacktrace(benchmark::State& state)
{
    void* frames[256];
    auto capture = [&frames] { benchmark::DoNotOptimize(backtrace(frames, 256)); };
    AtDepth(kDepth, capture); // the first call loads the unwinder
    for (auto _ : state) {
        AtDepth(kDepth, capture);
    }
}
BENCHMARK(BM_GlibcBacktrace)->Iterations(kIterations);

// One frame per iteration, cycling through the frames of a trace taken 32 frames deep.
void BM_DecodeFrame(benchmark::State& state)
{
    Array<UInt64> trace;
    auto capture = [&trace] { trace = getRawStackTrace(); };
    AtDepth(kDepth, capture);
    const Int64 frames = trace.size() / 3;
    Int64 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeRawStackTrace(trace, i));
        i = i + 1 == frames ? 0 : i + 1;
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_DecodeFrame)->Iterations(kIterations);

} // namespace

BENCHMARK_MAIN();
