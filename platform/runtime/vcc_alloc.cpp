// Allocation entry points: objects and raw arrays created by MObject in the unit heap,
// zero-filled, never null.
#include "platform/runtime/implicit_exceptions.h"
#include "platform/runtime/unit_heap.h"
#include "platform/runtime/vcc_test_control.h"
#include "runtime/src/object_alloc.h"

namespace {

using VorneRuntime::MObject;

constexpr int64_t kRawArrayHeader = 16;

// Out of memory (or an impossible size): the package's raiser throws; nothing returns null.
[[noreturn]] void RaiseOutOfMemory()
{
    VorneRuntime::RaiseImplicitException(VorneRuntime::IMPLICIT_OUT_OF_MEMORY, nullptr,
                                         "Out of memory: allocation failed and no raiser is registered");
}

// An object of size bytes (at least the header). Sizes below 0 are no object's, sizes beyond
// 32 bits are more than one object may take.
template <MObject* (*Create)(TypeInfo*, uint32_t)>
void* Allocate(const TypeInfo* typeInfo, int64_t size)
{
    if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) {
        RaiseOutOfMemory();
    }
    if (size < static_cast<int64_t>(sizeof(void*))) {
        size = sizeof(void*); // room for the header
    }
    MObject* object = Create(const_cast<TypeInfo*>(typeInfo), static_cast<uint32_t>(size));
    if (object == nullptr) {
        RaiseOutOfMemory();
    }
    return object;
}

MObject* CreateObject(TypeInfo* ti, uint32_t size)
{
    return MObject::NewObject(ti, size);
}

void* AllocateArray(const TypeInfo* rawArrayType, int64_t elementSize, int64_t length)
{
    if (length < 0 || elementSize < 0 || (elementSize != 0 && length > (INT64_MAX - kRawArrayHeader) / elementSize)) {
        RaiseOutOfMemory();
    }
    void* array = Allocate<&CreateObject>(rawArrayType, kRawArrayHeader + elementSize * length);
    *reinterpret_cast<int64_t*>(static_cast<char*>(array) + 8) = length;
    return array;
}

} // namespace

void* QV_VCC_NewObject(const TypeInfo* typeInfo, int64_t size)
{
    return Allocate<&CreateObject>(typeInfo, size);
}

void* QV_VCC_NewPinnedObject(const TypeInfo* typeInfo, int64_t size, int64_t)
{
    return Allocate<&MObject::NewPinnedObject>(typeInfo, size);
}

void* QV_VCC_NewArray8(const TypeInfo* rawArrayType, int64_t length)
{
    return AllocateArray(rawArrayType, 1, length);
}

void* QV_VCC_NewArray16(const TypeInfo* rawArrayType, int64_t length)
{
    return AllocateArray(rawArrayType, 2, length);
}

void* QV_VCC_NewArray32(const TypeInfo* rawArrayType, int64_t length)
{
    return AllocateArray(rawArrayType, 4, length);
}

void* QV_VCC_NewArray64(const TypeInfo* rawArrayType, int64_t length)
{
    return AllocateArray(rawArrayType, 8, length);
}

void* QV_VCC_NewObjArray(const TypeInfo* rawArrayType, int64_t length)
{
    return AllocateArray(rawArrayType, sizeof(void*), length);
}

void* QV_VCC_NewArray(const TypeInfo* rawArrayType, int64_t length)
{
    return AllocateArray(rawArrayType, rawArrayType != nullptr ? rawArrayType->size : 0, length);
}

void* QV_VCC_NewArrayGeneric(const TypeInfo* rawArrayType, int64_t elementSize, int64_t length)
{
    return AllocateArray(rawArrayType, elementSize, length);
}

int64_t QvStandIn_AllocatedBytes()
{
    return static_cast<int64_t>(VorneRuntime::UnitHeap::Process().GetAllocatedSize());
}

void QvStandIn_FailNextAllocations(int64_t count)
{
    VorneRuntime::UnitHeap::Process().FailNext(count);
}
