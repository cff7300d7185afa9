// Native frames of the calling thread: return addresses captured with _Unwind_Backtrace, and
// their decoding to function, source file and line (libbacktrace over the DWARF data of the
// loaded objects, dladdr for the symbol alone without it). Shared by the exception stack traces
// and the trace library's stack walker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace VorneRuntime::NativeFrames {

// Up to `max` addresses of the calling thread's frames, innermost first, each pointing into its
// call instruction. The first `skip` frames are left out; CaptureFrames' own frame is frame 1.
size_t CaptureFrames(uintptr_t* pcs, size_t max, size_t skip);

struct DecodedAddress {
    std::string className;   // "a::B" of "a::B::method(args)"; empty for a free function
    std::string methodName;  // "method"; empty when no symbol covers the address
    std::string fileName;    // base name of the source file; empty without debug information
    int64_t lineNumber = -1; // -1 without a function, 0 with a function but no source position
};
DecodedAddress DecodeAddress(uintptr_t pc);

// Sets className and methodName from a demangled function name ("a::B<int>::method(args) const":
// "a::B<int>", "method"); a function template's return type and a function's parameters are no
// part of either, an operator's name is whole ("operator()", "operator<<").
void SplitQualifiedName(const std::string& name, DecodedAddress& frame);

// "a::B::method", or "method" alone; empty when the function is unknown.
std::string QualifiedName(const DecodedAddress& decoded);

} // namespace VorneRuntime::NativeFrames
