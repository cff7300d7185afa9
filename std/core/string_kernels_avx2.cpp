// The string kernels on 32 AVX2 lanes. This object alone is compiled for AVX2 (CMakeLists.txt);
// the dispatcher calls it only where the processor and the system support AVX2.
#include <immintrin.h>

#include "std/core/string_kernels.h"

namespace Quorvel::Core::StringNatives {
namespace {

struct Avx2Lanes {
    static constexpr int64_t kWidth = 32;
    static constexpr int kLaneShift = 0;
    using Vec = __m256i;

    static Vec Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static Vec Splat(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    static Vec Eq(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
    static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    static Vec NonContinuation(Vec v) { return _mm256_cmpgt_epi8(v, _mm256_set1_epi8(-65)); }
    static uint64_t Bits(Vec v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
    static Vec Zero() { return _mm256_setzero_si256(); }
    static Vec Sub(Vec acc, Vec v) { return _mm256_sub_epi8(acc, v); }
    static uint64_t SumBytes(Vec acc)
    {
        const Vec sums = _mm256_sad_epu8(acc, _mm256_setzero_si256());
        const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        return static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
    }
};

} // namespace

const KernelTable kAvx2Kernels = Kernels<Avx2Lanes>::Table("avx2");

} // namespace Quorvel::Core::StringNatives
