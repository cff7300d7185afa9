// Stack-trace entry points: raw return addresses captured with _Unwind_Backtrace, decoded on
// demand to function, file and line (libbacktrace over the DWARF data of the loaded objects,
// dladdr for the symbol alone without it), and a scripted provider for exact-output tests.
// A frame is three words: {return address, 0, 0} or, from a script, {frame index, 1, script id}.
#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#if QV_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

#include "platform/runtime/vcc_test_control.h"

namespace {

constexpr uint64_t kRealFrame = 0;
constexpr uint64_t kScriptedFrame = 1;
constexpr size_t kMaxFrames = 256;

struct Frame {
    std::string className;
    std::string methodName;
    std::string fileName;
    int64_t lineNumber = -1;
};

// Scripts set so far; a script's frames stay decodable for the life of the process.
struct ScriptRegistry {
    std::mutex mutex;
    std::deque<std::vector<Frame>> scripts;
    int64_t active = -1;
};

ScriptRegistry& Scripts()
{
    static ScriptRegistry registry;
    return registry;
}

struct Capture {
    uint64_t* pcs;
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
    return capture->count < kMaxFrames ? _URC_NO_REASON : _URC_END_OF_STACK;
}

// Frames of the caller of QV_VCC_FillInStackTrace, outward: this function's and
// QV_VCC_FillInStackTrace's own frames are left out.
__attribute__((noinline)) size_t CaptureCallerFrames(uint64_t* pcs)
{
    Capture capture{pcs, 0, 2};
    _Unwind_Backtrace(CollectFrame, &capture);
    return capture.count;
}

void* NewTrace(const TypeInfo* rawArrayOfUInt64, size_t frames)
{
    return QV_VCC_NewArray64(rawArrayOfUInt64, static_cast<int64_t>(3 * frames));
}

uint64_t* Words(void* rawArray)
{
    return reinterpret_cast<uint64_t*>(static_cast<char*>(rawArray) + 16);
}

void* NewBytes(const TypeInfo* rawArrayOfUInt8, const std::string& text)
{
    void* array = QV_VCC_NewArray8(rawArrayOfUInt8, static_cast<int64_t>(text.size()));
    std::memcpy(static_cast<char*>(array) + 16, text.data(), text.size());
    return array;
}

// Splits a demangled name "a::B::method(args) const" into "a::B" and "method".
void SplitQualifiedName(const std::string& name, Frame& frame)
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

void SetFunction(const char* symbol, Frame& frame)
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
    auto* frame = static_cast<Frame*>(data);
    if (fileName != nullptr) {
        *frame = Frame{};
        frame->fileName = BaseName(fileName);
        frame->lineNumber = line;
        SetFunction(function, *frame);
    }
    return 0;
}

void TakeSymbol(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t)
{
    auto* frame = static_cast<Frame*>(data);
    if (frame->methodName.empty()) {
        SetFunction(symbol, *frame);
    }
}
#endif

Frame DecodeAddress(uintptr_t pc)
{
    Frame frame;
#if QV_HAVE_LIBBACKTRACE
    if (backtrace_state* state = DebugState()) {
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

} // namespace

void* QV_VCC_FillInStackTrace(const TypeInfo* rawArrayOfUInt64, void*)
{
    ScriptRegistry& scripts = Scripts();
    {
        std::lock_guard<std::mutex> lock(scripts.mutex);
        if (scripts.active >= 0) {
            size_t frames = scripts.scripts[static_cast<size_t>(scripts.active)].size();
            void* trace = NewTrace(rawArrayOfUInt64, frames);
            for (size_t i = 0; i < frames; ++i) {
                Words(trace)[3 * i] = i;
                Words(trace)[3 * i + 1] = kScriptedFrame;
                Words(trace)[3 * i + 2] = static_cast<uint64_t>(scripts.active);
            }
            return trace;
        }
    }
    uint64_t pcs[kMaxFrames];
    size_t frames = CaptureCallerFrames(pcs);
    void* trace = NewTrace(rawArrayOfUInt64, frames);
    for (size_t i = 0; i < frames; ++i) {
        Words(trace)[3 * i] = pcs[i];
        Words(trace)[3 * i + 1] = kRealFrame;
        Words(trace)[3 * i + 2] = 0;
    }
    return trace;
}

StackTraceData QV_VCC_DecodeStackTrace(uint64_t word0, uint64_t word1, uint64_t word2, const TypeInfo* rawArrayOfUInt8)
{
    Frame frame;
    if (word1 == kScriptedFrame) {
        ScriptRegistry& scripts = Scripts();
        std::lock_guard<std::mutex> lock(scripts.mutex);
        if (word2 < scripts.scripts.size() && word0 < scripts.scripts[word2].size()) {
            frame = scripts.scripts[word2][word0];
        }
    } else if (word1 == kRealFrame && word0 != 0) {
        frame = DecodeAddress(static_cast<uintptr_t>(word0));
    }
    return StackTraceData{NewBytes(rawArrayOfUInt8, frame.className), NewBytes(rawArrayOfUInt8, frame.methodName),
                          NewBytes(rawArrayOfUInt8, frame.fileName), frame.lineNumber};
}

void QvStandIn_ScriptStackTrace(const QvScriptedFrame* frames, int64_t count)
{
    ScriptRegistry& scripts = Scripts();
    std::lock_guard<std::mutex> lock(scripts.mutex);
    if (frames == nullptr || count <= 0) {
        scripts.active = -1;
        return;
    }
    std::vector<Frame>& script = scripts.scripts.emplace_back();
    for (int64_t i = 0; i < count; ++i) {
        auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
        script.push_back(Frame{text(frames[i].className), text(frames[i].methodName), text(frames[i].fileName),
                               frames[i].lineNumber});
    }
    scripts.active = static_cast<int64_t>(scripts.scripts.size() - 1);
}
