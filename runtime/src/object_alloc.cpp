// MObject: allocate through the heap manager, then write the header.
#include "runtime/src/object_alloc.h"

#include <cstring>

#include "platform/runtime/check.h"
#include "runtime/src/heap_manager.h"

namespace VorneRuntime {

namespace {

constinit HeapManager g_heapManager;

// Stores only: reading the header of a fresh block first would map the zero page and turn the
// store into a copy-on-write fault.
void WriteTypeInfo(uintptr_t object, const TypeInfo* ti)
{
#if QV_IMAGE_32BIT
    *reinterpret_cast<const TypeInfo**>(object) = ti;
#else
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the low 48 bits are bytes 0 to 5");
    const uint64_t word = reinterpret_cast<uintptr_t>(ti);
    std::memcpy(reinterpret_cast<void*>(object), &word, 6);
#endif
}

MObject* Create(const TypeInfo* ti, uint32_t size, AllocType type)
{
    const uintptr_t object = g_heapManager.Allocate(size, type);
    if (object != 0) {
        WriteTypeInfo(object, ti);
    }
    return reinterpret_cast<MObject*>(object);
}

} // namespace

MObject* MObject::NewObject(TypeInfo* ti, uint32_t size, AllocType type)
{
    return Create(ti, size, type);
}

MObject* MObject::NewPinnedObject(TypeInfo* ti, uint32_t size)
{
    VRT_CHECK_DETAIL(ti->IsObjectType() == true, "must be object class.");
    return Create(ti, size, AllocType::PINNED_OBJECT);
}

MObject* MObject::NewFinalizer(const TypeInfo* ti, uint32_t size)
{
    VRT_CHECK_DETAIL(ti->IsObjectType() == true, "must be object class.");
    MObject* object = Create(ti, size, AllocType::MOVEABLE_OBJECT);
    if (object != nullptr) {
        object->OnFinalizerCreated();
    }
    return object;
}

} // namespace VorneRuntime
