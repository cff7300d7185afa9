// Allocation entry points: objects and raw arrays, zero-filled, never null.
#include <atomic>

#include "platform/runtime/vcc_test_control.h"
#include "platform/runtime/vcc_heap.h"

namespace {

using VorneRuntime::StandIn::Fatal;
using VorneRuntime::StandIn::HeapAllocate;

constexpr int64_t kRawArrayHeader = 16;
constexpr int64_t kOutOfMemory = 0;

std::atomic<ImplicitExceptionRaiser> g_raiser{nullptr};

// Out of memory (or an impossible size): the package's raiser throws; nothing returns null.
[[noreturn]] void RaiseOutOfMemory()
{
    if (ImplicitExceptionRaiser raiser = g_raiser.load(std::memory_order_acquire)) {
        raiser(kOutOfMemory, nullptr);
    }
    Fatal("Out of memory: allocation failed and no raiser is registered");
}

void* Allocate(const TypeInfo* typeInfo, int64_t size)
{
    if (size < 0) {
        RaiseOutOfMemory(); // a size no object can have
    }
    if (size < static_cast<int64_t>(sizeof(void*))) {
        size = sizeof(void*); // room for the header
    }
    void* block = static_cast<uint64_t>(size) <= SIZE_MAX ? HeapAllocate(static_cast<size_t>(size)) : nullptr;
    if (block == nullptr) {
        RaiseOutOfMemory();
    }
    *static_cast<const TypeInfo**>(block) = typeInfo;
    return block;
}

void* AllocateArray(const TypeInfo* rawArrayType, int64_t elementSize, int64_t length)
{
    if (length < 0 || elementSize < 0 || (elementSize != 0 && length > (INT64_MAX - kRawArrayHeader) / elementSize)) {
        RaiseOutOfMemory();
    }
    void* array = Allocate(rawArrayType, kRawArrayHeader + elementSize * length);
    *reinterpret_cast<int64_t*>(static_cast<char*>(array) + 8) = length;
    return array;
}

} // namespace

void* QV_VCC_NewObject(const TypeInfo* typeInfo, int64_t size)
{
    return Allocate(typeInfo, size);
}

void* QV_VCC_NewPinnedObject(const TypeInfo* typeInfo, int64_t size, int64_t)
{
    return Allocate(typeInfo, size); // nothing ever moves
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

void QV_VCC_RegisterImplicitExceptionRaisers(ImplicitExceptionRaiser raiser)
{
    g_raiser.store(raiser, std::memory_order_release);
}

int64_t QvStandIn_AllocatedBytes()
{
    return VorneRuntime::StandIn::HeapAllocatedBytes();
}

void QvStandIn_FailNextAllocations(int64_t count)
{
    VorneRuntime::StandIn::HeapFailNext(count);
}
