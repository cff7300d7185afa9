// Stack-trace entry points: raw return addresses captured with _Unwind_Backtrace, decoded on
// demand to function, file and line (platform/runtime/native_frames.h) in the language's names,
// and a scripted provider for exact-output tests.
// A frame is three words: {return address, 0, 0} or, from a script, {frame index, 1, script id}.
// A capture cut at the frame limit carries one more word, 2: frames are missing at the outer end.
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/runtime/collector.h"
#include "platform/runtime/native_frames.h"
#include "platform/runtime/package_registry.h"
#include "platform/runtime/raw_arrays.h"
#include "platform/runtime/vcc_entry_points.h"
#include "platform/runtime/vcc_test_control.h"

namespace {

using Frame = VorneRuntime::NativeFrames::DecodedAddress;
using VorneRuntime::NativeFrames::DecodeAddress;

constexpr uint64_t kRealFrame = 0;
constexpr uint64_t kScriptedFrame = 1;
constexpr size_t kMaxFrames = 256;
constexpr uint64_t kFoldedAtTheBottom = 2;

struct Script {
    std::vector<Frame> frames;
    std::optional<uint64_t> foldWord;
};

// Scripts set so far; a script's frames stay decodable for the life of the process.
struct ScriptRegistry {
    std::mutex mutex;
    std::deque<Script> scripts;
    int64_t active = -1;
};

ScriptRegistry& Scripts()
{
    static ScriptRegistry registry;
    return registry;
}

void* NewTrace(const TypeInfo* rawArrayOfUInt64, size_t frames, bool folded)
{
    return QV_VCC_NewArray64(rawArrayOfUInt64, static_cast<int64_t>(3 * frames + (folded ? 1 : 0)));
}

uint64_t* Words(void* rawArray)
{
    return VorneRuntime::RawArrayElements<uint64_t>(rawArray);
}

using VorneRuntime::NewByteArray;

// "Worker" of "tests:Worker".
std::string LanguageName(const TypeInfo* ti)
{
    std::string name = ti->name != nullptr ? ti->name : "";
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The class names of the loaded packages' class records and of the type infos tests register.
std::unordered_set<std::string> PackageClassNames()
{
    using VorneRuntime::MetadataSection;
    std::unordered_set<std::string> names;
    for (const VorneRuntime::LoadedPackage& package : VorneRuntime::PackageRegistry::Instance().Packages()) {
        const auto& section = package.image.Section(MetadataSection::TypeInfo);
        if (section.IsAbsent()) {
            continue;
        }
        const auto* records = reinterpret_cast<const TypeInfo*>(section.start);
        for (size_t i = 0; i < section.size / sizeof(TypeInfo); ++i) {
            if (records[i].kind == VorneRuntime::TypeKind::Class) {
                names.insert(LanguageName(&records[i]));
            }
        }
    }
    for (const TypeInfo* ti : VorneRuntime::Collector::Instance().KnownTypeInfos()) {
        names.insert(LanguageName(ti));
    }
    return names;
}

// The innermost component of a C++ scope, without template arguments: "Box" of "a::b::Box<long>".
std::string InnermostComponent(const std::string& scope)
{
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i + 1 < scope.size(); ++i) {
        const char c = scope[i];
        depth += (c == '<' || c == '(') ? 1 : ((c == '>' || c == ')') ? -1 : 0);
        if (depth == 0 && c == ':' && scope[i + 1] == ':') {
            start = i + 2;
        }
    }
    std::string component = scope.substr(start);
    return component.substr(0, component.find('<'));
}

// The language's names of a native frame: the class is the package class the C++ scope names,
// namespaces dropped; any other scope reads as a free function's. A constructor's method is
// "<Class>::init", so that the frames of the exception constructors are recognisable.
void UseLanguageNames(Frame& frame)
{
    const std::string component = InnermostComponent(frame.className);
    if (!component.empty() && PackageClassNames().count(component) != 0) {
        frame.className = component;
        if (frame.methodName == "init") {
            frame.methodName = component + "::init";
        }
    } else {
        frame.className.clear();
    }
}

void* ScriptedTrace(const TypeInfo* rawArrayOfUInt64, const Script& script, uint64_t id)
{
    const size_t frames = script.frames.size();
    void* trace = NewTrace(rawArrayOfUInt64, frames, script.foldWord.has_value());
    for (size_t i = 0; i < frames; ++i) {
        Words(trace)[3 * i] = i;
        Words(trace)[3 * i + 1] = kScriptedFrame;
        Words(trace)[3 * i + 2] = id;
    }
    if (script.foldWord.has_value()) {
        Words(trace)[3 * frames] = *script.foldWord;
    }
    return trace;
}

} // namespace

