// Kernel choice (once, from cpuid on x86-64), the test override, and the two-way hand-over.
#include "std/core/string_dispatch.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "std/core/two_way.h"

namespace Quorvel::Core::StringNatives {

namespace {

// The active table until the first call: each entry chooses the table, then runs its own
// entry there. The callers' path is then one load and one indirect call, with no test.
const KernelTable kDetectingKernels = {
    "detecting",
    [](const uint8_t* h, int64_t n, const uint8_t* p, int64_t m) { return DetectKernels()->find(h, n, p, m); },
    [](const uint8_t* d, int64_t n) { return DetectKernels()->nonContinuationCount(d, n); },
    [](const uint8_t* d, int64_t n, uint8_t b) { return DetectKernels()->indexOfByte(d, n, b); },
    [](const uint8_t* d, int64_t n, uint8_t b) { return DetectKernels()->lastIndexOfByte(d, n, b); },
    [](const uint8_t* d, int64_t n, uint8_t b) { return DetectKernels()->countOfByte(d, n, b); },
    [](const uint8_t* d, int64_t n, uint8_t b, int64_t* out) { return DetectKernels()->indexesOfByte(d, n, b, out); },
};

} // namespace

// Initialized with a constant address, so it is set before any dynamic initializer runs, and a
// native called from one already finds a table.
std::atomic<const KernelTable*> g_activeKernels{&kDetectingKernels};

namespace {

// Relaxed order is enough: the count only tallies and publishes no other data.
std::atomic<uint64_t> g_handOvers{0};

#if defined(__x86_64__)
// AVX2 instructions and the system's saving of the YMM registers (XCR0 bits 1 and 2).
bool CanRunAvx2()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The OSXSAVE test has to come before xgetbv, which raises an invalid-opcode fault where the
    // system has not enabled it.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
        return false;
    }
    uint32_t xcr0 = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    // Both bits must be set: 0x7 passes, 0x3 (no upper YMM halves) leaves 0x2 and fails.
    // __cpuid_count does not check its leaf, so the highest supported one is tested first.
    if ((xcr0 & 0x6) != 0x6 || __get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
}
#endif

const KernelTable* TableOf(VectorPath path)
{
    switch (path) {
        case VectorPath::Scalar: return &kScalarKernels;
#if defined(__x86_64__)
        case VectorPath::Sse2: return &kSse2Kernels;
        case VectorPath::Avx2: {
            static const bool avx2 = CanRunAvx2();
            return avx2 ? &kAvx2Kernels : nullptr;
        }
#elif defined(__aarch64__)
        case VectorPath::Neon: return &kNeonKernels;
#endif
        // Paths of other architectures end here, which lets callers list every path without
        // conditional compilation.
        default: return nullptr;
    }
}

const KernelTable* Detected()
{
    static const KernelTable* const detected = [] {
        // Order of preference. On x86-64 the Sse2 entry is never null, so the scalar table is left
        // for targets with neither SSE2 nor NEON.
        for (VectorPath path : {VectorPath::Avx2, VectorPath::Neon, VectorPath::Sse2}) {
            if (const KernelTable* table = TableOf(path)) {
                return table;
            }
        }
        return &kScalarKernels;
    }();
    return detected;
}

} // namespace

const KernelTable* DetectKernels()
{
    const KernelTable* table = Detected();
    const KernelTable* expected = &kDetectingKernels;
    // A forced path set meanwhile stays.
    if (!g_activeKernels.compare_exchange_strong(expected, table, std::memory_order_acq_rel)) {
        // The failed exchange has put the current table into expected: a forced one, or the one a
        // racing first call installed. It cannot be the detecting table, as the strong exchange
        // never fails spuriously; otherwise its entries would call themselves again.
        return expected;
    }
    return table;
}

int RunnableVectorPaths(VectorPath (&paths)[4])
{
    int count = 0;
    for (VectorPath path : {VectorPath::Scalar, VectorPath::Sse2, VectorPath::Avx2, VectorPath::Neon}) {
        if (TableOf(path) != nullptr) {
            paths[count++] = path;
        }
    }
    return count;
}

bool ForceVectorPath(VectorPath path)
{
    const KernelTable* table = TableOf(path);
    if (table == nullptr) {
        return false;
    }
    g_activeKernels.store(table, std::memory_order_release);
    return true;
}

void UseDetectedVectorPath()
{
    // An unconditional store, unlike the exchange in DetectKernels, so it also replaces a forced
    // path.
    g_activeKernels.store(Detected(), std::memory_order_release);
}

void UndoKernelChoice()
{
    // Detected() keeps its cached result, so the next call repeats the exchange but not the cpuid
    // queries.
    g_activeKernels.store(&kDetectingKernels, std::memory_order_release);
}

uint64_t TwoWayHandOvers()
{
    return g_handOvers.load(std::memory_order_relaxed);
}

int64_t TwoWayFindFrom(const uint8_t* haystack, int64_t haystackLen, const uint8_t* needle, int64_t needleLen,
                       int64_t from)
{
    // Counted on entry, whether or not a match follows. With a 20-byte needle whose candidates
    // fail at every position from 0, FindLong first gets here after position 258: 259 * 20 = 5180
    // exceeds 4096 + 40 + 4 * 258 = 5168, and from is 259.
    g_handOvers.fetch_add(1, std::memory_order_relaxed);
    const TwoWayMatcher<ForwardBytes> matcher(ForwardBytes{needle}, needleLen);
    // The whole haystack goes in along with from, because FindLong returns the result unchanged as
    // an index from the haystack's start.
    return matcher.Find(ForwardBytes{haystack}, haystackLen, from);
}

} // namespace Quorvel::Core::StringNatives
