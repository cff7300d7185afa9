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

bool StartsWith(const std::string& text, size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The end of the operator name that starts at `at` ("operator" included): "operator()",
// "operator<<=", "operator new[]", "operator unsigned long" (a conversion ends at its list).
size_t OperatorNameEnd(const std::string& name, size_t at)
{
    size_t i = at + std::strlen("operator");
    if (StartsWith(name, i, "()")) {
        return i + 2;
    }
    if (i < name.size() && name[i] == ' ') {
        while (i < name.size() && name[i] != '(') {
            ++i;
        }
        return i;
    }
    while (i < name.size() && std::strchr("+-*/%^&|~!=<>,[]", name[i]) != nullptr) {
        ++i;
    }
    // "operator< <int>": the blank before an operator template's arguments is no separator.
    return StartsWith(name, i, " <") ? i + 1 : i;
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

// Scope and function of a demangled name, by the name's own structure: the function is
// the last component before the top-level parameter list; a return type (function templates)
// ends at the last top-level blank before the name; brackets of template arguments and
// "(anonymous namespace)" nest; an operator's name is one token, whatever characters it holds; a
// lambda's name ends at the parameter list of the function it is written in.
// "a::B<int>::method(args) const" gives "a::B<int>" and "method".
void SplitQualifiedName(const std::string& name, DecodedAddress& frame)
{
    size_t nameStart = 0;
    size_t lastSeparator = std::string::npos;
    size_t end = name.size();
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (depth == 0 && StartsWith(name, i, "operator") && (i == 0 || !IsIdentifierChar(name[i - 1])) &&
            !IsIdentifierChar(name[i + std::strlen("operator")])) {
            i = OperatorNameEnd(name, i) - 1;
            continue;
        }
        if (depth == 0 && StartsWith(name, i, "(anonymous namespace)")) {
            i += std::strlen("(anonymous namespace)") - 1;
            continue;
        }
        if (depth == 0 && c == '(') {
            end = i; // the parameter list
            break;
        }
        if (c == '<' || c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if ((c == '>' || c == ')' || c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && c == ' ') {
            nameStart = i + 1; // what came before is the return type
            lastSeparator = std::string::npos;
        } else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            lastSeparator = i;
            ++i;
        }
    }
    if (lastSeparator == std::string::npos) {
        frame.methodName = name.substr(nameStart, end - nameStart);
    } else {
        frame.className = name.substr(nameStart, lastSeparator - nameStart);
        frame.methodName = name.substr(lastSeparator + 2, end - lastSeparator - 2);
    }
}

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
