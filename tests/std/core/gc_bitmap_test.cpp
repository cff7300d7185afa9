// GC bitmaps from the class and struct macros: the slots a type info marks are its layout's
// references (class references, and those of String, Array<T> and closure values), inherited
// from the super class, inline up to 63 slots and a .qvmetadata.gctib record beyond; builtin
// and interface records have none. The collector stand-in's pass over std.core objects reaches
// what they hold and catches a reference left out of a declaration.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/runtime/vcc_test_control.h"
#include "std/core/array.h"
#include "std/core/closure.h"
#include "std/core/exception.h"
#include "tests/std/core/zoo_package.h"

namespace GCZoo {

using namespace Quorvel::Core;

QV_CLASS_FORWARD(Keeper, "tests.gc:Keeper");
struct Keeper : Object {
    Int64 count;
    Object* first;
    String name;
    Int32 small;
    Array<Object*> items;
    Closure<Int64(Int64)> action;
    RawArray<UInt8>* bytes;
    void* native; // a C pointer, no reference
    QV_REFERENCES(Keeper, Object, first, name, items, action, bytes)
};

QV_CLASS_FORWARD(Warden, "tests.gc:Warden");
struct Warden : Keeper {
    Int64 rank;
    Keeper* deputy;
    QV_REFERENCES(Warden, Keeper, deputy)
};

// Adds no references: inherits Warden's.
QV_CLASS_FORWARD(Assistant, "tests.gc:Assistant");
struct Assistant : Warden {
    Int64 shift;
};

QV_CLASS_FORWARD(Hoard, "tests.gc:Hoard");
struct Hoard : Object {
    Int64 tag;
    Object* refs[70];
    QV_REFERENCES(Hoard, Object, refs)
};

// Holds a reference it does not declare.
QV_CLASS_FORWARD(Forgetful, "tests.gc:Forgetful");
struct Forgetful : Object {
    Int64 tag;
    Object* hidden;
};

QV_STRUCT_FORWARD(Pair, "tests.gc:Pair");
struct Pair {
    Int64 number;
    Object* ref;
    String text;
    QV_VALUE_REFERENCES(Pair, ref, text)
};

QV_DEFINE_CLASS(Keeper, Object);
QV_DEFINE_CLASS(Warden, Keeper);
QV_DEFINE_CLASS(Assistant, Warden);
QV_DEFINE_CLASS(Hoard, Object);
QV_DEFINE_CLASS(Forgetful, Object);
QV_DEFINE_STRUCT(Pair);

} // namespace GCZoo

