// Object creation through QV_VCC_NewObject against glibc calloc of the same sizes, on 1 and 8
// threads. Nothing is freed on either side (the heap has no collector), so both hand out fresh
// memory; each calloc'd block gets the header word the heap writes. Iterations are fixed so
// that a run stays within what the heap holds: 32 MiB per thread and repetition.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "runtime/src/entry_points.h"

namespace {

constexpr size_t kBytesPerThread = size_t{32} << 20;

template <size_t Bytes>
TypeInfo g_type = {.name = "bench:Object",
                   .kind = VorneRuntime::TypeKind::Class,
                   .size = static_cast<uint32_t>(Bytes - sizeof(void*))};

template <size_t Bytes>
void BM_NewObject(benchmark::State& state)
{
    for (auto _ : state) {
        void* object = QV_VCC_NewObject(&g_type<Bytes>, Bytes);
        benchmark::DoNotOptimize(object);
    }
    state.SetItemsProcessed(state.iterations());
}

template <size_t Bytes>
void BM_Calloc(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = std::calloc(1, Bytes);
        *static_cast<TypeInfo**>(block) = &g_type<Bytes>;
        benchmark::DoNotOptimize(block);
    }
    state.SetItemsProcessed(state.iterations());
}

#define QV_HEAP_BENCH(fn, bytes) \
    BENCHMARK_TEMPLATE(fn, bytes)->Iterations(kBytesPerThread / (bytes))->Threads(1)->Threads(8)->UseRealTime()
QV_HEAP_BENCH(BM_NewObject, 32);
QV_HEAP_BENCH(BM_Calloc, 32);
QV_HEAP_BENCH(BM_NewObject, 256);
QV_HEAP_BENCH(BM_Calloc, 256);

} // namespace

BENCHMARK_MAIN();
