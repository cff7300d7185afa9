// Thread snapshots: id, name and state of every live user thread; the calling thread's frames
// decoded as QV_VCC_DecodeStackTrace decodes them. Other threads' stacks are not captured: their
// records carry no frames.
#include <string>
#include <vector>

#include "platform/runtime/native_frames.h"
#include "platform/runtime/qvthread_handles.h"
#include "platform/runtime/raw_arrays.h"
#include "platform/runtime/vcc_entry_points.h"

using VorneRuntime::NewByteArray;
using VorneRuntime::QVThreadFacts;
using VorneRuntime::QVThreadHandles;
using VorneRuntime::RawArrayElements;

namespace {

// Turns thread facts and return addresses into snapshot records built from raw arrays. Both entry
// points share NewFrames, which decodes addresses into a frame array, and Fill, which writes one
// record. The all-threads path makes an array of records from the live list, while the
// current-thread path captures a stack and fills the caller's record. This limit bounds that
// capture.
constexpr size_t MAX_FRAMES = 256;

void* NewFrames(const TypeInfo* rawArrayOfStackTraceData, const uintptr_t* pcs, size_t count,
                const TypeInfo* rawArrayOfUInt8)
{
    // A count of 0 still yields an array, of length 0, and pcs is then not read and may be null.
    void* array = QV_VCC_NewArrayGeneric(rawArrayOfStackTraceData, sizeof(StackTraceData), static_cast<int64_t>(count));
    for (size_t i = 0; i < count; ++i) {
        // The zero second word marks a native return address, so the decoder looks the address up
        // rather than consulting a script.
        RawArrayElements<StackTraceData>(array)[i] = QV_VCC_DecodeStackTrace(pcs[i], 0, 0, rawArrayOfUInt8);
    }
    return array;
}

void Fill(ThreadSnapshotInfo* info, const QVThreadFacts& facts, void* frames, const TypeInfo* rawArrayOfUInt8)
{
    info->name = NewByteArray(rawArrayOfUInt8, facts.name);
    info->id = facts.id;
    info->stackTrace = frames;
    info->state = facts.state;
}

} // namespace

void* QV_VCC_GetAllThreadSnapshot(const TypeInfo* rawArrayOfInfo, const TypeInfo* rawArrayOfStackTraceData,
                                  const TypeInfo* rawArrayOfUInt8)
{
    std::vector<QVThreadFacts> all = QVThreadHandles::AllLive();
    // Sized from the same list the loop walks, so each index has its record.
    void* array = QV_VCC_NewArrayGeneric(rawArrayOfInfo, sizeof(ThreadSnapshotInfo), static_cast<int64_t>(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        void* frames = NewFrames(rawArrayOfStackTraceData, nullptr, 0, rawArrayOfUInt8);
        Fill(&RawArrayElements<ThreadSnapshotInfo>(array)[i], all[i], frames, rawArrayOfUInt8);
    }
    return array;
}

void QV_VCC_GetCurrentThreadSnapshot(ThreadSnapshotInfo* info, const TypeInfo* rawArrayOfStackTraceData,
                                     const TypeInfo* rawArrayOfUInt8)
{
    if (info == nullptr) {
        return;
    }
    // The caller's frames, outward: CaptureFrames' and this function's own are left out.
    uintptr_t pcs[MAX_FRAMES];
    size_t count = VorneRuntime::NativeFrames::CaptureFrames(pcs, MAX_FRAMES, 2);
    // These values stand when the caller is not a user thread: id 0, running, empty name.
    QVThreadFacts facts{0, VorneRuntime::QVTHREAD_CODE_RUNNING, {}};
    if (QV_QVThread* self = QV_QVThreadSelf()) {
        facts.id = static_cast<int64_t>(QV_QVThreadGetId(self));
        facts.name = QVThreadHandles::Name(QVThreadHandles::Current());
    }
    // Just the first count entries of pcs are set, so count must travel with the buffer.
    Fill(info, facts, NewFrames(rawArrayOfStackTraceData, pcs, count, rawArrayOfUInt8), rawArrayOfUInt8);
}
