// qvtrace --check: the stream's consistency beyond its structure.
#include <cinttypes>

#include "tools/qvtrace/trace_sinks.h"

namespace Quorvel::QvTrace {

namespace {

// Checks ids and timestamps while records arrive, but resolves references only in Finish, because
// a stack or string may be defined after the record that uses it. Refer collects the uses, and
// Stack and String collect the definitions. Verdict relies on Finish having run, since that is
// where dropped stacks are counted.
std::string Text(const char* format, uint64_t value)
{
    char text[96];
    snprintf(text, sizeof(text), format, value);
    return text;
}

} // namespace

// Keeps the first offset for an id and lets a required use override an optional one. If byte 100
// uses stack 7 optionally and byte 200 requires it, the entry becomes offset 100, required.
void StreamChecker::Refer(std::unordered_map<uint64_t, Reference>& refs, uint64_t id, uint64_t offset, bool required)
{
    auto [it, added] = refs.try_emplace(id, Reference{offset, required});
    if (!added) {
        it->second.required = it->second.required || required;
    }
}

Status StreamChecker::Batch(const BatchRecord&)
{
    ++records_;
    return {};
}

Status StreamChecker::Event(const EventRecord& event)
{
    ++records_;
    ++events_;
    if (event.delta == 0) {
        return Status::Fault(event.offset, "timestamp does not increase (tick delta 0)");
    }
    if (event.hasStack) {
        // An event's own stack may be missing: Finish counts it as dropped instead of failing.
        Refer(stackRefs_, event.stackId, event.offset, false);
    }
    if (event.info->stackArgument >= 0) {
        // The index is in range because the decoder has already checked that the values cover the
        // arguments.
        Refer(stackRefs_, event.values[static_cast<size_t>(event.info->stackArgument)], event.offset, true);
    }
    return {};
}

Status StreamChecker::String(const StringRecord& string)
{
    ++records_;
    if (string.id == 0) {
        return Status::Fault(string.offset, "string id 0");
    }
    // try_emplace keeps the first definition and reports false for a repeated id, even if the text
    // is the same.
    if (!strings_.try_emplace(string.id, string.text).second) {
        return Status::Fault(string.offset, Text("string %" PRIu64 " defined twice", string.id));
    }
    return {};
}

Status StreamChecker::Stack(const StackRecord& stack)
{
    ++records_;
    if (stack.id == 0) {
        return Status::Fault(stack.offset, "stack id 0");
    }
    if (!stacks_.try_emplace(stack.id, static_cast<int>(stack.frames.size())).second) {
        return Status::Fault(stack.offset, Text("stack %" PRIu64 " defined twice", stack.id));
    }
    for (const StackFrame& frame : stack.frames) {
        // Frames have no offset of their own, so a missing string is reported at the stack record.
        Refer(stringRefs_, frame.functionId, stack.offset, true);
        Refer(stringRefs_, frame.fileId, stack.offset, true);
    }
    return {};
}

Status StreamChecker::Footer(const FooterRecord&)
{
    ++records_;
    footer_ = true;
    return {};
}

Status StreamChecker::Finish(uint64_t end)
{
    if (!footer_) {
        return Status::Fault(end, "no footer");
    }
    // The earliest undefined reference is the one reported.
    const char* what = nullptr;
    uint64_t missing = 0;
    uint64_t at = UINT64_MAX;
    for (const auto& [id, ref] : stringRefs_) {
        // The maps have no useful order, so the smallest offset is searched for; the strict
        // comparison keeps the first one met on a tie.
        if (ref.offset < at && strings_.find(id) == strings_.end()) {
            what = "string %" PRIu64 " not defined";
            missing = id;
            at = ref.offset;
        }
    }
    dropped_ = 0;
    for (const auto& [id, ref] : stackRefs_) {
        if (stacks_.find(id) != stacks_.end()) {
            continue;
        }
        if (!ref.required) {
            // Counts distinct ids, not events: three events with the same missing stack add one.
            ++dropped_;
        } else if (ref.offset < at) {
            what = "stack %" PRIu64 " not defined";
            missing = id;
            at = ref.offset;
        }
    }
    if (what != nullptr) {
        return Status::Fault(at, Text(what, missing));
    }
    return {};
}

std::string StreamChecker::Verdict() const
{
    char text[160];
    snprintf(text, sizeof(text),
             "trace ok: %" PRIu64 " records, %" PRIu64 " events, %zu strings, %zu stacks, %" PRIu64 " stacks dropped",
             records_, events_, strings_.size(), stacks_.size(), dropped_);
    return text;
}

} // namespace Quorvel::QvTrace
