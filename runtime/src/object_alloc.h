// MObject: object creation. The heap's block gets the type info in its header: the low 48 bits
// on 64-bit targets (bytes 6 and 7 stay as the heap delivered them), the whole word on 32-bit
// ARM.
#pragma once

#include <cstdint>

#include "platform/runtime/base_object.h"
#include "runtime/src/alloc_type.h"
#include "runtime/src/type_info.h"

namespace VorneRuntime {

class MObject : public BaseObject {
public:
    // Null when the heap has no memory; the kind is not checked.
    static MObject* NewObject(TypeInfo* ti, uint32_t size, AllocType type = AllocType::MOVEABLE_OBJECT);
    // Object kinds only (Class, Closure, 0x84 to 0x87): another kind ends the process.
    static MObject* NewPinnedObject(TypeInfo* ti, uint32_t size);
    // Also registers the object for finalization.
    static MObject* NewFinalizer(const TypeInfo* ti, uint32_t size);
};

} // namespace VorneRuntime
