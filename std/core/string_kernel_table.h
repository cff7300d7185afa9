// The vector kernels of the string natives as one table per instruction set, and what every
// kernel object shares: the hand-over to the two-way matcher and its work budget. Kernel objects
// compiled for an instruction set beyond the baseline include only this header and
// string_kernels.h, so that no inline code of theirs can stand in for the baseline's.
#pragma once

#include <cstdint>

namespace Quorvel::Core::StringNatives {

struct KernelTable {
    const char* name;
    // Lowest index of needle (needleLen >= 2) in haystack (haystackLen >= needleLen), or -1.
    int64_t (*find)(const uint8_t* haystack, int64_t haystackLen, const uint8_t* needle, int64_t needleLen);
    // nonContinuationCount and indexesOfByte take len >= 1; the byte searches and the count take
    // any len (below 1: -1, or count 0).
    int64_t (*nonContinuationCount)(const uint8_t* data, int64_t len);
    int64_t (*indexOfByte)(const uint8_t* data, int64_t len, uint8_t byte);
    int64_t (*lastIndexOfByte)(const uint8_t* data, int64_t len, uint8_t byte);
    int64_t (*countOfByte)(const uint8_t* data, int64_t len, uint8_t byte);
    // Stores the index of every occurrence in ascending order from out[0]; returns their number.
    int64_t (*indexesOfByte)(const uint8_t* data, int64_t len, uint8_t byte, int64_t* out);
};

extern const KernelTable kScalarKernels;
#if defined(__x86_64__)
extern const KernelTable kSse2Kernels;
extern const KernelTable kAvx2Kernels;
#elif defined(__aarch64__)
extern const KernelTable kNeonKernels;
#endif

// Work budget of the first/last-byte filter of needles above 16 bytes (shorter ones cost at most
// one vector compare per needle byte and block): every candidate that fails its compare is charged
// the needle length; once the charges pass kBudgetSlack + 2 * needleLen + kBudgetPerPosition *
// (candidate position), the rest of the search goes to the two-way matcher, which starts at the
// first position not yet ruled out. Total work stays linear in haystackLen + needleLen.
inline constexpr int64_t kBudgetSlack = 4096;
inline constexpr int64_t kBudgetPerPosition = 4;

// Lowest index of needle in haystack[from ..), by two-way matching (linear, no allocation).
int64_t TwoWayFindFrom(const uint8_t* haystack, int64_t haystackLen, const uint8_t* needle, int64_t needleLen,
                       int64_t from);

} // namespace Quorvel::Core::StringNatives
