// Field-access, copy and pinning entry points: plain or atomic accesses (no collector), pins
// counted so that tests can prove each one is released.
#include <atomic>
#include <cstring>

#include "platform/runtime/vcc_fatal.h"
#include "platform/runtime/vcc_test_control.h"

namespace {

// Serves reference fields as plain pointer loads and stores and moves value bytes with memmove, so
// overlapping source and destination are fine. The byte count comes from the caller or, for the
// generic entry points, from ValueSize. Owner objects are accepted but unused. The one state
// shared between calls is this counter: acquiring raw data raises it, releasing lowers it, and the
// test query reads it.
std::atomic<int64_t> g_pins{0};

size_t ValueSize(const TypeInfo* type)
{
    // A reference slot holds just the pointer, whatever the size of the object it points to; other
    // types occupy their size bytes inline.
    return type->IsReference() ? sizeof(void*) : type->size;
}

// Compiled code passes 5 (sequentially consistent); every order is served as that.
std::memory_order Order(int32_t)
{
    return std::memory_order_seq_cst;
}

} // namespace

void* QV_VCC_ReadRefField(void*, void** field)
{
    return *field;
}

void QV_VCC_WriteRefField(void* value, void*, void** field)
{
    *field = value;
}

void QV_VCC_ReadStructField(void* destination, void*, const void* field, int64_t size)
{
    std::memmove(destination, field, static_cast<size_t>(size));
}

void QV_VCC_WriteStructField(void*, void* field, const void* source, int64_t size)
{
    std::memmove(field, source, static_cast<size_t>(size));
}

void* QV_VCC_ReadStaticRef(void** global)
{
    return *global;
}

void QV_VCC_ReadStaticStruct(void* destination, const void* global, int64_t size)
{
    std::memmove(destination, global, static_cast<size_t>(size));
}

void QV_VCC_ReadGeneric(const TypeInfo* type, void* destination, void*, const void* field)
{
    std::memmove(destination, field, ValueSize(type));
}

void QV_VCC_WriteGeneric(const TypeInfo* type, void*, void* field, const void* source)
{
    std::memmove(field, source, ValueSize(type));
}

void QV_VCC_AssignGeneric(const TypeInfo* type, void* destination, const void* source)
{
    std::memmove(destination, source, ValueSize(type));
}

void QV_VCC_WriteGenericPayload(const TypeInfo* type, void* object, const void* source)
{
    // The payload starts after the one-word type info header, at offset 8 with 64-bit pointers.
    std::memmove(static_cast<char*>(object) + sizeof(void*), source, ValueSize(type));
}

void* QV_VCC_AtomicReadReference(void** field, int32_t order)
{
    return std::atomic_ref<void*>(*field).load(Order(order));
}

void QV_VCC_AtomicWriteReference(void** field, void* value, int32_t order)
{
    std::atomic_ref<void*>(*field).store(value, Order(order));
}

void QV_VCC_ArrayCopyGeneric(void*, void* destination, int64_t destinationSize, void*, const void* source,
                             int64_t count)
{
    // Checked before the cast below, which would turn a negative count into a huge size. The count
    // is in bytes, and one equal to destinationSize passes.
    if (count < 0 || count > destinationSize) {
        VorneRuntime::StandIn::Fatal("Check failed: count <= destinationSize");
    }
    if (count > 0) {
        std::memmove(destination, source, static_cast<size_t>(count));
    }
}

void* QV_VCC_AcquireRawData(void* rawArray, bool* isCopy)
{
    if (isCopy != nullptr) {
        *isCopy = false;
    }
    g_pins.fetch_add(1, std::memory_order_relaxed);
    // Elements follow the type info word and the length at offset 8, so the caller gets a pointer
    // into the array itself.
    return static_cast<char*>(rawArray) + 16;
}

void QV_VCC_ReleaseRawData(void*, void*, bool)
{
    // fetch_sub returns the count before the decrement: 1 passes and leaves 0, while 0 is fatal.
    if (g_pins.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        VorneRuntime::StandIn::Fatal("Check failed: a raw-data pin is released that was never taken");
    }
}

int64_t QvStandIn_PinnedRawDataCount()
{
    return g_pins.load(std::memory_order_relaxed);
}
