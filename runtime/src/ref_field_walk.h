// The reference walkers of the collector: GCTib::ForEachBitmapWord visits the reference slots of
// one value by its GC bitmap word; MArray::ForEachRefFieldInRange those of a RawArray's elements
// in an address range. Slots are pointer-sized (8 bytes on 64-bit targets, 4 on 32-bit ARM).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/runtime/base_object.h"
#include "runtime/src/type_info.h"

namespace VorneRuntime {

// One reference slot, seen in place.
template <bool isAtomic>
class RefField {
public:
    uintptr_t GetFieldValue() const { return isAtomic ? __atomic_load_n(&fieldVal, __ATOMIC_ACQUIRE) : fieldVal; }
    void SetFieldValue(uintptr_t value)
    {
        if (isAtomic) {
            __atomic_store_n(&fieldVal, value, __ATOMIC_RELEASE);
        } else {
            fieldVal = value;
        }
    }
    BaseObject* GetTargetObject() const { return reinterpret_cast<BaseObject*>(GetFieldValue()); }

private:
    uintptr_t fieldVal;
};
static_assert(sizeof(RefField<false>) == sizeof(void*));

using RefFieldVisitor = std::function<void(RefField<false>&)>;

// A value's GC bitmap word. An empty visitor throws std::bad_function_call at the first slot.
class GCTib {
public:
    explicit GCTib(GCBitmapWord word) : gcTib(word) {}

    // Visits every reference slot of the value at start, in ascending order.
    void ForEachBitmapWord(uint64_t start, const RefFieldVisitor& visitor) const;

private:
    GCBitmapWord gcTib;
};

class MArray : public BaseObject {
public:
    static constexpr uint64_t DATA_OFFSET = 16; // elements start at byte 16

    uint64_t GetLength() const { return *reinterpret_cast<const uint64_t*>(reinterpret_cast<uintptr_t>(this) + 8); }
    uint64_t GetDataStart() const { return reinterpret_cast<uintptr_t>(this) + DATA_OFFSET; }

    // Visits the reference slots of the elements in [start, end): by the element type's bitmap
    // for value elements (whole elements only), every slot for reference elements. An element
    // type of another kind is fatal.
    void ForEachRefFieldInRange(const RefFieldVisitor& visitor, uint64_t start, uint64_t end) const;
};

} // namespace VorneRuntime
