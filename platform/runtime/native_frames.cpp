// Capture and decoding of native frames (see native_frames.h).
#include "platform/runtime/native_frames.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#if QV_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

namespace VorneRuntime::NativeFrames {

namespace {

struct Capture {
    uintptr_t* pcs;
    size_t max;
    size_t count;
    size_t skip;
};

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* data)
{
    auto* capture = static_cast<Capture*>(data);
    int beforeInstruction = 0;
    uintptr_t pc = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (pc == 0) {
        return _URC_END_OF_STACK;
    }
    if (capture->skip > 0) {
        --capture->skip;
        return _URC_NO_REASON;
    }
    // A return address points after the call; one byte back lies inside the call instruction.
    capture->pcs[capture->count++] = beforeInstruction != 0 ? pc : pc - 1;
    return capture->count < capture->max ? _URC_NO_REASON : _URC_END_OF_STACK;
}

// Splits a demangled name "a::B::method(args) const" into "a::B" and "method".
void SplitQualifiedName(const std::string& name, DecodedAddress& frame)
{
    size_t end = name.size();
    int angle = 0;
    int paren = 0;
    size_t lastTopParen = std::string::npos;
    size_t lastSeparator = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<') {
            ++angle;
        } else if (c == '>') {
            --angle;
        } else if (c == '(') {
            if (paren == 0 && angle == 0) {
                lastTopParen = i;
            }
            ++paren;
        } else if (c == ')') {
            --paren;
        }
    }
    if (lastTopParen != std::string::npos && lastTopParen > 0) {
        end = lastTopParen;
    }
    angle = 0;
    paren = 0;
    for (size_t i = 0; i + 1 < end; ++i) {
        char c = name[i];
        angle += c == '<' ? 1 : (c == '>' ? -1 : 0);
        paren += c == '(' ? 1 : (c == ')' ? -1 : 0);
        if (angle == 0 && paren == 0 && c == ':' && name[i + 1] == ':') {
            lastSeparator = i;
        }
    }
    if (lastSeparator == std::string::npos) {
        frame.methodName = name.substr(0, end);
    } else {
        frame.className = name.substr(0, lastSeparator);
        frame.methodName = name.substr(lastSeparator + 2, end - lastSeparator - 2);
    }
}

void SetFunction(const char* symbol, DecodedAddress& frame)
{
    if (symbol == nullptr || *symbol == '\0') {
        return;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    SplitQualifiedName(status == 0 && demangled != nullptr ? demangled : symbol, frame);
    std::free(demangled);
}

std::string BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

#if QV_HAVE_LIBBACKTRACE
void IgnoreError(void*, const char*, int) {}

backtrace_state* DebugState()
{
    static backtrace_state* state = backtrace_create_state(nullptr, 1, IgnoreError, nullptr);
    return state;
}

// Reports come innermost (inlined) first; the last one is the function that holds the address,
// with the line in it: that one is kept.
int TakeOutermostLocation(void* data, uintptr_t, const char* fileName, int line, const char* function)
{
    auto* frame = static_cast<DecodedAddress*>(data);
    if (fileName != nullptr) {
        *frame = DecodedAddress{};
        frame->fileName = BaseName(fileName);
        frame->lineNumber = line;
        SetFunction(function, *frame);
    }
    return 0;
}

void TakeSymbol(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t)
{
    auto* frame = static_cast<DecodedAddress*>(data);
    if (frame->methodName.empty()) {
        SetFunction(symbol, *frame);
    }
}
#endif

} // namespace

__attribute__((noinline)) size_t CaptureFrames(uintptr_t* pcs, size_t max, size_t skip)
{
    if (pcs == nullptr || max == 0) {
        return 0;
    }
    // Frame 1 is this function's own.
    Capture capture{pcs, max, 0, skip};
    _Unwind_Backtrace(CollectFrame, &capture);
    return capture.count;
}

DecodedAddress DecodeAddress(uintptr_t pc)
{
    DecodedAddress frame;
#if QV_HAVE_LIBBACKTRACE
    if (backtrace_state* state = DebugState()) {
        // One decode at a time: the decoder is GCC's prebuilt library, whose lock-free state is
        // invisible to the thread sanitizer; decoding is on demand, never on a hot path.
        static std::mutex decoding;
        std::lock_guard<std::mutex> guard(decoding);
        backtrace_pcinfo(state, pc, TakeOutermostLocation, IgnoreError, &frame);
        if (frame.methodName.empty()) {
            backtrace_syminfo(state, pc, TakeSymbol, IgnoreError, &frame);
        }
    }
#endif
    if (frame.methodName.empty()) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(pc), &info) != 0) {
            SetFunction(info.dli_sname, frame);
        }
    }
    if (frame.fileName.empty()) {
        // No source position: line 0 with an empty file when the function is known, else -1.
        frame.lineNumber = frame.methodName.empty() ? -1 : 0;
    }
    return frame;
}

std::string QualifiedName(const DecodedAddress& decoded)
{
    if (decoded.className.empty() || decoded.methodName.empty()) {
        return decoded.methodName;
    }
    return decoded.className + "::" + decoded.methodName;
}

} // namespace VorneRuntime::NativeFrames
