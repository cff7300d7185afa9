// Float32ToFloat16 over every float bit pattern (a sample under an emulator), against the
// largest binary16 magnitude not above |x| found by walking both orders together, and against the
// processor's conversion rounding toward zero where it has one.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/emulator.h"
#include "utils/FloatFormat.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

using Quorvel::FloatFormat;

constexpr uint32_t LARGEST_FINITE_HALF = 0x7BFF;
constexpr int SHARDS = 16;
// Every pattern on the host, every 61st under an emulator.
constexpr uint32_t STRIDE = QvTest::SampleSize(1, 61);

// Value of a non-negative finite binary16 magnitude, by arithmetic on its fields.
double HalfValueOf(uint32_t half)
{
    uint32_t exponent = half >> 10;
    uint32_t fraction = half & 0x3FF;
    return exponent == 0 ? std::ldexp(fraction, -24) : std::ldexp(1024 + fraction, static_cast<int>(exponent) - 25);
}

// The values of all finite magnitudes, in bit order (which is value order).
const std::vector<double>& HalfValues()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(LARGEST_FINITE_HALF + 1);
        for (uint32_t h = 0; h <= LARGEST_FINITE_HALF; ++h) {
            v[h] = HalfValueOf(h);
        }
        return v;
    }();
    return values;
}

double HalfValue(uint32_t half)
{
    return HalfValues()[half];
}

// Largest finite half magnitude whose value is not above x (0 <= x < 65536).
uint32_t HalfFloor(double x)
{
    uint32_t low = 0, high = LARGEST_FINITE_HALF;
    while (low < high) {
        uint32_t mid = (low + high + 1) / 2;
        if (HalfValue(mid) <= x) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

struct Mismatch {
    uint64_t count = 0;
    std::string first;
    void Note(const char* against, uint32_t bits, uint32_t got, uint32_t want)
    {
        if (count++ < 8) {
            char line[96];
            snprintf(line, sizeof line, "%s: 0x%08X gives 0x%04X, want 0x%04X\n", against, bits, got, want);
            first += line;
        }
    }
};

#if defined(__x86_64__)
__attribute__((target("f16c"))) uint32_t ProcessorHalfTowardZero(float x)
{
    return static_cast<uint16_t>(_cvtss_sh(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}
#endif

// F16C (CPUID leaf 1, ECX bit 29) with the AVX state the operating system saves.
bool ProcessorHasHalfConversion()
{
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 29)) != 0 && __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

class Float16Sweep : public testing::TestWithParam<int> {};

TEST_P(Float16Sweep, MatchesTruncationAndTheProcessor)
{
    const uint64_t begin = static_cast<uint64_t>(GetParam()) << 28;
    const uint64_t end = begin + (uint64_t{1} << 28);
    const bool processor = ProcessorHasHalfConversion();
    Mismatch formula, hardware;
    const double* values = HalfValues().data();
    uint32_t half = 0;
    bool walking = false;
    for (uint64_t pattern = begin; pattern < end; pattern += STRIDE) {
        const uint32_t bits = static_cast<uint32_t>(pattern);
        const float x = std::bit_cast<float>(bits);
        const uint32_t sign = (bits >> 16) & 0x8000;
        const double magnitude = std::fabs(static_cast<double>(x));
        uint32_t want;
        if (std::isnan(x) || magnitude >= 65536.0) {
            want = 0x7C00 | sign;
            walking = false;
        } else {
            // Within a shard the magnitudes rise with the bit patterns: the floor only moves up.
            if (!walking) {
                half = HalfFloor(magnitude);
                walking = true;
            }
            while (half < LARGEST_FINITE_HALF && values[half + 1] <= magnitude) {
                ++half;
            }
            want = half | sign;
        }
        const uint32_t got = FloatFormat::Float32ToFloat16(x);
        if (got != want) {
            formula.Note("formula", bits, got, want);
        }
#if defined(__x86_64__)
        if (processor && !std::isnan(x) && magnitude < 65536.0) {
            const uint32_t cpu = ProcessorHalfTowardZero(x);
            if (got != cpu) {
                hardware.Note("processor", bits, got, cpu);
            }
        }
#endif
    }
    EXPECT_EQ(formula.count, 0u) << formula.first;
    EXPECT_EQ(hardware.count, 0u) << hardware.first;
    if (!processor) {
        RecordProperty("processor", "no binary16 conversion: formula only");
    }
}

INSTANTIATE_TEST_SUITE_P(AllPatterns, Float16Sweep, testing::Range(0, SHARDS));

} // namespace
