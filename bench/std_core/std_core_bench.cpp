// StringBuilder appends against std::string, and Array<Int64> copies against memcpy. Each
// append benchmark is one run of 10^6 appends per iteration, into a new builder (string), growth
// included, or into one whose buffer is large enough from the start ("Reserved"); the counter
// "replacements" is the number of buffers replaced in a run with growth. The heap never frees,
// so the benchmarks that allocate run a fixed, small number of iterations. The "Fresh"
// benchmarks time a single run and are meant to be the only one of their process (a filter of
// their name): both heaps start empty, where the runs before it have left glibc's heap freed
// pages to hand the string's later buffers.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "std/core/string_builder.h"

namespace {

using namespace Quorvel::Core;

constexpr int kAppends = 1000000;

// Iterations of a run with growth: about 300 MiB of builder buffers in all at most.
int IterationsFor(int bytesPerAppend)
{
    return bytesPerAppend >= 64 ? 3 : bytesPerAppend >= 8 ? 10 : 30;
}

// Values of every digit count, both signs.
const std::vector<Int64>& Values()
{
    static const std::vector<Int64> values = [] {
        std::mt19937_64 random(7);
        std::vector<Int64> v(kAppends);
        for (Int64& x : v) {
            x = static_cast<Int64>(random() >> (random() % 64));
            if (random() % 2 == 0) {
                x = -x;
            }
        }
        return v;
    }();
    return values;
}

// The appends: append(target, i) adds the i-th piece to a builder or a string.
struct PieceAppend {
    String piece;
    std::string bytes;

    explicit PieceAppend(int size) : piece(NewString(std::string(static_cast<size_t>(size), 'q'))), bytes(size, 'q') {}
    void operator()(StringBuilder* builder, int) const { builder->append(piece); }
    template <typename Text>
    void operator()(Text& text, int) const
    {
        text.append(bytes.data(), bytes.size());
    }
};

struct IntegerAppend {
    const std::vector<Int64>& values = Values();

    void operator()(StringBuilder* builder, int i) const { builder->append(values[static_cast<size_t>(i)]); }
    template <typename Text>
    void operator()(Text& text, int i) const
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof(digits), values[static_cast<size_t>(i)]);
        text.append(digits, static_cast<size_t>(result.ptr - digits));
    }
};

// The buffer a target writes into, to see it replaced.
const void* BufferOf(StringBuilder* builder)
{
    return builder->data.rawptr;
}

template <typename Text>
const void* BufferOf(const Text& text)
{
    return text.data();
}

// Memory straight from the kernel and back: a string with it replays the growth of std::string
// without leaving glibc's heap any memory to reuse.
template <typename T>
struct KernelAllocator {
    using value_type = T;
    KernelAllocator() = default;
    template <typename U>
    explicit KernelAllocator(const KernelAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            std::abort();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) { munmap(p, n * sizeof(T)); }
    bool operator==(const KernelAllocator&) const { return true; }
};
using KernelString = std::basic_string<char, std::char_traits<char>, KernelAllocator<char>>;

// The capacities of the buffers that replace one another in one run of the appends with growth.
template <typename Target, typename Append>
std::vector<Int64> GrowthOf(Target target, const Append& append)
{
    std::vector<Int64> capacities;
    const void* buffer = BufferOf(target);
    for (int i = 0; i < kAppends; ++i) {
        append(target, i);
        if (BufferOf(target) != buffer) {
            buffer = BufferOf(target);
            if constexpr (std::is_same_v<Target, StringBuilder*>) {
                capacities.push_back(target->capacity());
            } else {
                capacities.push_back(static_cast<Int64>(target.capacity()));
            }
        }
    }
    return capacities;
}

template <typename Target>
std::vector<Int64> GrowthOf(Target target, int pieceBytes)
{
    return pieceBytes == 0 ? GrowthOf(target, IntegerAppend()) : GrowthOf(target, PieceAppend(pieceBytes));
}

