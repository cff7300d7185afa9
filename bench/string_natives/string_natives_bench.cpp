// bench-string-natives: each native and its peers over the same buffers, in one run.
//
// Texts: random lowercase letters (fixed seed) of 4 KiB and 64 MiB; the adversarial family: a run
// of 'a' searched for a^(k/2) b a^(k-k/2-1), where every position passes the first/last-byte
// filter; the periodic family: (ab)^n searched for its first k bytes with byte k/2 swapped (a for
// b), where every other position passes the filter of long needles too. A present needle is cut from the text 7/8 of
// the way in (the search reads that far); an absent one is the same with its middle byte made 'A'. Throughput counts
// the bytes the search had to read (up to the match's end). "ours" runs the detected kernel path (argument path 0) or
// the forced SSE2 path (1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "std/core/string_dispatch.h"
#include "std/core/string_natives.h"

namespace {

using Quorvel::Core::StringNatives::ForceVectorPath;
using Quorvel::Core::StringNatives::UseDetectedVectorPath;
using Quorvel::Core::StringNatives::VectorPath;

constexpr int64_t kSmall = 4 << 10;
constexpr int64_t kLarge = int64_t{64} << 20;
constexpr int kNeedleLengths[] = {2, 3, 4, 6, 8, 12, 16, 17, 24, 32, 48, 64};

enum Mode { kPresent = 0, kAbsent = 1, kAdversarial = 2, kPeriodic = 3 };

const std::vector<uint8_t>& RandomText(int64_t size)
{
    static std::map<int64_t, std::vector<uint8_t>> texts;
    auto& text = texts[size];
    if (text.empty()) {
        std::mt19937_64 random{static_cast<uint64_t>(size)};
        text.resize(size_t(size));
        for (uint8_t& b : text) {
            b = uint8_t('a' + random() % 26);
        }
    }
    return text;
}

const std::vector<uint8_t>& RunOfA(int64_t size)
{
    static std::map<int64_t, std::vector<uint8_t>> runs;
    auto& run = runs[size];
    if (run.empty()) {
        run.assign(size_t(size), 'a');
    }
    return run;
}

struct Input {
    const std::vector<uint8_t>* text;
    std::vector<uint8_t> needle;
    int64_t readBytes; // what a search reads: up to the match's end, or the whole text
};

const std::vector<uint8_t>& PeriodicText(int64_t size)
{
    static std::map<int64_t, std::vector<uint8_t>> texts;
    auto& text = texts[size];
    if (text.empty()) {
        text.resize(size_t(size));
        for (size_t i = 0; i < text.size(); ++i) {
            text[i] = i % 2 == 0 ? 'a' : 'b';
        }
    }
    return text;
}

Input MakeInput(int64_t size, int64_t k, Mode mode)
{
    Input in;
    if (mode == kPeriodic) {
        in.text = &PeriodicText(size);
        in.needle.assign(in.text->begin(), in.text->begin() + k);
        in.needle[size_t(k / 2)] ^= 'a' ^ 'b';
        in.readBytes = size;
        return in;
    }
    if (mode == kAdversarial) {
        in.text = &RunOfA(size);
        in.needle.assign(size_t(k), 'a');
        in.needle[size_t(k / 2)] = 'b';
        in.readBytes = size;
        return in;
    }
    in.text = &RandomText(size);
    const int64_t at = size - size / 8;
    in.needle.assign(in.text->begin() + at, in.text->begin() + at + k);
    if (mode == kAbsent) {
        in.needle[size_t(k / 2)] = 'A';
        in.readBytes = size;
    } else {
        const auto* found = static_cast<const uint8_t*>(
            memmem(in.text->data(), in.text->size(), in.needle.data(), in.needle.size()));
        in.readBytes = found - in.text->data() + k;
    }
    return in;
}

// Chooses the kernel path of "ours" for one benchmark, and returns to the detected one after.
struct PathScope {
    explicit PathScope(int64_t path)
    {
        if (path == 1) {
            ForceVectorPath(VectorPath::Sse2);
        }
    }
    ~PathScope() { UseDetectedVectorPath(); }
};

template <class Search>
void RunSearch(benchmark::State& state, Search search)
{
    const Input in = MakeInput(state.range(0), state.range(1), Mode(state.range(2)));
    const uint8_t* h = in.text->data();
    const int64_t n = int64_t(in.text->size());
    const uint8_t* p = in.needle.data();
    const int64_t k = int64_t(in.needle.size());
    int64_t found = 0;
    for (auto _ : state) {
        found = search(h, n, p, k);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * in.readBytes);
}

void BM_Strstr_Ours(benchmark::State& state)
{
    PathScope path(state.range(3));
    RunSearch(state, [](const uint8_t* h, int64_t n, const uint8_t* p, int64_t k) { return FastStrstr(h, n, p, k); });
}

void BM_Strstr_Memmem(benchmark::State& state)
{
    RunSearch(state, [](const uint8_t* h, int64_t n, const uint8_t* p, int64_t k) {
        const void* at = memmem(h, size_t(n), p, size_t(k));
        return at == nullptr ? int64_t{-1} : static_cast<const uint8_t*>(at) - h;
    });
}

void BM_Strstr_StringViewFind(benchmark::State& state)
{
    RunSearch(state, [](const uint8_t* h, int64_t n, const uint8_t* p, int64_t k) {
        const std::string_view text(reinterpret_cast<const char*>(h), size_t(n));
        const size_t at = text.find(std::string_view(reinterpret_cast<const char*>(p), size_t(k)));
        return at == std::string_view::npos ? int64_t{-1} : int64_t(at);
    });
}

void BM_Strstr_Horspool(benchmark::State& state)
{
    const Input in = MakeInput(state.range(0), state.range(1), Mode(state.range(2)));
    const std::boyer_moore_horspool_searcher searcher(in.needle.begin(), in.needle.end());
    int64_t found = 0;
    for (auto _ : state) {
        const auto at = std::search(in.text->begin(), in.text->end(), searcher);
        found = at == in.text->end() ? -1 : at - in.text->begin();
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * in.readBytes);
}

void BM_RabinKarp_Ours(benchmark::State& state)
{
    RunSearch(state, [](const uint8_t* h, int64_t n, const uint8_t* p, int64_t k) {
        uint32_t hash = 0;
        uint32_t power = 0;
        QV_CORE_HashStr(p, k, &hash, &power);
        const ByteSpan text{h, n};
        const ByteSpan pattern{p, k};
        return QV_CORE_RabinKarp(&text, &pattern, hash, power);
    });
}

// Arguments: text size, needle length, mode, and for ours the path.
void SearchArgs(benchmark::internal::Benchmark* b, bool ours, bool superlinearPeer)
{
    for (int64_t size : {kSmall, kLarge}) {
        for (int mode : {kPresent, kAbsent, kAdversarial, kPeriodic}) {
            // A quadratic peer on the 64 MiB run would take minutes.
            if (superlinearPeer && mode >= kAdversarial && size == kLarge) {
                continue;
            }
            for (int k : kNeedleLengths) {
                for (int path = 0; path <= (ours ? 1 : 0); ++path) {
                    ours ? b->Args({size, k, mode, path}) : b->Args({size, k, mode});
                }
            }
            if (mode >= kAdversarial) {
                for (int path = 0; path <= (ours ? 1 : 0); ++path) {
                    ours ? b->Args({size, 1000, mode, path}) : b->Args({size, 1000, mode});
                }
            }
        }
    }
}

BENCHMARK(BM_Strstr_Ours)->Apply([](auto* b) { SearchArgs(b, true, false); });
BENCHMARK(BM_Strstr_Memmem)->Apply([](auto* b) { SearchArgs(b, false, false); });
BENCHMARK(BM_Strstr_StringViewFind)->Apply([](auto* b) { SearchArgs(b, false, true); });
BENCHMARK(BM_Strstr_Horspool)->Apply([](auto* b) { SearchArgs(b, false, true); });
BENCHMARK(BM_RabinKarp_Ours)->Apply([](auto* b) {
    for (int64_t size : {kSmall, kLarge}) {
        for (int k : {8, 64}) {
            b->Args({size, k, kAbsent});
        }
    }
});
BENCHMARK(BM_Strstr_Memmem)->Name("BM_RabinKarp_Memmem")->Apply([](auto* b) {
    for (int64_t size : {kSmall, kLarge}) {
        for (int k : {8, 64}) {
            b->Args({size, k, kAbsent});
        }
    }
});

// Byte scans over random lowercase text for a byte it lacks ('#'): every byte is read. The
// 64-byte text is scanned at places 80 bytes apart across a page, in turn: one place alone (its
// alignment, its page offset against the loop's stack slot) swung the figures of a run by up to 2x.
template <class Scan>
void RunScan(benchmark::State& state, Scan scan)
{
    const std::vector<uint8_t>& text = RandomText(state.range(0));
    const int64_t n = int64_t(text.size());
    std::vector<uint8_t> copies;
    std::vector<const uint8_t*> places;
    if (n <= 64) {
        copies.resize(4096 + size_t(n));
        for (size_t at = 0; at < 4096; at += 80) {
            std::copy(text.begin(), text.end(), copies.begin() + ptrdiff_t(at));
            places.push_back(copies.data() + at);
        }
    } else {
        places.push_back(text.data());
    }
    size_t next = 0;
    int64_t result = 0;
    for (auto _ : state) {
        result = scan(places[next], n);
        next = next + 1 == places.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

void BM_IndexOfByte_Ours(benchmark::State& state)
{
    PathScope path(state.range(1));
    RunScan(state, [](const uint8_t* d, int64_t n) { return QV_CORE_IndexOfByte(d, n, '#'); });
}
void BM_IndexOfByte_Memchr(benchmark::State& state)
{
    RunScan(state, [](const uint8_t* d, int64_t n) { return int64_t(memchr(d, '#', size_t(n)) != nullptr); });
}
void BM_LastIndexOfByte_Ours(benchmark::State& state)
{
    PathScope path(state.range(1));
    RunScan(state, [](const uint8_t* d, int64_t n) { return QV_CORE_LastIndexOfByte(d, n, '#'); });
}
void BM_LastIndexOfByte_Memrchr(benchmark::State& state)
{
    RunScan(state, [](const uint8_t* d, int64_t n) { return int64_t(memrchr(d, '#', size_t(n)) != nullptr); });
}
void BM_CountOfByte_Ours(benchmark::State& state)
{
    PathScope path(state.range(1));
    RunScan(state, [](const uint8_t* d, int64_t n) { return QV_CORE_CountOfByte(d, n, 'e'); });
}
void BM_CountOfByte_StdCount(benchmark::State& state)
{
    RunScan(state, [](const uint8_t* d, int64_t n) { return int64_t(std::count(d, d + n, uint8_t{'e'})); });
}
void BM_FastSize_Ours(benchmark::State& state)
{
    PathScope path(state.range(1));
    RunScan(state, [](const uint8_t* d, int64_t n) { return FastSize(d, n); });
}

void ScanArgs(benchmark::internal::Benchmark* b, bool ours)
{
    for (int64_t size : {int64_t{64}, kSmall, kLarge}) {
        for (int path = 0; path <= (ours ? 1 : 0); ++path) {
            ours ? b->Args({size, path}) : b->Args({size});
        }
    }
}

BENCHMARK(BM_IndexOfByte_Ours)->Apply([](auto* b) { ScanArgs(b, true); });
BENCHMARK(BM_IndexOfByte_Memchr)->Apply([](auto* b) { ScanArgs(b, false); });
BENCHMARK(BM_LastIndexOfByte_Ours)->Apply([](auto* b) { ScanArgs(b, true); });
BENCHMARK(BM_LastIndexOfByte_Memrchr)->Apply([](auto* b) { ScanArgs(b, false); });
BENCHMARK(BM_CountOfByte_Ours)->Apply([](auto* b) { ScanArgs(b, true); });
BENCHMARK(BM_CountOfByte_StdCount)->Apply([](auto* b) { ScanArgs(b, false); });
BENCHMARK(BM_FastSize_Ours)->Apply([](auto* b) { ScanArgs(b, true); });

} // namespace

BENCHMARK_MAIN();
