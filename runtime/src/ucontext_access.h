// The interrupted position in a signal handler's context: the instruction pointer and the frame
// pointer (RIP and RBP on x86-64; pc and x29 on AArch64; pc and the Thumb frame pointer r7 on
// 32-bit ARM).
#pragma once

#include <ucontext.h>

#include <cstdint>

namespace VorneRuntime {

const uint32_t* GetPCFromUContext(const ucontext_t& context);
void* GetFAFromUContext(const ucontext_t& context);

} // namespace VorneRuntime
