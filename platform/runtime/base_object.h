// BaseObject: the runtime's view of a heap object. The header (the first word) holds the type
// info in its low 48 bits on 64-bit targets, the whole word on 32-bit ARM.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/src/type_info.h"

namespace VorneRuntime {

class BaseObject {
public:
    static constexpr uint64_t TYPE_INFO_MASK = (uint64_t{1} << 48) - 1;

    TypeInfo* GetTypeInfo() const
    {
#if QV_IMAGE_32BIT
        return reinterpret_cast<TypeInfo*>(header);
#else
        return reinterpret_cast<TypeInfo*>(static_cast<uintptr_t>(header & TYPE_INFO_MASK));
#endif
    }

    // Registers a new object for finalization. There is no collector, so no finalizer runs:
    // the stand-in records the object.
    void OnFinalizerCreated();

    // Test control: the objects registered so far, in order.
    static std::vector<const BaseObject*> FinalizerRegistrations();

protected:
    uintptr_t header;
};

} // namespace VorneRuntime
