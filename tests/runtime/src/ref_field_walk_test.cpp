// The reference walkers on objects made through the allocation entry points: the slots visited
// are the layout's references, for class objects (by their bitmap word), arrays of objects
// (every slot) and arrays of structs (each element by the element type's bitmap).
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/runtime/vcc_entry_points.h"
#include "runtime/src/ref_field_walk.h"

namespace VorneRuntime {
namespace {

// Visited runs a walker with a visitor that collects slot addresses, and the tests compare these
// with addresses worked out from offsetof or from the start of the array data. A bitmap says which
// pointer-sized slots of a value are references and comes in two forms, an inline word with a flag
// bit or a record of bytes; Bitmap builds either. For arrays the kind of the element type decides:
// class elements make each slot a reference, struct-like elements are walked by their bitmap, and
// other kinds end the process.
constexpr size_t kSlot = sizeof(void*);

// A value's bitmap from the byte offsets of its references (relative to the value's start):
// the inline word on 64-bit targets, a record otherwise (or for slots past 62).
struct Bitmap {
    // Holds either the bits or a pointer into the vector below. In the second form it is valid
    // only while this Bitmap lives, and a copy would still point into the original's vector.
    GCBitmapWord word{};
    std::vector<uint32_t> record; // byte count, then the bytes (padded to words)

