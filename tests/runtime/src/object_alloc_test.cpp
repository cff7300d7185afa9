// Object creation: the header write, the heap's answers passed on, the kind check of pinned
// objects and finalizers, and finalizer registration.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "runtime/src/heap_manager.h"
#include "runtime/src/object_alloc.h"
#include "tests/runtime/src/fake_heap.h"

namespace VorneRuntime {
namespace {

using Testing::FakeHeap;
using Testing::ScopedHeap;

// Creates objects through MObject and HeapManager and checks what reaches the heap and what comes
// back. Where a test needs to see or limit the requests, ScopedHeap puts a FakeHeap in place: its
// small buffer makes allocation failure easy to reach, and its allocations list shows the size and
// kind requested. MakeType supplies the TypeInfo, whose kind decides whether pinned objects and
// finalizers may be made at all.
TypeInfo MakeType(TypeKind kind)
{
    TypeInfo ti{};
    ti.name = "test:Made";
    ti.kind = kind;
    ti.size = 24;
    return ti;
}

uint64_t HeaderWord(const void* object)
{
    // Only pointer-size bytes are copied, so with 4-byte pointers the rest must already be zero
    // for the comparison with a 32-bit address to hold on a little-endian machine.
    uint64_t word = 0;
    std::memcpy(&word, object, sizeof(void*));
    return word;
}

TEST(MObject, WritesTheTypeInfoIntoTheHeaderAndKeepsTheRest)
{
    TypeInfo ti = MakeType(TypeKind::Class);
    FakeHeap heap(0, 0, 0, 256, 0xFF); // blocks arrive filled with 0xFF
    ScopedHeap scope(heap);
    MObject* object = MObject::NewObject(&ti, 32);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTypeInfo(), &ti);
    const auto* bytes = reinterpret_cast<const unsigned char*>(object);
    // With 8-byte pointers the header write covers the six low bytes, and the mask drops the other
    // two before the comparison; 0xFF in them shows that they were not overwritten.
    if (sizeof(void*) == 8) {
        // Bytes 6 and 7 stay as the heap delivered them.
        EXPECT_EQ(HeaderWord(object) & BaseObject::TYPE_INFO_MASK, reinterpret_cast<uintptr_t>(&ti));
        EXPECT_EQ(bytes[6], 0xFF);
        EXPECT_EQ(bytes[7], 0xFF);
    } else {
        EXPECT_EQ(HeaderWord(object), reinterpret_cast<uintptr_t>(&ti)); // the whole word
    }
    EXPECT_EQ(bytes[sizeof(void*)], 0xFF); // the payload is the heap's
    ASSERT_EQ(heap.allocations.size(), 1u);
    EXPECT_EQ(heap.allocations[0].size, 32u);
    EXPECT_EQ(heap.allocations[0].type, AllocType::MOVEABLE_OBJECT);
}

TEST(MObject, PassesTheAllocationKindAndTheHeapsNull)
{
    TypeInfo ti = MakeType(TypeKind::Closure);
    FakeHeap heap(0, 0, 0, 64);
    ScopedHeap scope(heap);
    ASSERT_NE(MObject::NewPinnedObject(&ti, 16), nullptr);
    ASSERT_NE(MObject::NewFinalizer(&ti, 16), nullptr);
    EXPECT_EQ(heap.allocations[0].type, AllocType::PINNED_OBJECT);
    EXPECT_EQ(heap.allocations[1].type, AllocType::MOVEABLE_OBJECT);
    // The buffer is used up: every way of creating returns null, and nothing is registered.
    const size_t registered = BaseObject::FinalizerRegistrations().size();
    // Two objects of 16 bytes are already in the 64-byte buffer, so another 64 cannot fit.
    EXPECT_EQ(MObject::NewObject(&ti, 64), nullptr);
    EXPECT_EQ(MObject::NewPinnedObject(&ti, 64), nullptr);
    EXPECT_EQ(MObject::NewFinalizer(&ti, 64), nullptr);
    EXPECT_EQ(BaseObject::FinalizerRegistrations().size(), registered);
}

TEST(MObject, NewFinalizerRegistersTheObject)
{
    TypeInfo ti = MakeType(TypeKind::Class);
    MObject* object = MObject::NewFinalizer(&ti, 32);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTypeInfo(), &ti);
    const std::vector<const BaseObject*> registered = BaseObject::FinalizerRegistrations();
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ(registered.back(), object);
}

TEST(MObject, NewObjectDoesNotCheckTheKind)
{
    TypeInfo ti = MakeType(TypeKind::Int64);
    MObject* object = MObject::NewObject(&ti, 16);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTypeInfo(), &ti);
}

TEST(MObjectDeathTest, PinnedObjectsAndFinalizersMustBeOfAnObjectKind)
{
    static TypeInfo int64Type = MakeType(TypeKind::Int64);
    static TypeInfo interfaceType = MakeType(TypeKind::Interface);
    static TypeInfo arrayType = MakeType(TypeKind::RawArray);
    // The text is a regular expression, so the parentheses of the call are escaped to match
    // literally.
    const char* lines = "Check failed: ti->IsObjectType\\(\\) == true\nmust be object class.\n";
    for (TypeInfo* ti : {&int64Type, &interfaceType, &arrayType}) {
        SCOPED_TRACE(static_cast<int>(ti->kind));
        EXPECT_DEATH(MObject::NewPinnedObject(ti, 16), lines);
        EXPECT_DEATH(MObject::NewFinalizer(ti, 16), lines);
    }
}

TEST(MObject, ObjectKindsAreClassAndClosureToEightySeven)
{
    for (unsigned kind = 0; kind < 256; ++kind) {
        TypeInfo ti = MakeType(static_cast<TypeKind>(kind));
        // The kinds 0x81 and 0x82 lie between the two accepted parts and must be refused, as must
        // 0x88 and above.
        EXPECT_EQ(ti.IsObjectType(), kind == 0x80 || (kind >= 0x83 && kind <= 0x87)) << kind;
    }
}

TEST(HeapManager, EveryOperationIsTheHeaps)
{
    FakeHeap heap(0, 0, 0, 64);
    ScopedHeap scope(heap);
    HeapManager manager;
    manager.Init(HeapParam{12345});
    manager.Fini();
    EXPECT_NE(manager.Allocate(16, AllocType::PINNED_OBJECT), 0u);
    // 4096 bytes exceed the 64-byte buffer, so the heap answers 0, yet the request is still
    // recorded, which makes two entries below; its kind is the default, MOVEABLE_OBJECT.
    EXPECT_EQ(manager.Allocate(4096), 0u);
    EXPECT_EQ(heap.initCalls, std::vector<size_t>{12345});
    EXPECT_EQ(heap.finiCalls, 1);
    ASSERT_EQ(heap.allocations.size(), 2u);
    EXPECT_EQ(heap.allocations[0].type, AllocType::PINNED_OBJECT);
    EXPECT_EQ(heap.allocations[1].type, AllocType::MOVEABLE_OBJECT);
}

} // namespace
} // namespace VorneRuntime