namespace {

using namespace Quorvel::Core;
using namespace GCZoo;
using VorneRuntime::GCBitmapWord;

constexpr size_t kSlot = sizeof(void*);

// The slots a bitmap word marks.
std::set<size_t> Slots(GCBitmapWord word)
{
    std::set<size_t> slots;
    if (VorneRuntime::IsInlineBitmap(word)) {
        for (size_t i = 0; i < 63; ++i) {
            if ((uint64_t{word.bits} >> i) & 1u) {
                slots.insert(i);
            }
        }
    } else if (word.record != nullptr) {
        for (size_t i = 0; i < 8 * word.record->byteCount; ++i) {
            if (VorneRuntime::IsReferenceSlot(*word.record, i)) {
                slots.insert(i);
            }
        }
    }
    return slots;
}

// Payload slot of a byte offset in an object.
size_t PayloadSlot(size_t offset)
{
    return (offset - kSlot) / kSlot;
}

#define QV_OFFSET(Type, member)                                                                     \
    ([] {                                                                                           \
        _Pragma("GCC diagnostic push")                                                              \
            _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return offsetof(Type, member); \
        _Pragma("GCC diagnostic pop")                                                               \
    }())

TEST(GCBitmaps, AClassMarksItsReferenceFieldsAndThoseOfItsValues)
{
    const std::set<size_t> keeper = {
        PayloadSlot(QV_OFFSET(Keeper, first)),
        PayloadSlot(QV_OFFSET(Keeper, name)),  // String.myData
        PayloadSlot(QV_OFFSET(Keeper, items)), // Array.rawptr
        PayloadSlot(QV_OFFSET(Keeper, action) + offsetof(Closure<Int64(Int64)>, environment)),
        PayloadSlot(QV_OFFSET(Keeper, bytes)),
    };
    EXPECT_EQ(Slots(TypeInfoOfClass<Keeper>()->gcBitmap), keeper);
    std::set<size_t> warden = keeper;
    warden.insert(PayloadSlot(QV_OFFSET(Warden, deputy)));
    EXPECT_EQ(Slots(TypeInfoOfClass<Warden>()->gcBitmap), warden);
    EXPECT_EQ(Slots(TypeInfoOfClass<Assistant>()->gcBitmap), warden);
    EXPECT_TRUE(Slots(TypeInfoOfClass<Forgetful>()->gcBitmap).empty());
    if (!VorneRuntime::kImage32Bit) {
        // Inline words on 64-bit targets: bit 63 and the slots.
        uint64_t expected = uint64_t{1} << 63;
        for (size_t s : keeper) {
            expected |= uint64_t{1} << s;
        }
        EXPECT_EQ(uint64_t{TypeInfoOfClass<Keeper>()->gcBitmap.bits}, expected);
        EXPECT_EQ(uint64_t{TypeInfoOfClass<Forgetful>()->gcBitmap.bits}, 0x8000000000000000u);
    }
}

TEST(GCBitmaps, PastSixtyThreeSlotsTheWordPointsToARecord)
{
    const GCBitmapWord word = TypeInfoOfClass<Hoard>()->gcBitmap;
    ASSERT_FALSE(VorneRuntime::IsInlineBitmap(word));
    ASSERT_NE(word.record, nullptr);
    const size_t first = PayloadSlot(QV_OFFSET(Hoard, refs));
    EXPECT_EQ(word.record->byteCount, (first + 70 + 7) / 8);
    std::set<size_t> expected;
    for (size_t i = 0; i < 70; ++i) {
        expected.insert(first + i);
    }
    EXPECT_EQ(Slots(word), expected);
}

TEST(GCBitmaps, AStructMarksFromItsStart)
{
    TypeInfo* pair = TypeInfoOf<Pair>();
    EXPECT_EQ(pair->kind, TypeKind::Struct);
    EXPECT_EQ(pair->size, sizeof(Pair));
    EXPECT_STREQ(pair->name, "tests.gc:Pair");
    EXPECT_EQ(Slots(pair->gcBitmap), (std::set<size_t>{offsetof(Pair, ref) / kSlot, offsetof(Pair, text) / kSlot}));
    // An array of pairs has the struct as its element type.
    TypeInfo* pairs = TypeInfoOf<RawArray<Pair>*>();
    EXPECT_EQ(pairs->super, pair);
    EXPECT_EQ(pairs->size, sizeof(Pair));
}

TEST(GCBitmaps, GenericInstancesMarkTheirArgumentsReferences)
{
    using ZooPackage::Cage;
    using ZooPackage::Dog;
    const size_t occupant = PayloadSlot(QV_OFFSET(Cage<Dog*>, occupant));
    EXPECT_EQ(Slots(TypeInfoOf<Cage<Dog*>*>()->gcBitmap), std::set<size_t>{occupant});
    EXPECT_TRUE(Slots(TypeInfoOf<Cage<Int64>*>()->gcBitmap).empty());
}

TEST(GCBitmaps, BuiltinsInterfacesAndStaticArraysHaveNone)
{
    const GCBitmapWord none = VorneRuntime::NoReferencesBitmapWord();
    for (TypeInfo* ti : {&RawArrayOfUInt8_qvInstance, &RawArrayOfUInt64_qvInstance, TypeInfoOfClass<ZooPackage::Pet>(),
                         TypeInfoOfClass<Object>()}) {
        EXPECT_EQ(ti->gcBitmap.bits, none.bits) << ti->name;
    }
    // The builtin records have no bitmap at all (a zero word).
    for (TypeInfo* ti : {TypeInfoOf<Int64>(), TypeInfoOf<Float64>(), TypeInfoOf<Bool>(), TypeInfoOf<Unit>()}) {
        EXPECT_EQ(ti->gcBitmap.bits, 0u) << ti->name;
        EXPECT_TRUE(Slots(ti->gcBitmap).empty()) << ti->name;
    }
}

TEST(GCBitmaps, ExceptionsMarkMessageTraceAndCause)
{
    const std::set<size_t> error = {PayloadSlot(QV_OFFSET(Error, detailMessage)),
                                    PayloadSlot(QV_OFFSET(Error, pcArray)),
                                    PayloadSlot(QV_OFFSET(Error, traceElementArray))};
    std::set<size_t> exception = {
        PayloadSlot(QV_OFFSET(Exception, detailMessage)), PayloadSlot(QV_OFFSET(Exception, pcArray)),
        PayloadSlot(QV_OFFSET(Exception, traceElementArray)), PayloadSlot(QV_OFFSET(Exception, innerCause))};
    EXPECT_EQ(Slots(TypeInfoOfClass<Error>()->gcBitmap), error);
    EXPECT_EQ(Slots(TypeInfoOfClass<Exception>()->gcBitmap), exception);
    EXPECT_EQ(Slots(TypeInfoOfClass<OverflowException>()->gcBitmap), exception);
}

// Objects of std.core and of this program, rooted in one slot, and what a pass reports.
class GCPass : public testing::Test {
protected:
    void SetUp() override
    {
        for (const TypeInfo* ti : {TypeInfoOfClass<Keeper>(), TypeInfoOfClass<Warden>(), TypeInfoOfClass<Hoard>(),
                                   TypeInfoOfClass<Forgetful>()}) {
            QvStandIn_AddGCKnownTypeInfo(ti);
        }
        QvStandIn_AddGCRoot(&root);
    }
    void TearDown() override { QvStandIn_RemoveGCRoot(&root); }

