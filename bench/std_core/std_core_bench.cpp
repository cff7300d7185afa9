// StringBuilder appends against std::string, and Array<Int64> copies against memcpy. Each
// builder benchmark is one run of 10^6 appends into a new builder (or string), growth included;
// the counter "replacements" is the number of buffers replaced along the way. The heap never
// frees, so every benchmark runs a fixed, small number of iterations.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "std/core/string_builder.h"

namespace {

using namespace Quorvel::Core;

constexpr int kAppends = 1000000;

// Iterations per benchmark: about 300 MiB of builder buffers in all at most.
int IterationsFor(int bytesPerAppend)
{
    return bytesPerAppend >= 64 ? 3 : bytesPerAppend >= 8 ? 10 : 30;
}

String TextOf(int bytes)
{
    return NewString(std::string(static_cast<size_t>(bytes), 'q'));
}

template <typename Append>
Int64 BuilderReplacements(Append append)
{
    StringBuilder* builder = New<StringBuilder>();
    Int64 replacements = 0;
    const RawArray<UInt8>* buffer = builder->data.rawptr;
    for (int i = 0; i < kAppends; ++i) {
        append(builder, i);
        if (builder->data.rawptr != buffer) {
            ++replacements;
            buffer = builder->data.rawptr;
        }
    }
    return replacements;
}

template <typename Append>
Int64 StringReplacements(Append append)
{
    std::string text;
    Int64 replacements = 0;
    const char* buffer = text.data();
    for (int i = 0; i < kAppends; ++i) {
        append(text, i);
        if (text.data() != buffer) {
            ++replacements;
            buffer = text.data();
        }
    }
    return replacements;
}

void BM_BuilderAppendString(benchmark::State& state)
{
    const String piece = TextOf(static_cast<int>(state.range(0)));
    auto append = [piece](StringBuilder* builder, int) { builder->append(piece); };
    state.counters["replacements"] = static_cast<double>(BuilderReplacements(append));
    for (auto _ : state) {
        StringBuilder* builder = New<StringBuilder>();
        for (int i = 0; i < kAppends; ++i) {
            builder->append(piece);
        }
        benchmark::DoNotOptimize(builder->data.rawptr);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_StdStringAppend(benchmark::State& state)
{
    const std::string piece(static_cast<size_t>(state.range(0)), 'q');
    auto append = [&piece](std::string& text, int) { text.append(piece.data(), piece.size()); };
    state.counters["replacements"] = static_cast<double>(StringReplacements(append));
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < kAppends; ++i) {
            text.append(piece.data(), piece.size());
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

// The same appends into a builder (string) whose buffer is large enough from the start: the cost
// of the appends without the growth.
void BM_BuilderAppendStringReserved(benchmark::State& state)
{
    const String piece = TextOf(static_cast<int>(state.range(0)));
    StringBuilder* builder = New<StringBuilder>(Int64{kAppends} * state.range(0));
    for (auto _ : state) {
        builder->endIndex = 0; // the buffer is reused: nothing below is shared
        for (int i = 0; i < kAppends; ++i) {
            builder->append(piece);
        }
        benchmark::DoNotOptimize(builder->data.rawptr);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_StdStringAppendReserved(benchmark::State& state)
{
    const std::string piece(static_cast<size_t>(state.range(0)), 'q');
    std::string text;
    text.reserve(static_cast<size_t>(kAppends * state.range(0)));
    for (auto _ : state) {
        text.clear();
        for (int i = 0; i < kAppends; ++i) {
            text.append(piece.data(), piece.size());
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

// The buffers a builder allocates for 10^6 appends of n bytes, allocated alone (no appends, no
// copies): the heap's share of the growth.
void BM_BuilderBufferAllocations(benchmark::State& state)
{
    std::vector<Int64> capacities;
    for (Int64 capacity = StringBuilder::defaultCapacity, size = 0; size < kAppends * state.range(0);) {
        size += state.range(0);
        if (size > capacity) {
            const Int64 grown = capacity + capacity / 2;
            capacity = grown < size ? size + capacity / 2 : grown;
            capacities.push_back(capacity);
        }
    }
    for (auto _ : state) {
        for (const Int64 capacity : capacities) {
            benchmark::DoNotOptimize(NewRawArray<UInt8>(capacity));
        }
    }
    state.counters["replacements"] = static_cast<double>(capacities.size());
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

void BM_BuilderAppendInt64(benchmark::State& state)
{
    const std::vector<Int64>& values = Values();
    auto append = [&values](StringBuilder* builder, int i) { builder->append(values[static_cast<size_t>(i)]); };
    state.counters["replacements"] = static_cast<double>(BuilderReplacements(append));
    for (auto _ : state) {
        StringBuilder* builder = New<StringBuilder>();
        for (int i = 0; i < kAppends; ++i) {
            builder->append(values[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(builder->data.rawptr);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_ToCharsAppend(benchmark::State& state)
{
    const std::vector<Int64>& values = Values();
    auto append = [&values](std::string& text, int i) {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof(digits), values[static_cast<size_t>(i)]);
        text.append(digits, static_cast<size_t>(result.ptr - digits));
    };
    state.counters["replacements"] = static_cast<double>(StringReplacements(append));
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < kAppends; ++i) {
            append(text, i);
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_BuilderAppendInt64Reserved(benchmark::State& state)
{
    const std::vector<Int64>& values = Values();
    StringBuilder* builder = New<StringBuilder>(Int64{kAppends} * 20);
    for (auto _ : state) {
        builder->endIndex = 0;
        for (int i = 0; i < kAppends; ++i) {
            builder->append(values[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(builder->data.rawptr);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_ToCharsAppendReserved(benchmark::State& state)
{
    const std::vector<Int64>& values = Values();
    std::string text;
    text.reserve(size_t{kAppends} * 20);
    for (auto _ : state) {
        text.clear();
        for (int i = 0; i < kAppends; ++i) {
            char digits[24];
            const auto result = std::to_chars(digits, digits + sizeof(digits), values[static_cast<size_t>(i)]);
            text.append(digits, static_cast<size_t>(result.ptr - digits));
        }
        benchmark::DoNotOptimize(text.data());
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
BENCHMARK(BM_BuilderAppendInt64)->Iterations(IterationsFor(8))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsAppend)->Iterations(IterationsFor(8))->Unit(benchmark::kMillisecond);
// 4 KiB and 1 MiB of Int64; new storage is never freed, so the clone counts stay small.
BENCHMARK(BM_ArrayClone)->Arg(512)->Iterations(20000);
BENCHMARK(BM_NewStorageMemcpy)->Arg(512)->Iterations(20000);
BENCHMARK(BM_ArrayClone)->Arg(131072)->Iterations(150);
BENCHMARK(BM_NewStorageMemcpy)->Arg(131072)->Iterations(150);
BENCHMARK(BM_ArrayCopyTo)->Arg(512)->Arg(131072);
BENCHMARK(BM_Memcpy)->Arg(512)->Arg(131072);

} // namespace

BENCHMARK_MAIN();
