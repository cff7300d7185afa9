// The bitmap walk (inline word or record) and the array element walk.
#include "runtime/src/ref_field_walk.h"

#include "platform/runtime/check.h"

namespace VorneRuntime {

namespace {

RefField<false>& SlotAt(uint64_t address)
{
    return *reinterpret_cast<RefField<false>*>(static_cast<uintptr_t>(address));
}

bool IsValueKind(TypeKind kind)
{
    return kind == TypeKind::Tuple || kind == TypeKind::Struct || kind == TypeKind::Enum;
}

} // namespace

void GCTib::ForEachBitmapWord(uint64_t start, const RefFieldVisitor& visitor) const
{
    if (IsInlineBitmap(gcTib)) {
        // The flag bit marks the inline form and is masked off so that it isn't visited as a slot.
        // Each round clears the lowest set bit: bits 0b101 visit slot 0, then slot 2.
        for (uint64_t bits = uint64_t{gcTib.bits} & ~kInlineBitmapFlag; bits != 0; bits &= bits - 1) {
            visitor(SlotAt(start + kGCSlotSize * static_cast<uint64_t>(__builtin_ctzll(bits))));
        }
        return;
    }
    const GCBitmap* record = gcTib.record;
    if (record == nullptr) {
        return;
    }
    const uint8_t* bytes = record->Bytes();
    for (uint32_t i = 0; i < record->byteCount; ++i) {
        for (unsigned bits = bytes[i]; bits != 0; bits &= bits - 1) {
            // Byte i covers slots 8 * i to 8 * i + 7, lowest bit first: bit 2 of byte 1 is slot
            // 10.
            visitor(SlotAt(start + kGCSlotSize * (8u * i + static_cast<uint64_t>(__builtin_ctz(bits)))));
        }
    }
}

void MArray::ForEachRefFieldInRange(const RefFieldVisitor& visitor, uint64_t start, uint64_t end) const
{
    const TypeInfo* component = GetTypeInfo()->super;
    const uint64_t len = end - start;
    if (IsValueKind(component->kind)) {
        const uint64_t elementSize = component->size;
        // Guards the division below against a zero element size.
        VRT_CHECK(elementSize != 0);
        const GCTib tib(component->gcBitmap);
        // Only whole elements are walked, so start must lie on an element boundary: 50 bytes of
        // 24-byte elements give 2, and the last 2 bytes are ignored.
        const uint64_t count = len / elementSize;
        for (uint64_t i = 0; i < count; ++i) {
            tib.ForEachBitmapWord(start + i * elementSize, visitor);
        }
    } else if (component->IsReference()) {
        // Testing len first keeps end - kGCSlotSize from wrapping below start when the range is
        // shorter than one slot; an empty range visits nothing.
        for (uint64_t slot = start; len >= kGCSlotSize && slot <= end - kGCSlotSize; slot += kGCSlotSize) {
            visitor(SlotAt(slot));
        }
    } else {
        // Arrays whose components are neither value kinds nor references must not reach this walk.
        Logger::GetLogger().FormatLog(RTLOG_FATAL, true, "array object %p has wrong component type",
                                      static_cast<const void*>(this));
    }
}

} // namespace VorneRuntime
