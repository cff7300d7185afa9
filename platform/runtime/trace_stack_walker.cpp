// The trace library's stack walker: real walks of the calling thread and a scripted mode.
#include "platform/runtime/trace_stack_walker.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/native_frames.h"

namespace {

using namespace VorneRuntime::NativeFrames;

// The walker fills the caller's arrays either from a script or from a real walk of the calling
// thread. A real walk captures raw return addresses, drops the leading frames of a plug-in caller
// and turns each remaining address into an offset, a function name, a file name and a line. The
// script is shared by all threads under its mutex, and setting one diverts later requests until a
// negative count clears it.
constexpr int32_t kScriptMaxFrames = 16;

// The two flags keep a null name apart from an empty one, which a std::string alone cannot do.
struct ScriptFrame {
    uint32_t pc;
    bool hasFunction;
    std::string functionName;
    bool hasFile;
    std::string fileName;
    uint32_t line;
};

// After QvStandIn_ScriptTraceStack, count equals frames.size(), so the walk can index frames up to
// count.
struct Script {
    std::mutex mutex;
    bool active = false;
    std::vector<ScriptFrame> frames;
    int32_t count = 0;
};

Script& TheScript()
{
    static Script script;
    return script;
}

char* Copy(const std::string& text)
{
    return strdup(text.c_str());
}

// Called with the script's mutex held. With a count of 16 it writes 16 pcs but 15 names and lines,
// and still returns 16.
int32_t ScriptedWalk(Script& script, uint32_t pcs[16], char* functionNames[15], char* fileNames[15], uint32_t lines[15])
{
    for (int32_t i = 0; i < script.count && i < kScriptMaxFrames; ++i) {
        const ScriptFrame& frame = script.frames[static_cast<size_t>(i)];
        pcs[i] = frame.pc;
        if (i < QV_STACK_INFO_MAX_FRAMES) {
            functionNames[i] = frame.hasFunction ? Copy(frame.functionName) : nullptr;
            fileNames[i] = frame.hasFile ? Copy(frame.fileName) : nullptr;
            lines[i] = frame.line;
        }
    }
    return script.count;
}

// Base address of the object that holds `address`, or null.
const void* ObjectBase(const void* address, const char** path = nullptr)
{
    Dl_info info{};
    // dladdr returns 0 when no loaded object holds the address; path then keeps the caller's
    // initial value.
    if (dladdr(address, &info) == 0) {
        return nullptr;
    }
    if (path != nullptr) {
        *path = info.dli_fname;
    }
    return info.dli_fbase;
}

std::string ObjectBaseName(const char* path)
{
    if (path == nullptr || *path == '\0') {
        return "?";
    }
    // "/usr/lib/libx.so" gives "libx.so"; a path without a slash is returned whole.
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

int32_t RealWalk(const uintptr_t* raw, size_t count, const void* callerBase, uint32_t pcs[16], char* functionNames[15],
                 char* fileNames[15], uint32_t lines[15])
{
    const void* ownBase = ObjectBase(reinterpret_cast<const void*>(&RealWalk));
    // AT_PHDR is the address of the main program's headers, so looking it up yields the main
    // program's base.
    const void* mainBase = ObjectBase(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    size_t first = 0;
    if (callerBase != nullptr && callerBase != ownBase && callerBase != mainBase) {
        // Only the unbroken run of caller frames at the start is skipped; frames of the same
        // library further out stay. If every frame belongs to it, the walk returns 0.
        while (first < count && ObjectBase(reinterpret_cast<const void*>(raw[first])) == callerBase) {
            ++first;
        }
    }
    int32_t n = 0;
    for (size_t i = first; i < count && n < QV_STACK_INFO_MAX_FRAMES; ++i, ++n) {
        const char* path = nullptr;
        const void* base = ObjectBase(reinterpret_cast<const void*>(raw[i]), &path);
        // With base 0x7f0000000000, address 0x7f0000001234 gives 0x1234. When no object holds the
        // address, base is null and the offset is the address itself.
        uintptr_t offset = raw[i] - reinterpret_cast<uintptr_t>(base);
        DecodedAddress decoded = DecodeAddress(raw[i]);
        std::string function = QualifiedName(decoded);
        pcs[n] = static_cast<uint32_t>(offset);
        functionNames[n] = Copy(function.empty() ? "?" : function);
        fileNames[n] = Copy(ObjectBaseName(path));
        lines[n] = decoded.lineNumber > 0 ? static_cast<uint32_t>(decoded.lineNumber) : 0;
    }
    return n;
}

} // namespace

// Kept out of line so that it has a frame of its own: both the return address and the number of
// frames skipped below depend on that.
extern "C" __attribute__((noinline)) int32_t QV_VCC_InitQVthreadStackInfo(uint32_t request, QV_QVThread*,
                                                                          uint32_t pcs[16], char* functionNames[15],
                                                                          char* fileNames[15], uint32_t lines[15])
{
    if (request != QV_STACK_INFO_REQUEST || pcs == nullptr || functionNames == nullptr || fileNames == nullptr ||
        lines == nullptr) {
        return 0;
    }
    Script& script = TheScript();
    {
        // The lock covers the scripted answer only; a real walk runs after it is released.
        std::lock_guard<std::mutex> guard(script.mutex);
        if (script.active) {
            return ScriptedWalk(script, pcs, functionNames, fileNames, lines);
        }
    }
    const void* callerBase = ObjectBase(__builtin_return_address(0));
    // Frames from the caller outward: CaptureFrames' and this function's own are left out;
    // room for the caller's library frames that are skipped.
    uintptr_t raw[64];
    size_t count = CaptureFrames(raw, 64, 2);
    return RealWalk(raw, count, callerBase, pcs, functionNames, fileNames, lines);
}

extern "C" void QvStandIn_ScriptTraceStack(const QvTraceStackFrame* frames, int32_t count)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> guard(script.mutex);
    script.frames.clear();
    // Null frames with a positive count become an active script of no frames, so the walker
    // returns 0.
    if (frames == nullptr && count > 0) {
        count = 0;
    }
    script.active = count >= 0;
    // 20 is cut to 16; -1 becomes 0 and, by the line above, leaves the script inactive.
    script.count = count < 0 ? 0 : (count > kScriptMaxFrames ? kScriptMaxFrames : count);
    for (int32_t i = 0; i < script.count; ++i) {
        const QvTraceStackFrame& frame = frames[i];
        // The names are copied, so the test's frames need not outlive this call.
        script.frames.push_back(ScriptFrame{
            frame.pc, frame.functionName != nullptr, frame.functionName != nullptr ? frame.functionName : "",
            frame.fileName != nullptr, frame.fileName != nullptr ? frame.fileName : "", frame.line});
    }
}
