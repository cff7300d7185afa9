// Stack-trace entry points: raw return addresses captured with _Unwind_Backtrace, decoded on
// demand to function, file and line (platform/runtime/native_frames.h), and a scripted provider
// for exact-output tests.
// A frame is three words: {return address, 0, 0} or, from a script, {frame index, 1, script id}.
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/native_frames.h"
#include "platform/runtime/raw_arrays.h"
#include "platform/runtime/vcc_entry_points.h"
#include "platform/runtime/vcc_test_control.h"

namespace {

using Frame = VorneRuntime::NativeFrames::DecodedAddress;
using VorneRuntime::NativeFrames::DecodeAddress;

constexpr uint64_t kRealFrame = 0;
constexpr uint64_t kScriptedFrame = 1;
constexpr size_t kMaxFrames = 256;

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

void* NewTrace(const TypeInfo* rawArrayOfUInt64, size_t frames)
{
    return QV_VCC_NewArray64(rawArrayOfUInt64, static_cast<int64_t>(3 * frames));
}

uint64_t* Words(void* rawArray)
{
    return VorneRuntime::RawArrayElements<uint64_t>(rawArray);
}

using VorneRuntime::NewByteArray;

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
    // The caller's frames, outward: CaptureFrames' and this function's own are left out.
    uintptr_t pcs[kMaxFrames];
    size_t frames = VorneRuntime::NativeFrames::CaptureFrames(pcs, kMaxFrames, 2);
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
    return StackTraceData{NewByteArray(rawArrayOfUInt8, frame.className), NewByteArray(rawArrayOfUInt8, frame.methodName),
                          NewByteArray(rawArrayOfUInt8, frame.fileName), frame.lineNumber};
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
