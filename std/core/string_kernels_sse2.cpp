// The string kernels on 16 SSE2 lanes (the x86-64 baseline).
#include <emmintrin.h>

#include "std/core/string_kernels.h"

namespace Quorvel::Core::StringNatives {
namespace {

// Supplies the sixteen-byte vector steps from which Kernels builds the table exported at the end.
// Compare results stay as 0xFF or 0x00 lanes until Bits packs them into one bit a lane, which is
// why the lane shift is 0.
struct Sse2Lanes {
    static constexpr int64_t kWidth = 16;
    static constexpr int kLaneShift = 0;
    using Vec = __m128i;

    static Vec Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Vec Splat(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static Vec Eq(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
    static Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
    // The compare is signed: continuation bytes 0x80 to 0xBF read as -128 to -65 and fail, while
    // 0xC0, read as -64, passes.
    static Vec NonContinuation(Vec v) { return _mm_cmpgt_epi8(v, _mm_set1_epi8(-65)); }
    static uint64_t Bits(Vec v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
    static Vec Zero() { return _mm_setzero_si128(); }
    // Subtracting a 0xFF lane adds one modulo 256.
    static Vec Sub(Vec acc, Vec v) { return _mm_sub_epi8(acc, v); }
    static uint64_t SumBytes(Vec acc)
    {
        const Vec sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        return static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
};

} // namespace

const KernelTable kSse2Kernels = Kernels<Sse2Lanes>::Table("sse2");

} // namespace Quorvel::Core::StringNatives
