// Which kernel table the string natives run: the best one the processor supports, chosen once
// (x86-64: AVX2 when the processor has it and the system saves its registers, else SSE2;
// AArch64: NEON; 32-bit ARM: scalar). Tests force each path in turn; nothing else does.
#pragma once

#include <atomic>
#include <cstdint>

#include "std/core/string_kernel_table.h"

namespace Quorvel::Core::StringNatives {

enum class VectorPath : uint8_t { Scalar, Sse2, Avx2, Neon };

// Never null: before the first call, a table whose entries detect the path and run there.
extern std::atomic<const KernelTable*> g_activeKernels;
// Makes the detected table the active one unless a path was forced; returns the active table.
const KernelTable* DetectKernels();

inline const KernelTable& ActiveKernels()
{
    return *g_activeKernels.load(std::memory_order_acquire);
}

// Test control. Stores the paths this processor runs (in the order Scalar, Sse2, Avx2, Neon)
// and returns their number.
int RunnableVectorPaths(VectorPath (&paths)[4]);
// Runs path from now on; false (nothing changed) when the processor cannot run it.
bool ForceVectorPath(VectorPath path);
// Back to the detected path.
void UseDetectedVectorPath();
// Back to the state before the first call: the next call of any native detects the path.
void UndoKernelChoice();
// How many searches have handed over to the two-way matcher so far.
uint64_t TwoWayHandOvers();

} // namespace Quorvel::Core::StringNatives