    // Counts an object the pass should reach.
    template <typename T>
    T* Reached(T* object)
    {
        const TypeInfo* ti = object->typeInfo;
        if (ti->kind == TypeKind::RawArray) {
            bytes += 16 + static_cast<uint64_t>(reinterpret_cast<RawArray<UInt8>*>(object)->length) * ti->size;
        } else {
            bytes += (ti->size + kSlot + 7) & ~uint64_t{7};
        }
        ++objects;
        return object;
    }
    QvGCPassFigures Pass()
    {
        EXPECT_TRUE(QvStandIn_RequestGC(0)); // user
        return QvStandIn_LastGCPass();
    }

    void* root = nullptr;
    uint64_t objects = 0;
    uint64_t bytes = 0;
};

TEST_F(GCPass, ThePassReachesWhatStdCoreObjectsHold)
{
    // An exception with a heap message, a raw trace and a cause whose message is a literal.
    auto* cause = Reached(New<ArithmeticException>(QV_STR("cause")));
    Reached(cause->pcArray);
    Reached(cause->traceElementArray.rawptr); // an empty array of its own
    auto* exception = Reached(New<OverflowException>(NewString("boom")));
    Reached(exception->detailMessage.myData);
    Reached(exception->pcArray);
    exception->innerCause = cause;
    // A keeper with every kind of reference field, one of them a warden.
    auto* keeper = Reached(Allocate<Keeper>());
    keeper->name = NewString("keeper");
    Reached(keeper->name.myData);
    auto* items = Reached(
        static_cast<RawArray<Object*>*>(static_cast<Object*>(QV_VCC_NewObjArray(TypeInfoOf<RawArray<Object*>*>(), 3))));
    keeper->items = Array<Object*>{items, 0, 3};
    auto* warden = Reached(Allocate<Warden>());
    warden->deputy = keeper; // a cycle
    items->Elements()[1] = warden;
    keeper->action.environment = Reached(Allocate<Hoard>());
    static_cast<Hoard*>(keeper->action.environment)->refs[69] = cause;
    keeper->bytes = Reached(
        static_cast<RawArray<UInt8>*>(static_cast<Object*>(QV_VCC_NewArray8(TypeInfoOf<RawArray<UInt8>*>(), 5))));
    // Any objects in the element array's storage: the pass follows the array's slot.
    exception->traceElementArray = Array<StackTraceElement*>{reinterpret_cast<RawArray<StackTraceElement*>*>(items), 0,
                                                             3};
    items->Elements()[2] = keeper;
    root = exception;

    const QvGCPassFigures figures = Pass();
    EXPECT_EQ(figures.reachedObjects, objects + 1); // and the cause's literal
    EXPECT_EQ(figures.staticObjects, 1u);
    EXPECT_EQ(figures.reachedBytes, bytes + 16 + 5); // "cause"
    EXPECT_EQ(figures.badReferences, 0u);
    EXPECT_EQ(figures.unlistedReferences, 0u);
}

TEST_F(GCPass, AReferenceLeftOutOfTheDeclarationIsReported)
{
    auto* forgetful = Allocate<Forgetful>();
    forgetful->hidden = Allocate<Keeper>();
    root = forgetful;
    const QvGCPassFigures figures = Pass();
    EXPECT_EQ(figures.reachedObjects, 1u); // the hidden keeper is not reached
    EXPECT_EQ(figures.unlistedReferences, 1u);
}

} // namespace