// The capacities of a builder's buffers in one run with growth of 10^6 appends of pieceBytes
// bytes (0: the Int64 appends), computed once: every run takes heap memory for good.
const std::vector<Int64>& BuilderGrowth(int pieceBytes)
{
    static std::map<int, std::vector<Int64>> runs;
    auto found = runs.find(pieceBytes);
    if (found == runs.end()) {
        found = runs.emplace(pieceBytes, GrowthOf(New<StringBuilder>(), pieceBytes)).first;
    }
    return found->second;
}

// The same for std::string, whose growth does not depend on the allocator.
const std::vector<Int64>& StringGrowth(int pieceBytes)
{
    static std::map<int, std::vector<Int64>> runs;
    auto found = runs.find(pieceBytes);
    if (found == runs.end()) {
        found = runs.emplace(pieceBytes, GrowthOf(KernelString(), pieceBytes)).first;
    }
    return found->second;
}

// Each iteration: 10^6 appends into what fresh() gives. The append is a local copy, so that its
// piece stays in registers across the calls, as a caller's own local would.
template <typename Fresh, typename Append>
void TimeAppends(benchmark::State& state, Fresh fresh, Append append)
{
    for (auto _ : state) {
        decltype(auto) target = fresh();
        for (int i = 0; i < kAppends; ++i) {
            append(target, i);
        }
        benchmark::DoNotOptimize(BufferOf(target));
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

template <typename Append>
void BuilderWithGrowth(benchmark::State& state, const Append& append, int pieceBytes)
{
    state.counters["replacements"] = static_cast<double>(BuilderGrowth(pieceBytes).size());
    TimeAppends(
        state, [] { return New<StringBuilder>(); }, append);
}

template <typename Append>
void StringWithGrowth(benchmark::State& state, const Append& append)
{
    state.counters["replacements"] = static_cast<double>(GrowthOf(std::string(), append).size());
    TimeAppends(
        state, [] { return std::string(); }, append);
}

// A buffer large enough from the start, emptied before each run (nothing below is shared).
template <typename Append>
void BuilderReserved(benchmark::State& state, const Append& append, Int64 bytes)
{
    StringBuilder* builder = New<StringBuilder>(bytes);
    TimeAppends(
        state,
        [builder] {
            builder->endIndex = 0;
            return builder;
        },
        append);
}

template <typename Append>
void StringReserved(benchmark::State& state, const Append& append, Int64 bytes)
{
    std::string text;
    text.reserve(static_cast<size_t>(bytes));
    TimeAppends(
        state,
        [&text]() -> std::string& {
            text.clear();
            return text;
        },
        append);
}

void BM_BuilderAppendString(benchmark::State& state)
{
    BuilderWithGrowth(state, PieceAppend(static_cast<int>(state.range(0))), static_cast<int>(state.range(0)));
}

void BM_StdStringAppend(benchmark::State& state)
{
    StringWithGrowth(state, PieceAppend(static_cast<int>(state.range(0))));
}

void BM_BuilderAppendStringReserved(benchmark::State& state)
{
    BuilderReserved(state, PieceAppend(static_cast<int>(state.range(0))), kAppends * state.range(0));
}

void BM_StdStringAppendReserved(benchmark::State& state)
{
    StringReserved(state, PieceAppend(static_cast<int>(state.range(0))), kAppends * state.range(0));
}

void BM_BuilderAppendInt64(benchmark::State& state)
{
    BuilderWithGrowth(state, IntegerAppend(), 0);
}

void BM_ToCharsAppend(benchmark::State& state)
{
    StringWithGrowth(state, IntegerAppend());
}

void BM_BuilderAppendInt64Reserved(benchmark::State& state)
{
    BuilderReserved(state, IntegerAppend(), Int64{kAppends} * 20);
}

void BM_ToCharsAppendReserved(benchmark::State& state)
{
    StringReserved(state, IntegerAppend(), Int64{kAppends} * 20);
}

// The buffers a builder allocates in one run of 10^6 appends of n bytes, allocated alone (no
// appends, no copies): the heap's share of the growth.
void BM_BuilderBufferAllocations(benchmark::State& state)
{
    const std::vector<Int64>& capacities = BuilderGrowth(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Int64 capacity : capacities) {
            benchmark::DoNotOptimize(NewRawArray<UInt8>(capacity));
        }
    }
    state.counters["replacements"] = static_cast<double>(capacities.size());
}

// The same buffers, each written once every 4 KiB as it is allocated: the first touch of fresh
// pages that the copies and appends of a run with growth pay (the heap never reuses memory).
void BufferFirstTouch(benchmark::State& state, int pieceBytes)
{
    const std::vector<Int64>& capacities = BuilderGrowth(pieceBytes);
    for (auto _ : state) {
        for (const Int64 capacity : capacities) {
            RawArray<UInt8>* buffer = NewRawArray<UInt8>(capacity);
            for (Int64 i = 0; i < capacity; i += 4096) {
                buffer->Elements()[i] = 1;
            }
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.counters["replacements"] = static_cast<double>(capacities.size());
}

void BM_BuilderBufferFirstTouch(benchmark::State& state)
{
    BufferFirstTouch(state, static_cast<int>(state.range(0)));
}

// The peer's side: the buffers of std::string's run, each taken from malloc as the string takes
// it (capacity + 1 bytes) and written once every 4 KiB, then the one before it freed. After
// earlier runs, glibc hands back the pages they freed, and only the rest comes fresh.
void BM_StringBufferFirstTouch(benchmark::State& state)
{
    const std::vector<Int64>& capacities = StringGrowth(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        char* previous = nullptr;
        for (const Int64 capacity : capacities) {
            auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(capacity) + 1));
            for (Int64 i = 0; i < capacity; i += 4096) {
                buffer[i] = 1;
            }
            benchmark::DoNotOptimize(buffer);
            std::free(previous);
            previous = buffer;
        }
        std::free(previous);
    }
    state.counters["replacements"] = static_cast<double>(capacities.size());
}

// The appends of pieceBytes bytes (0: the Int64 appends) given to f.
template <typename F>
void WithAppend(int pieceBytes, F f)
{
    if (pieceBytes == 0) {
        f(IntegerAppend());
    } else {
        f(PieceAppend(pieceBytes));
    }
}

// One run with growth, alone in a fresh process (see the top).
void BM_FreshBuilderAppend(benchmark::State& state)
{
    WithAppend(static_cast<int>(state.range(0)), [&state](const auto& append) {
        TimeAppends(
            state, [] { return New<StringBuilder>(); }, append);
    });
}

void BM_FreshStringAppend(benchmark::State& state)
{
    WithAppend(static_cast<int>(state.range(0)), [&state](const auto& append) {
        TimeAppends(
            state, [] { return std::string(); }, append);
    });
}

void BM_BuilderInt64BufferFirstTouch(benchmark::State& state)
{
    BufferFirstTouch(state, 0);
}

// One call of the runtime's copy entry point for one byte: the floor of every bulk copy.
void BM_RuntimeCopyCall(benchmark::State& state)
{
    RawArray<UInt8>* from = NewRawArray<UInt8>(64);
    RawArray<UInt8>* to = NewRawArray<UInt8>(64);
    for (auto _ : state) {
        for (int i = 0; i < kAppends; ++i) {
            QV_VCC_ArrayCopyGeneric(to, to->Elements() + (i & 31), 1, from, from->Elements(), 1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

Array<Int64> Source(Int64 elements)
{
    return Array<Int64>::make(elements, Closure<Int64(Int64)>{[](Object*, Int64 i) { return i * 3; }, nullptr});
}

void BM_ArrayClone(benchmark::State& state)
{
    const Array<Int64> source = Source(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.clone().rawptr);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}

// The peer of clone: new storage from the same entry point, then memcpy.
void BM_NewStorageMemcpy(benchmark::State& state)
{
    const Array<Int64> source = Source(state.range(0));
    for (auto _ : state) {
        auto* raw = static_cast<RawArray<Int64>*>(
            static_cast<Object*>(QV_VCC_NewArray64(TypeInfoOf<RawArray<Int64>*>(), state.range(0))));
        std::memcpy(raw->Elements(), source.rawptr->Elements(), static_cast<size_t>(state.range(0)) * 8);
        benchmark::DoNotOptimize(raw);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}

void BM_ArrayCopyTo(benchmark::State& state)
{
    const Array<Int64> source = Source(state.range(0));
    const Array<Int64> target = Array<Int64>::make(state.range(0), Int64{0});
    for (auto _ : state) {
        source.copyTo(target, 0, 0, source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}

void BM_Memcpy(benchmark::State& state)
{
    const Array<Int64> source = Source(state.range(0));
    const Array<Int64> target = Array<Int64>::make(state.range(0), Int64{0});
    for (auto _ : state) {
        std::memcpy(target.rawptr->Elements(), source.rawptr->Elements(), static_cast<size_t>(state.range(0)) * 8);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}

// Iterations are per registration, so each size is registered on its own.
BENCHMARK(BM_BuilderAppendString)->Arg(1)->Iterations(IterationsFor(1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStringAppend)->Arg(1)->Iterations(IterationsFor(1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderAppendString)->Arg(8)->Iterations(IterationsFor(8))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStringAppend)->Arg(8)->Iterations(IterationsFor(8))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderAppendString)->Arg(64)->Iterations(IterationsFor(64))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStringAppend)->Arg(64)->Iterations(IterationsFor(64))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderAppendStringReserved)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStringAppendReserved)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderAppendInt64Reserved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsAppendReserved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuntimeCopyCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderBufferAllocations)->Arg(1)->Iterations(IterationsFor(1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderBufferAllocations)->Arg(64)->Iterations(IterationsFor(64))->Unit(benchmark::kMillisecond);
// One and three runs: with the run that measures the growth they stay within the heap.
BENCHMARK(BM_BuilderBufferFirstTouch)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderInt64BufferFirstTouch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderAppendInt64)->Iterations(IterationsFor(8))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsAppend)->Iterations(IterationsFor(8))->Unit(benchmark::kMillisecond);
// Every run of the builder's buffers is fresh memory, so few runs tell: the heap keeps them all.
BENCHMARK(BM_BuilderBufferFirstTouch)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderBufferFirstTouch)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
// The peer's buffers as many times as its append runs: 0 is the Int64 appends.
BENCHMARK(BM_StringBufferFirstTouch)->Arg(1)->Iterations(IterationsFor(1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBufferFirstTouch)->Arg(8)->Iterations(IterationsFor(8))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBufferFirstTouch)->Arg(64)->Iterations(IterationsFor(64))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBufferFirstTouch)->Arg(0)->Iterations(IterationsFor(8))->Unit(benchmark::kMillisecond);
// One run each, for a process of its own (--benchmark_filter); a full run skips them
// (--benchmark_filter=-Fresh).
BENCHMARK(BM_FreshBuilderAppend)->Arg(1)->Arg(8)->Arg(64)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshStringAppend)->Arg(1)->Arg(8)->Arg(64)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderBufferFirstTouch)
    ->Name("BM_FreshBuilderBufferFirstTouch")
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBufferFirstTouch)
    ->Name("BM_FreshStringBufferFirstTouch")
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// 4 KiB and 1 MiB of Int64; new storage is never freed, so the clone counts stay small.
BENCHMARK(BM_ArrayClone)->Arg(512)->Iterations(20000);
BENCHMARK(BM_NewStorageMemcpy)->Arg(512)->Iterations(20000);
BENCHMARK(BM_ArrayClone)->Arg(131072)->Iterations(150);
BENCHMARK(BM_NewStorageMemcpy)->Arg(131072)->Iterations(150);
BENCHMARK(BM_ArrayCopyTo)->Arg(512)->Arg(131072);
BENCHMARK(BM_Memcpy)->Arg(512)->Arg(131072);

} // namespace

BENCHMARK_MAIN();
