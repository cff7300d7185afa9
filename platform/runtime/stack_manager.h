// What the frame walker asks the managed core about a pc: whether it lies in the runtime
// library's code, and the interpreter's questions (this runtime has no interpreter: no pc is
// interpreter code or one of its stubs).
#pragma once

#include <cstdint>

namespace VorneRuntime {

class StackManager {
public:
    // pc lies in the executable code of the module that holds the runtime (libquorvel-runtime.so,
    // or the program when the runtime is linked into it).
    static bool IsRuntimeFrame(const uint32_t* pc);
    static bool IsInterpreterCodeAddr(const uint32_t* pc) { return false; }
};

inline bool IsC2IStubAddr(const uint32_t* pc)
{
    return false;
}
inline bool IsI2NStubAddr(const uint32_t* pc)
{
    return false;
}
inline bool IsI2IAdapterStartAddr(const uint32_t* pc)
{
    return false;
}

} // namespace VorneRuntime
