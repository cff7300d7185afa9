// The compiled-code entry points of the runtime stand-in: allocation (zero-filled, never null,
// failures through the registered raiser), field access, copies, pinning and type instances.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/runtime/vcc_test_control.h"

namespace {

using VorneRuntime::TypeKind;

// Fields not set here are zero or null. The name is stored as a pointer, so it must outlive the
// type; the callers pass literals or null.
TypeInfo MakeType(const char* name, TypeKind kind, uint32_t size)
{
    TypeInfo type{};
    type.name = name;
    type.kind = kind;
    type.size = size;
    return type;
}

TypeInfo g_class = MakeType("test:Thing", TypeKind::Class, 40);
TypeInfo g_int64 = MakeType("Int64", TypeKind::Int64, 8);
// For a raw array the size is that of one element: 8 for Int64 here, 12 for the pair below.
TypeInfo g_rawArray = MakeType("RawArray<Int64>", TypeKind::RawArray, 8);
TypeInfo g_struct = MakeType("test:Pair", TypeKind::Struct, 12);
TypeInfo g_structArray = MakeType("RawArray<test:Pair>", TypeKind::RawArray, 12);

bool AllZero(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// The length is a 64-bit word at byte 8 and the elements start at byte 16, whatever the size of a
// pointer.
int64_t LengthOf(void* rawArray)
{
    return *reinterpret_cast<int64_t*>(static_cast<char*>(rawArray) + 8);
}

TEST(VccAllocation, ObjectsAreZeroFilledWithTheTypeInfoFirst)
{
    // Several rounds are needed because a single block could be zero by chance; from the second
    // on, dirtied memory lies behind.
    for (int round = 0; round < 3; ++round) {
        auto* object = static_cast<char*>(QV_VCC_NewObject(&g_class, 40));
        EXPECT_EQ(*reinterpret_cast<TypeInfo**>(object), &g_class);
        // The 40 bytes include the header, so 32 are left to check after the first 8.
        EXPECT_TRUE(AllZero(object + 8, 32));
        std::memset(object + 8, 0xAB, 32); // the next block must not see these bytes
        EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u);
    }
    auto* pinned = static_cast<char*>(QV_VCC_NewPinnedObject(&g_class, 40, 0));
    EXPECT_EQ(*reinterpret_cast<TypeInfo**>(pinned), &g_class);
    EXPECT_TRUE(AllZero(pinned + 8, 32));
}

TEST(VccAllocation, ArraysHaveLengthAndZeroedElementsFromByte16)
{
    // The entry points share one signature, so a table of function pointers can drive them;
    // elementSize says how many bytes per element must be zero.
    struct Case {
        void* (*allocate)(const TypeInfo*, int64_t);
        size_t elementSize;
    };
    const Case cases[] = {{QV_VCC_NewArray8, 1},
                          {QV_VCC_NewArray16, 2},
                          {QV_VCC_NewArray32, 4},
                          {QV_VCC_NewArray64, 8},
                          {QV_VCC_NewObjArray, sizeof(void*)}};
    for (const Case& c : cases) {
        // Length 0 must still give a complete header with a readable length; 100000 elements of 8
        // bytes make 800000 bytes.
        for (int64_t length : {0, 1, 7, 100000}) {
            void* array = c.allocate(&g_rawArray, length);
            EXPECT_EQ(*static_cast<TypeInfo**>(array), &g_rawArray);
            EXPECT_EQ(LengthOf(array), length);
            EXPECT_TRUE(AllZero(static_cast<char*>(array) + 16, c.elementSize * static_cast<size_t>(length)));
        }
    }
    // No element size is passed here, so it has to come from the type: 5 elements of 12 bytes are
    // 60.
    void* structs = QV_VCC_NewArray(&g_structArray, 5);
    EXPECT_EQ(LengthOf(structs), 5);
    EXPECT_TRUE(AllZero(static_cast<char*>(structs) + 16, 60));
    // Here the element size is an argument and wins over the type's 12: 3 elements of 24 bytes are
    // 72.
    void* generic = QV_VCC_NewArrayGeneric(&g_structArray, 24, 3);
    EXPECT_EQ(LengthOf(generic), 3);
    EXPECT_TRUE(AllZero(static_cast<char*>(generic) + 16, 72));
}

// A type of its own, so that EXPECT_THROW cannot mistake some other exception for the raiser's.
struct OutOfMemory {
    int64_t kind;
};

// Leaving by a throw means the failed allocation does not return to its caller, which is how a
// test can tell raising from a null result.
void ThrowingRaiser(int64_t kind, void*)
{
    throw OutOfMemory{kind};
}

TEST(VccAllocation, FailureRaisesThroughTheRegisteredRaiser)
{
    // The registration outlives this test, so it is undone at the end.
    QV_VCC_RegisterImplicitExceptionRaisers(ThrowingRaiser);
    QvStandIn_FailNextAllocations(1);
    try {
        QV_VCC_NewObject(&g_class, 40);
        // Reached only if the call came back instead of raising.
        ADD_FAILURE() << "allocation returned";
    } catch (const OutOfMemory& e) {
        EXPECT_EQ(e.kind, 0);
    }
    // Sizes no memory can hold, sizes no object can have, and negative lengths raise the same way.
    EXPECT_THROW(QV_VCC_NewObject(&g_class, -1), OutOfMemory);
    EXPECT_THROW(QV_VCC_NewObject(&g_class, INT64_MIN), OutOfMemory);
    EXPECT_THROW(QV_VCC_NewPinnedObject(&g_class, -8, 0), OutOfMemory);
    // In wrapping arithmetic INT64_MAX * 8 is 2^64 - 8, and adding the 16 header bytes gives 8.
    // Without an overflow check this huge request would look like a tiny one.
    EXPECT_THROW(QV_VCC_NewArray64(&g_rawArray, INT64_MAX), OutOfMemory);
    // The product is about 1.38e19: too big for a signed 64-bit number, yet small enough for an
    // unsigned one, so it tests another edge than the line above.
    EXPECT_THROW(QV_VCC_NewArrayGeneric(&g_rawArray, INT64_MAX / 2, 3), OutOfMemory);
    EXPECT_THROW(QV_VCC_NewArray8(&g_rawArray, -1), OutOfMemory);
    // One object takes at most 4 GiB - 1 bytes.
    EXPECT_THROW(QV_VCC_NewArray8(&g_rawArray, int64_t{1} << 32), OutOfMemory);
    // 2^32 is one byte more than an object may have, and it would become 0 if cut to 32 bits.
    EXPECT_THROW(QV_VCC_NewObject(&g_class, int64_t{1} << 32), OutOfMemory);
    EXPECT_NE(QV_VCC_NewObject(&g_class, 40), nullptr); // the injected failure was used up
    QV_VCC_RegisterImplicitExceptionRaisers(nullptr);
}

TEST(VccAllocationDeathTest, FailureWithoutRaiserIsFatal)
{
    // The statement runs in a child process, so clearing the raiser and injecting the failure
    // there leave this process as it was.
    EXPECT_DEATH(
        {
            QV_VCC_RegisterImplicitExceptionRaisers(nullptr);
            QvStandIn_FailNextAllocations(1);
            QV_VCC_NewObject(&g_class, 40);
        },
        "Out of memory");
    // A size that is refused for being negative must end the same way as an injected failure.
    EXPECT_DEATH(
        {
            QV_VCC_RegisterImplicitExceptionRaisers(nullptr);
            QV_VCC_NewObject(&g_class, -1);
        },
        "Out of memory");
}

TEST(VccAccess, PlainAndGenericAccessMoveTheValue)
{
    // Laid out like an object, with the type word first and the fields after it, but on the stack:
    // these calls are given the object and the address of the field.
    struct Holder {
        TypeInfo* typeInfo;
        void* reference;
        int64_t number;
        char pair[12];
    } holder{};
    int64_t target = 5;
    // The argument order is value, object, field address; the read below takes the object and the
    // field address.
    QV_VCC_WriteRefField(&target, &holder, &holder.reference);
    EXPECT_EQ(QV_VCC_ReadRefField(&holder, &holder.reference), &target);
    EXPECT_EQ(QV_VCC_ReadStaticRef(&holder.reference), &target);
    QV_VCC_AtomicWriteReference(&holder.reference, nullptr, 5);
    EXPECT_EQ(QV_VCC_AtomicReadReference(&holder.reference, 5), nullptr);

    int64_t value = 42;
    // The type tells the generic calls how much to move, 8 bytes for Int64.
    QV_VCC_WriteGeneric(&g_int64, &holder, &holder.number, &value);
    int64_t read = 0;
    QV_VCC_ReadGeneric(&g_int64, &read, &holder, &holder.number);
    EXPECT_EQ(read, 42);

    // Eleven letters and the closing zero fill the 12 bytes exactly, so memcmp covers the
    // terminator too.
    const char pair[12] = "abcdefghijk";
    QV_VCC_WriteStructField(&holder, holder.pair, pair, 12);
    char back[12] = {};
    QV_VCC_ReadStructField(back, &holder, holder.pair, 12);
    EXPECT_EQ(std::memcmp(back, pair, 12), 0);
    char assigned[12] = {};
    QV_VCC_AssignGeneric(&g_struct, assigned, pair);
    EXPECT_EQ(std::memcmp(assigned, pair, 12), 0);

    auto* box = static_cast<char*>(QV_VCC_NewObject(&g_class, 16));
    // Takes the object, not a field address: the value goes right behind the header word.
    QV_VCC_WriteGenericPayload(&g_int64, box, &value);
    EXPECT_EQ(*reinterpret_cast<int64_t*>(box + sizeof(void*)), 42);
}

TEST(VccAccess, ArrayCopyMovesOverlappingRuns)
{
    void* array = QV_VCC_NewArray8(&g_rawArray, 10);
    auto* bytes = static_cast<char*>(array) + 16;
    std::memcpy(bytes, "0123456789", 10);
    // The arguments are destination object, address and room, then source object, address and
    // count. Bytes 0 to 5, "012345", land on 2 to 7 between the untouched "01" and "89". A plain
    // front-to-back copy would read bytes it had already overwritten and repeat "01".
    QV_VCC_ArrayCopyGeneric(array, bytes + 2, 8, array, bytes, 6);
    EXPECT_EQ(std::string(bytes, 10), "0101234589");
    // A count of 0 must leave the bytes as they are.
    QV_VCC_ArrayCopyGeneric(array, bytes, 10, array, bytes + 4, 0);
    EXPECT_EQ(std::string(bytes, 10), "0101234589");
}

TEST(VccAccessDeathTest, ArrayCopyBeyondTheDestinationIsFatal)
{
    void* array = QV_VCC_NewArray8(&g_rawArray, 10);
    auto* bytes = static_cast<char*>(array) + 16;
    // The limit is the room passed in, 4, not the array's 10 bytes: five bytes would still fit in
    // the array, but the call must abort.
    EXPECT_DEATH(QV_VCC_ArrayCopyGeneric(array, bytes, 4, array, bytes + 4, 5), "Check failed");
}

TEST(VccPinning, EveryPinIsCounted)
{
    // The count is process-wide, so the checks are relative to its value here.
    const int64_t before = QvStandIn_PinnedRawDataCount();
    void* array = QV_VCC_NewArray8(&g_rawArray, 4);
    // Starts as true, so the false expected below must have been written by the call.
    bool isCopy = true;
    void* data = QV_VCC_AcquireRawData(array, &isCopy);
    EXPECT_FALSE(isCopy);
    EXPECT_EQ(data, static_cast<char*>(array) + 16);
    void* again = QV_VCC_AcquireRawData(array, &isCopy);
    // Pinning the same array twice counts twice and gives the same address, so each acquire needs
    // a release of its own.
    EXPECT_EQ(QvStandIn_PinnedRawDataCount(), before + 2);
    QV_VCC_ReleaseRawData(array, again, false);
    QV_VCC_ReleaseRawData(array, data, false);
    EXPECT_EQ(QvStandIn_PinnedRawDataCount(), before);
}

TEST(VccTypes, InstancesAreOnePerArgumentList)
{
    TypeTemplate rawArrayTemplate{};
    rawArrayTemplate.name = "RawArray";
    rawArrayTemplate.kind = TypeKind::RawArray;
    rawArrayTemplate.typeParameterCount = 1;
    TypeTemplate pairTemplate{};
    pairTemplate.name = "test:Pair";
    pairTemplate.kind = TypeKind::Struct;
    pairTemplate.typeParameterCount = 2;

    // Argument lists are passed as a pointer to an array of types; the address of a single
    // variable serves as a list of one.
    TypeInfo* int64 = &g_int64;
    TypeInfo* thing = &g_class;
    TypeInfo* a = QV_VCC_GetOrCreateTypeInfo(&rawArrayTemplate, 1, &int64);
    EXPECT_EQ(a, QV_VCC_GetOrCreateTypeInfo(&rawArrayTemplate, 1, &int64));
    EXPECT_EQ(a->kind, TypeKind::RawArray);
    // An array instance takes its size from its element type and keeps that type in super, so
    // super is no base class here.
    EXPECT_EQ(a->size, 8u);
    EXPECT_EQ(a->super, int64);
    EXPECT_EQ(a->typeTemplate, &rawArrayTemplate);
    EXPECT_EQ(a->typeArguments[0], int64);
    EXPECT_STREQ(a->name, "RawArray<Int64>");
    TypeInfo* refs = QV_VCC_GetOrCreateTypeInfo(&rawArrayTemplate, 1, &thing);
    EXPECT_NE(refs, a);
    // Elements of class type are stored as references, so the size is that of a pointer and not
    // the class's 40.
    EXPECT_EQ(refs->size, sizeof(void*));

    TypeInfo* ab[] = {int64, thing};
    TypeInfo* ba[] = {thing, int64};
    TypeInfo* pairAB = QV_VCC_GetOrCreateTypeInfo(&pairTemplate, 2, ab);
    // The list lives in a temporary vector at another address, so the lookup must go by its
    // contents. The next line shows that order matters as well.
    EXPECT_EQ(pairAB, QV_VCC_GetOrCreateTypeInfo(&pairTemplate, 2, std::vector<TypeInfo*>{int64, thing}.data()));
    EXPECT_NE(pairAB, QV_VCC_GetOrCreateTypeInfo(&pairTemplate, 2, ba));
    EXPECT_STREQ(pairAB->name, "test:Pair<Int64,test:Thing>");

    // An instance registered by package code is the one handed out for its arguments.
    TypeTemplate boxTemplate{};
    boxTemplate.name = "test:Box";
    boxTemplate.kind = TypeKind::Class;
    boxTemplate.typeParameterCount = 1;
    static TypeInfo* const boxArguments[] = {&g_int64};
    static TypeInfo boxOfInt64 = MakeType("test:Box<Int64>", TypeKind::Class, 16);
    boxOfInt64.typeTemplate = &boxTemplate;
    boxOfInt64.typeArguments = boxArguments;
    // Interning answers with the object passed in, because nothing was known for this template and
    // argument. The object is static, since later lookups hand out its address.
    EXPECT_EQ(QvStandIn_InternTypeInfo(&boxOfInt64), &boxOfInt64);
    EXPECT_EQ(QV_VCC_GetOrCreateTypeInfo(&boxTemplate, 1, &int64), &boxOfInt64);
    // A copy has the same template and arguments, so interning it must return the first object and
    // leave the copy unused.
    static TypeInfo duplicate = boxOfInt64;
    EXPECT_EQ(QvStandIn_InternTypeInfo(&duplicate), &boxOfInt64);
}

TEST(VccTypes, AnInstanceMadeFirstIsCompletedByTheFirstDescription)
{
    TypeTemplate cellTemplate{};
    cellTemplate.name = "test:Cell";
    cellTemplate.kind = TypeKind::Class;
    cellTemplate.typeParameterCount = 1;
    TypeInfo* int64 = &g_int64;
    // The template gives no field types, so the instance begins with size 0 and without a super
    // type until a description arrives.
    TypeInfo* made = QV_VCC_GetOrCreateTypeInfo(&cellTemplate, 1, &int64);
    EXPECT_EQ(made->size, 0u);
    EXPECT_EQ(made->super, nullptr);

    static TypeInfo* const arguments[] = {&g_int64};
    static int reflection;
    // A local is enough, since the contents are carried over to the existing instance. The null
    // name must not replace the one already built.
    TypeInfo description = MakeType(nullptr, TypeKind::Class, 24);
    description.typeTemplate = &cellTemplate;
    description.typeArguments = arguments;
    description.super = &g_class;
    description.alignment = 0x80000008u;
    description.reflection = &reflection;
    // The answer is the earlier object, not the description, so pointers handed out before remain
    // the one identity of the type.
    EXPECT_EQ(QvStandIn_InternTypeInfo(&description), made);
    EXPECT_EQ(made->size, 24u);
    EXPECT_EQ(made->super, &g_class);
    EXPECT_EQ(made->alignment, 0x80000008u);
    EXPECT_EQ(made->reflection, &reflection);
    EXPECT_STREQ(made->name, "test:Cell<Int64>");
    EXPECT_NE(made->typeArguments, arguments); // the vector handed out stays
    EXPECT_EQ(made->typeArguments[0], int64);
    // Shows that the super type filled in afterwards counts in subtype checks.
    EXPECT_TRUE(QV_VCC_IsSubType(made, &g_class));
    // Only the first description completes it.
    TypeInfo another = description;
    // The differing size makes it visible if a second description were taken over.
    another.size = 99;
    EXPECT_EQ(QvStandIn_InternTypeInfo(&another), made);
    EXPECT_EQ(made->size, 24u);

    // A closure instance: two 64-bit words after the header, the function and the environment.
    TypeTemplate closureTemplate{};
    closureTemplate.name = "Closure";
    closureTemplate.kind = TypeKind::Closure;
    closureTemplate.typeParameterCount = 1;
    TypeInfo* closure = QV_VCC_GetOrCreateTypeInfo(&closureTemplate, 1, &int64);
    EXPECT_EQ(closure->size, 16u);
    EXPECT_EQ(closure->alignment, 0x80000008u);
    // Its one reference is the environment, the word at payload offset 8.
    const size_t environment = 8 / sizeof(void*);
    for (size_t slot = 0; slot < 16 / sizeof(void*); ++slot) {
        EXPECT_EQ(VorneRuntime::IsReferenceSlot(closure->gcBitmap, slot), slot == environment) << slot;
    }
}

// Makes the field's type depend on the type argument, so one template gives instances with and
// without a reference.
TypeInfo* FirstArgument(uint32_t, TypeInfo* const* arguments)
{
    return arguments[0];
}
TypeInfo* Int64Field(uint32_t, TypeInfo* const*)
{
    return &g_int64;
}
TypeInfo* ByteField(uint32_t, TypeInfo* const*)
{
    // Static, because the returned pointer is kept in the instance and must outlive the call.
    static TypeInfo byte = MakeType("UInt8", TypeKind::UInt8, 1);
    return &byte;
}

// An instance of a template with field-type functions has their fields, one after another at
// the next offset each one's alignment allows; reference fields are marked in its bitmap.
TEST(VccTypes, FieldTypeFunctionsGiveTheInstancesFields)
{
    // The order of the functions is the order of the fields: a byte, the type argument, an Int64.
    VorneRuntime::FieldTypeFunction functions[] = {&ByteField, &FirstArgument, &Int64Field};
    TypeTemplate triple{};
    triple.name = "test:Triple";
    triple.kind = TypeKind::Class;
    triple.fieldCount = 3;
    triple.typeParameterCount = 1;
    triple.fieldTypeFunctions = functions;
    TypeInfo* classArgument = &g_class;
    TypeInfo* withReference = QV_VCC_GetOrCreateTypeInfo(&triple, 1, &classArgument);
    ASSERT_EQ(withReference->fieldCount, 3);
    EXPECT_EQ(withReference->fieldTypes[0]->kind, TypeKind::UInt8);
    EXPECT_EQ(withReference->fieldTypes[1], &g_class);
    EXPECT_EQ(withReference->fieldTypes[2], &g_int64);
    // With 8-byte pointers the byte is at 0, the reference is moved from 1 to 8, the number is at
    // 16 and the size is 24. With 4-byte pointers the offsets are 0, 4 and 8 and the size is 16.
    // Offsets leave out the header word.
    const uint32_t pointer = sizeof(void*);
    EXPECT_EQ(std::vector<uint32_t>(withReference->fieldOffsets, withReference->fieldOffsets + 3),
              (std::vector<uint32_t>{0, pointer, 2 * pointer}));
    EXPECT_EQ(withReference->size, 2 * pointer + 8);
    EXPECT_EQ(withReference->alignment, 0x80000000u | 8);
    // The reference lies at offset pointer, which is slot 1 for either pointer size.
    EXPECT_TRUE(VorneRuntime::IsReferenceSlot(withReference->gcBitmap, 1));
    EXPECT_FALSE(VorneRuntime::IsReferenceSlot(withReference->gcBitmap, 0));
    EXPECT_FALSE(VorneRuntime::IsReferenceSlot(withReference->gcBitmap, 2));

    TypeInfo* int64 = &g_int64;
    TypeInfo* withValue = QV_VCC_GetOrCreateTypeInfo(&triple, 1, &int64);
    // Int64 in place of the reference needs 8-byte alignment on any platform, so these offsets
    // hold for 4-byte pointers too.
    EXPECT_EQ(std::vector<uint32_t>(withValue->fieldOffsets, withValue->fieldOffsets + 3),
              (std::vector<uint32_t>{0, 8, 16}));
    EXPECT_EQ(withValue->size, 24u);
    // With a plain value as its argument the instance holds no references, so no slot may be
    // marked.
    for (size_t slot = 0; slot < 24 / sizeof(void*); ++slot) {
        EXPECT_FALSE(VorneRuntime::IsReferenceSlot(withValue->gcBitmap, slot)) << slot;
    }
}

} // namespace
