// The string kernels on 16 NEON lanes (AArch64). A compare's lane mask narrows to 4 bits a lane
// (shift right and narrow by 4); one of them is kept, so lane i is bit 4i + 3.
#include <arm_neon.h>

#include "std/core/string_kernels.h"

namespace Quorvel::Core::StringNatives {
namespace {

struct NeonLanes {
    static constexpr int64_t kWidth = 16;
    static constexpr int kLaneShift = 2;
    using Vec = uint8x16_t;

    static Vec Load(const uint8_t* p) { return vld1q_u8(p); }
    static Vec Splat(uint8_t b) { return vdupq_n_u8(b); }
    static Vec Eq(Vec a, Vec b) { return vceqq_u8(a, b); }
    static Vec And(Vec a, Vec b) { return vandq_u8(a, b); }
    static Vec Or(Vec a, Vec b) { return vorrq_u8(a, b); }
    static Vec NonContinuation(Vec v) { return vcgtq_s8(vreinterpretq_s8_u8(v), vdupq_n_s8(-65)); }
    static uint64_t Bits(Vec v)
    {
        const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(v), 4);
        return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0) & 0x8888888888888888ull;
    }
    static Vec Zero() { return vdupq_n_u8(0); }
    static Vec Sub(Vec acc, Vec v) { return vsubq_u8(acc, v); }
    static uint64_t SumBytes(Vec acc) { return vaddlvq_u8(acc); }
};

} // namespace

const KernelTable kNeonKernels = Kernels<NeonLanes>::Table("neon");

} // namespace Quorvel::Core::StringNatives