    explicit Bitmap(std::initializer_list<size_t> offsets, bool forceRecord = false)
    {
        size_t maxSlot = 0;
        for (size_t o : offsets) {
            maxSlot = std::max(maxSlot, o / kSlot);
        }
        // The inline flag takes bit 63, which leaves bits 0 to 62 for slots.
        if (!kImage32Bit && !forceRecord && maxSlot < 63) {
            uint64_t bits = kInlineBitmapFlag;
            for (size_t o : offsets) {
                // Offsets 8, 24 and 32 with 8-byte slots are slots 1, 3 and 4, so the bits 0x2,
                // 0x8 and 0x10 give the word 0x800000000000001A.
                bits |= uint64_t{1} << (o / kSlot);
            }
            word.bits = static_cast<uintptr_t>(bits);
            return;
        }
        // One byte covers eight slots: a highest slot of 4 needs 4 / 8 + 1 = 1 byte, and slot 10
        // needs 2. The byte count is then rounded up to whole 32-bit words, behind one word for
        // the count.
        const size_t n = maxSlot / 8 + 1;
        record.assign(1 + (n + 3) / 4, 0);
        record[0] = static_cast<uint32_t>(n);
        auto* bytes = reinterpret_cast<uint8_t*>(record.data() + 1);
        for (size_t o : offsets) {
            bytes[(o / kSlot) / 8] |= static_cast<uint8_t>(1u << ((o / kSlot) % 8));
        }
        word.record = reinterpret_cast<const GCBitmap*>(record.data());
    }
};

// Keeps the slots in the order they were visited, so comparing the result checks the order as well
// as the set, and a slot visited twice would show up.
std::vector<uintptr_t> Visited(const std::function<void(const RefFieldVisitor&)>& walk)
{
    std::vector<uintptr_t> slots;
    walk([&slots](RefField<false>& field) { slots.push_back(reinterpret_cast<uintptr_t>(&field)); });
    return slots;
}

// A class object {header; Int64 a; Object* left; Int64 b; Object* right; String-like {ref, Int64}}.
struct Node {
    // Not covered by the bitmap, whose slot 0 is the word after it. With 8-byte pointers, left
    // lies at byte 16 of the object and is therefore slot 1.
    TypeInfo* header;
    int64_t a;
    void* left;
    int64_t b;
    void* right;
    void* text;
    int64_t length;
};

TEST(RefFieldWalk, AClassObjectsBitmapVisitsItsReferenceFields)
{
    const size_t payload = sizeof(void*);
    // Runs the same layout through both bitmap forms, which must give the same slots. On 32-bit
    // targets both passes use a record.
    for (bool record : {false, true}) {
        SCOPED_TRACE(record);
        Bitmap bitmap({offsetof(Node, left) - payload, offsetof(Node, right) - payload, offsetof(Node, text) - payload},
                      record);
        TypeInfo type = {
            .name = "test:Node", .kind = TypeKind::Class, .size = sizeof(Node) - payload, .gcBitmap = bitmap.word};
        // The size passed here includes the header word, while type.size above leaves it out.
        auto* node = static_cast<Node*>(QV_VCC_NewObject(&type, sizeof(Node)));
        // The walk must start at the first field, because the bitmap counts its slots from there.
        const auto start = reinterpret_cast<uintptr_t>(node) + payload;
        const std::vector<uintptr_t> slots = Visited(
            [&](const RefFieldVisitor& v) { GCTib(type.gcBitmap).ForEachBitmapWord(start, v); });
        const std::vector<uintptr_t> expected = {reinterpret_cast<uintptr_t>(&node->left),
                                                 reinterpret_cast<uintptr_t>(&node->right),
                                                 reinterpret_cast<uintptr_t>(&node->text)};
        EXPECT_EQ(slots, expected);
    }
}

TEST(RefFieldWalk, TheInlineWordMarksSlotsByBit)
{
    if (kImage32Bit) {
        GTEST_SKIP() << "32-bit ARM has no inline bitmap words";
    }
    GCBitmapWord word;
    // The top bit marks the word as inline, and 5 is binary 101, so slots 0 and 2 are references:
    // 0x1000 and 0x1000 + 2 * 8 = 0x1010. The address need not be mapped, since the visitor only
    // records where each slot is.
    word.bits = static_cast<uintptr_t>(0x8000000000000005ull);
    EXPECT_EQ(Visited([&](const RefFieldVisitor& v) { GCTib(word).ForEachBitmapWord(0x1000, v); }),
              (std::vector<uintptr_t>{0x1000, 0x1010}));
    // The flag alone is a valid inline bitmap without references and must not be taken for a
    // pointer to a record.
    word.bits = static_cast<uintptr_t>(0x8000000000000000ull);
    EXPECT_TRUE(Visited([&](const RefFieldVisitor& v) { GCTib(word).ForEachBitmapWord(0x1000, v); }).empty());
    word.bits = static_cast<uintptr_t>(0xC000000000000001ull); // slots 0 and 62
    EXPECT_EQ(Visited([&](const RefFieldVisitor& v) { GCTib(word).ForEachBitmapWord(0x1000, v); }),
              (std::vector<uintptr_t>{0x1000, 0x1000 + 62 * 8}));
}

TEST(RefFieldWalk, ARecordByteMarksEightSlots)
{
    // The first byte covers slots 0 to 7 and is empty; the second covers slots 8 to 15, and 0x05
    // sets its bits 0 and 2.
    static GCBitmapRecord<2> record = {{2}, {0x00, 0x05}}; // slots 8 and 10
    GCBitmapWord word;
    word.record = &record.header;
    EXPECT_EQ(Visited([&](const RefFieldVisitor& v) { GCTib(word).ForEachBitmapWord(0x1000, v); }),
              (std::vector<uintptr_t>{0x1000 + 8 * kSlot, 0x1000 + 10 * kSlot})); // 64, 80 (32, 40 on ARM)
    // A null record means that the value holds no references; the walker must not read through it.
    word.record = nullptr;
    EXPECT_TRUE(Visited([&](const RefFieldVisitor& v) { GCTib(word).ForEachBitmapWord(0x1000, v); }).empty());
}

TEST(RefFieldWalk, AnEmptyVisitorThrowsAtTheFirstSlot)
{
    // One bit has to be set: with no reference to visit, the empty visitor would not be called and
    // nothing would be thrown.
    static GCBitmapRecord<1> record = {{1}, {0x01}};
    GCBitmapWord word;
    word.record = &record.header;
    int64_t slot = 0;
    EXPECT_THROW(GCTib(word).ForEachBitmapWord(reinterpret_cast<uintptr_t>(&slot), RefFieldVisitor()),
                 std::bad_function_call);
}

// Being of class kind, elements of this type are stored in arrays as references, so the array type
// below gives the size of a slot, not of the object.
TypeInfo g_element = {.name = "test:Element", .kind = TypeKind::Class, .size = 8};

TEST(RefFieldWalk, AnArrayOfObjectsVisitsEverySlotInTheRange)
{
    TypeInfo arrayType = {
        .name = "RawArray<test:Element>", .kind = TypeKind::RawArray, .size = kSlot, .super = &g_element};
    auto* array = static_cast<MArray*>(QV_VCC_NewObjArray(&arrayType, 5));
    ASSERT_EQ(array->GetLength(), 5u);
    const uint64_t data = array->GetDataStart();
    std::vector<uintptr_t> all;
    for (size_t i = 0; i < 5; ++i) {
        all.push_back(static_cast<uintptr_t>(data + i * kSlot));
    }
    EXPECT_EQ(Visited([&](const RefFieldVisitor& v) { array->ForEachRefFieldInRange(v, data, data + 5 * kSlot); }),
              all);
    // A sub-range, and ranges shorter than a slot.
    EXPECT_EQ(Visited([&](const RefFieldVisitor& v) {
                  // With 8-byte slots the range is bytes 8 to 25 of the data, 17 bytes, which
                  // holds two whole slots. The one byte of slot 3 that is left over does not
                  // count.
                  array->ForEachRefFieldInRange(v, data + kSlot, data + 3 * kSlot + 1);
              }),
              (std::vector<uintptr_t>{all[1], all[2]}));
    EXPECT_TRUE(
        Visited([&](const RefFieldVisitor& v) { array->ForEachRefFieldInRange(v, data, data + kSlot - 1); }).empty());
    EXPECT_TRUE(Visited([&](const RefFieldVisitor& v) { array->ForEachRefFieldInRange(v, data, data); }).empty());
}

// A struct element {Int64 n; Object* ref; Int32 x; Object* other} (value kind).
struct Pair {
    // With 8-byte pointers, ref is at byte 8 and other at byte 24, after the padding behind x.
    // That makes slots 1 and 3 of an element 32 bytes long.
    int64_t n;
    void* ref;
    int32_t x;
    void* other;
};

TEST(RefFieldWalk, AnArrayOfStructsVisitsEachWholeElementByItsBitmap)
{
    // The three value kinds are stored inside the array itself and must be walked alike.
    for (TypeKind kind : {TypeKind::Struct, TypeKind::Tuple, TypeKind::Enum}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Bitmap bitmap({offsetof(Pair, ref), offsetof(Pair, other)});
        TypeInfo pairType = {.name = "test:Pair", .kind = kind, .size = sizeof(Pair), .gcBitmap = bitmap.word};
        TypeInfo arrayType = {
            .name = "RawArray<test:Pair>", .kind = TypeKind::RawArray, .size = sizeof(Pair), .super = &pairType};
        auto* array = static_cast<MArray*>(QV_VCC_NewArray(&arrayType, 3));
        auto* pairs = reinterpret_cast<Pair*>(array->GetDataStart());
        std::vector<uintptr_t> expected;
        for (size_t i = 0; i < 3; ++i) {
            expected.push_back(reinterpret_cast<uintptr_t>(&pairs[i].ref));
            expected.push_back(reinterpret_cast<uintptr_t>(&pairs[i].other));
        }
        const uint64_t data = array->GetDataStart();
        EXPECT_EQ(
            Visited([&](const RefFieldVisitor& v) { array->ForEachRefFieldInRange(v, data, data + 3 * sizeof(Pair)); }),
            expected);
        // Two and a half elements: the whole ones only; less than one: none.
        EXPECT_EQ(Visited([&](const RefFieldVisitor& v) {
                      // With 32-byte elements the range is 64 + 16 = 80 bytes. The ref of the
                      // third element, at byte 72, lies inside it, yet must not be visited because
                      // its element is cut off. That leaves the first four of the six slots.
                      array->ForEachRefFieldInRange(v, data, data + 2 * sizeof(Pair) + sizeof(Pair) / 2);
                  }),
                  std::vector<uintptr_t>(expected.begin(), expected.begin() + 4));
        EXPECT_TRUE(Visited([&](const RefFieldVisitor& v) {
                        array->ForEachRefFieldInRange(v, data, data + sizeof(Pair) - 1);
                    }).empty());
    }
}

TEST(RefFieldWalkDeathTest, ElementsOfOtherKindsAndEmptyStructsAreFatal)
{
    static TypeInfo int64Type = {.name = "Int64", .kind = TypeKind::Int64, .size = 8};
    static TypeInfo int64Array = {
        .name = "RawArray<Int64>", .kind = TypeKind::RawArray, .size = 8, .super = &int64Type};
    static TypeInfo emptyStruct = {.name = "test:Empty", .kind = TypeKind::Struct, .size = 0};
    static TypeInfo emptyArray = {
        .name = "RawArray<test:Empty>", .kind = TypeKind::RawArray, .size = 0, .super = &emptyStruct};
    // Int64 elements are neither references nor structs. The walker is expected to stop with a
    // message instead of passing over them silently.
    auto* numbers = static_cast<MArray*>(QV_VCC_NewArray64(&int64Array, 4));
    // The walk runs in a child process, so its death does not end this test and the second case
    // can follow.
    EXPECT_DEATH(
        numbers->ForEachRefFieldInRange([](RefField<false>&) {}, numbers->GetDataStart(), numbers->GetDataStart() + 32),
        "^array object 0x[0-9a-f]+ has wrong component type\n");
    // With an element size of 0 the range cannot be divided into elements, so the walk must stop
    // at the check.
    auto* empties = static_cast<MArray*>(QV_VCC_NewArray(&emptyArray, 4));
    EXPECT_DEATH(
        empties->ForEachRefFieldInRange([](RefField<false>&) {}, empties->GetDataStart(), empties->GetDataStart() + 8),
        "^Check failed: elementSize != 0\n");
}

} // namespace
} // namespace VorneRuntime