void* QV_VCC_FillInStackTrace(const TypeInfo* rawArrayOfUInt64, void*)
{
    ScriptRegistry& scripts = Scripts();
    {
        std::lock_guard<std::mutex> lock(scripts.mutex);
        if (scripts.active >= 0) {
            const auto id = static_cast<size_t>(scripts.active);
            return ScriptedTrace(rawArrayOfUInt64, scripts.scripts[id], id);
        }
    }
    // The caller's frames, outward: CaptureFrames' and this function's own are left out. One
    // frame beyond the limit tells a cut capture.
    uintptr_t pcs[kMaxFrames + 1];
    size_t frames = VorneRuntime::NativeFrames::CaptureFrames(pcs, kMaxFrames + 1, 2);
    const bool folded = frames > kMaxFrames;
    frames = folded ? kMaxFrames : frames;
    void* trace = NewTrace(rawArrayOfUInt64, frames, folded);
    for (size_t i = 0; i < frames; ++i) {
        Words(trace)[3 * i] = pcs[i];
        Words(trace)[3 * i + 1] = kRealFrame;
        Words(trace)[3 * i + 2] = 0;
    }
    if (folded) {
        Words(trace)[3 * frames] = kFoldedAtTheBottom;
    }
    return trace;
}

StackTraceData QV_VCC_DecodeStackTrace(uint64_t word0, uint64_t word1, uint64_t word2, const TypeInfo* rawArrayOfUInt8)
{
    Frame frame;
    if (word1 == kScriptedFrame) {
        ScriptRegistry& scripts = Scripts();
        std::lock_guard<std::mutex> lock(scripts.mutex);
        if (word2 < scripts.scripts.size() && word0 < scripts.scripts[word2].frames.size()) {
            frame = scripts.scripts[word2].frames[word0];
        }
    } else if (word1 == kRealFrame && word0 != 0) {
        frame = DecodeAddress(static_cast<uintptr_t>(word0));
        UseLanguageNames(frame);
    }
    return StackTraceData{NewByteArray(rawArrayOfUInt8, frame.className),
                          NewByteArray(rawArrayOfUInt8, frame.methodName),
                          NewByteArray(rawArrayOfUInt8, frame.fileName), frame.lineNumber};
}

namespace {

void SetScript(const QvScriptedFrame* frames, int64_t count, std::optional<uint64_t> foldWord)
{
    ScriptRegistry& scripts = Scripts();
    std::lock_guard<std::mutex> lock(scripts.mutex);
    Script& script = scripts.scripts.emplace_back();
    script.foldWord = foldWord;
    for (int64_t i = 0; i < count; ++i) {
        auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
        script.frames.push_back(Frame{text(frames[i].className), text(frames[i].methodName), text(frames[i].fileName),
                                      frames[i].lineNumber});
    }
    scripts.active = static_cast<int64_t>(scripts.scripts.size() - 1);
}

} // namespace

void QvStandIn_ScriptStackTrace(const QvScriptedFrame* frames, int64_t count)
{
    if (frames == nullptr || count <= 0) {
        ScriptRegistry& scripts = Scripts();
        std::lock_guard<std::mutex> lock(scripts.mutex);
        scripts.active = -1;
        return;
    }
    SetScript(frames, count, std::nullopt);
}

void QvStandIn_ScriptFoldedStackTrace(const QvScriptedFrame* frames, int64_t count, uint64_t foldWord)
{
    SetScript(frames, frames != nullptr && count > 0 ? count : 0, foldWord);
}
