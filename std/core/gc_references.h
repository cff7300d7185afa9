// The reference slots of package types and the GC bitmap words made from them. A class's slots
// count pointer-sized words of its payload (from the end of the object header), a value type's
// from the value's start; bit i of the bitmap marks slot i. Up to 63 slots (on 64-bit targets)
// the type info holds the bitmap inline (bit 63 set); beyond, and always on 32-bit ARM, it points
// to a record {u32 byte count, bytes} in .qvmetadata.gctib. No references: the inline word
// 0x8000000000000000, or 0 on 32-bit ARM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/vcc_records.h" // the image records, as the entry points take them

#define QV_GC_BITMAP_SECTION __attribute__((section(".qvmetadata.gctib"), aligned(alignof(::VorneRuntime::GCBitmap))))

// QV_FOR_EACH_FIELD(m, T, a, b, ...) expands to m(T, a) m(T, b) ... (up to 256 names).
#define QV_PARENS_ ()
#define QV_EXPAND_(...) QV_EXPAND4_(QV_EXPAND4_(QV_EXPAND4_(QV_EXPAND4_(__VA_ARGS__))))
#define QV_EXPAND4_(...) QV_EXPAND3_(QV_EXPAND3_(QV_EXPAND3_(QV_EXPAND3_(__VA_ARGS__))))
#define QV_EXPAND3_(...) QV_EXPAND2_(QV_EXPAND2_(QV_EXPAND2_(QV_EXPAND2_(__VA_ARGS__))))
#define QV_EXPAND2_(...) QV_EXPAND1_(QV_EXPAND1_(QV_EXPAND1_(QV_EXPAND1_(__VA_ARGS__))))
#define QV_EXPAND1_(...) __VA_ARGS__
#define QV_FOR_EACH_FIELD(macro, Type_, ...) __VA_OPT__(QV_EXPAND_(QV_FOR_EACH_FIELD_STEP_(macro, Type_, __VA_ARGS__)))
#define QV_FOR_EACH_FIELD_STEP_(macro, Type_, field, ...) \
    macro(Type_, field) __VA_OPT__(QV_FOR_EACH_FIELD_AGAIN_ QV_PARENS_(macro, Type_, __VA_ARGS__))
#define QV_FOR_EACH_FIELD_AGAIN_() QV_FOR_EACH_FIELD_STEP_

namespace Quorvel::Core {

struct ReferenceSlots {
    static constexpr size_t kMaxSlots = 1024;

    uint64_t words[kMaxSlots / 64]{};
    size_t count = 0; // the highest marked slot + 1

    constexpr void Mark(size_t slot)
    {
        if (slot >= kMaxSlots) {
            throw "a type's references reach beyond slot 1023"; // not a constant expression: refused
        }
        words[slot / 64] |= uint64_t{1} << (slot % 64);
        count = slot + 1 > count ? slot + 1 : count;
    }
    constexpr bool IsMarked(size_t slot) const
    {
        return slot < kMaxSlots && ((words[slot / 64] >> (slot % 64)) & 1u) != 0;
    }
    // Marks other's slots, shifted by shift slots.
    constexpr void MarkAll(const ReferenceSlots& other, size_t shift)
    {
        for (size_t i = 0; i < other.count; ++i) {
            if (other.IsMarked(i)) {
                Mark(i + shift);
            }
        }
    }
    constexpr bool Includes(const ReferenceSlots& other) const
    {
        for (size_t i = 0; i < other.count; ++i) {
            if (other.IsMarked(i) && !IsMarked(i)) {
                return false;
            }
        }
        return true;
    }
    constexpr uint8_t Byte(size_t i) const { return static_cast<uint8_t>(words[i / 8] >> ((i % 8) * 8)); }
};

inline constexpr bool kInlineBitmaps = !VorneRuntime::kImage32Bit;

// The declared slots of T (its qvReferenceSlots(), which classes inherit); none for a type that
// declares nothing.
template <typename T>
constexpr ReferenceSlots ReferenceSlotsOf()
{
    if constexpr (requires { T::qvReferenceSlots(); }) {
        return T::qvReferenceSlots();
    } else {
        return ReferenceSlots{};
    }
}

// The bitmap record of the slots of T, for types that need one.
template <typename T>
QV_GC_BITMAP_SECTION inline VorneRuntime::GCBitmapRecord<(ReferenceSlotsOf<T>().count + 7) / 8> qvGCBitmapRecord = [] {
    constexpr ReferenceSlots slots = ReferenceSlotsOf<T>();
    VorneRuntime::GCBitmapRecord<(slots.count + 7) / 8> record{};
    for (size_t i = 0; i < sizeof(record.bytes); ++i) {
        record.bytes[i] = slots.Byte(i);
    }
    return record;
}();

// The GC bitmap word of the type info of T.
template <typename T>
constexpr VorneRuntime::GCBitmapWord GCBitmapWordOf()
{
    constexpr ReferenceSlots slots = ReferenceSlotsOf<T>();
    if constexpr (kInlineBitmaps && slots.count <= 63) {
        return VorneRuntime::InlineBitmapWord(slots.words[0]);
    } else if constexpr (slots.count == 0) {
        return VorneRuntime::GCBitmapWord{.record = nullptr};
    } else {
        return VorneRuntime::GCBitmapWord{.record = &qvGCBitmapRecord<T>.header};
    }
}

using VorneRuntime::NoReferencesBitmapWord;

} // namespace Quorvel::Core
