// Type infos of the value types that storage holds: String's own record and the instances of
// the Array and Option templates, which size the elements of their RawArrays.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>

#include "platform/runtime/vcc_test_control.h"
#include "std/core/string.h"
#include "std/core/string_builder.h"

namespace {

using namespace Quorvel::Core;

// Checks that the type records of value types agree with the C++ types they describe. The tests
// fetch a record with TypeInfoOf and compare its kind, name, size and alignment with what the
// compiler reports. They then fetch the record of the matching RawArray, which takes its element
// size from the value type. The later tests cover a record created before its first use from C++,
// the bitmaps that mark references, and a collector pass that relies on those bitmaps.
TEST(ValueTypeInfos, StringHasAStructRecordUnderItsName)
{
    TypeInfo* string = TypeInfoOf<String>();
    EXPECT_EQ(string, &String_qvTypeInfo);
    EXPECT_STREQ(string->name, "std.core:String");
    EXPECT_EQ(string->kind, TypeKind::Struct);
    EXPECT_EQ(string->size, sizeof(String));
    EXPECT_EQ(string->Alignment(), alignof(String));
    // The record is also found by symbol name at run time: the type's name followed by ".ti".
    // Templates use ".tt".
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "std.core:String.ti"), string);

    TypeInfo* storage = TypeInfoOf<RawArray<String>*>();
    EXPECT_EQ(storage->kind, TypeKind::RawArray);
    EXPECT_EQ(storage->size, sizeof(String));
    // For a RawArray record, super holds the element type, not a base class.
    EXPECT_EQ(storage->super, string);
    const Array<String> strings = Array<String>::make(3, QV_STR("s"));
    EXPECT_EQ(strings.rawptr->typeInfo, storage);
    EXPECT_EQ(std::string(strings[2].View()), "s");
}

// V must be the type that instance describes, since size and alignment are compared with V itself.
// The storage record has to report sizeof(V), the size of one element, and not that of the
// RawArray pointer.
template <typename V>
void ExpectValueInstance(TypeInfo* instance, TypeTemplate* typeTemplate, TypeKind kind, const char* name)
{
    EXPECT_EQ(instance->kind, kind) << name;
    EXPECT_EQ(instance->size, sizeof(V)) << name;
    EXPECT_EQ(instance->Alignment(), alignof(V)) << name;
    EXPECT_EQ(instance->typeTemplate, typeTemplate) << name;
    EXPECT_STREQ(instance->name, name);
    TypeInfo* storage = TypeInfoOf<RawArray<V>*>();
    EXPECT_EQ(storage->size, sizeof(V)) << name;
    EXPECT_EQ(storage->super, instance) << name;
}

TEST(ValueTypeInfos, ArrayAndOptionInstancesRecordTheirValueSize)
{
    ExpectValueInstance<Array<Int64>>(TypeInfoOf<Array<Int64>>(), &Array_qvTemplate, TypeKind::Struct,
                                      "std.core:Array<Int64>");
    ExpectValueInstance<Option<Int64>>(TypeInfoOf<Option<Int64>>(), &Option_qvTemplate, TypeKind::Enum,
                                       "std.core:Option<Int64>");
    // A type argument appears under its own full name, so the inner option keeps its package
    // prefix while Int64 has none.
    ExpectValueInstance<Option<Option<Int64>>>(TypeInfoOf<Option<Option<Int64>>>(), &Option_qvTemplate, TypeKind::Enum,
                                               "std.core:Option<std.core:Option<Int64>>");
    ExpectValueInstance<Option<String>>(TypeInfoOf<Option<String>>(), &Option_qvTemplate, TypeKind::Enum,
                                        "std.core:Option<std.core:String>");
    EXPECT_EQ(TypeInfoOf<Array<Int64>>()->typeArguments[0], TypeInfoOf<Int64>());
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "std.core:Array.tt"), &Array_qvTemplate);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "std.core:Option.tt"), &Option_qvTemplate);

    const Array<Array<Int64>> nested = Array<Array<Int64>>::make(2, Array<Int64>::make(1, Int64{5}));
    EXPECT_EQ(nested[1][0], 5);
    const Array<Option<Int64>> options = Array<Option<Int64>>::make(2, Option<Int64>::Some(3));
    EXPECT_EQ(options[1].getOrThrow(), 3);
}

TEST(ValueTypeInfos, AnInstanceTheRuntimeMadeFirstIsCompletedByItsFirstUse)
{
    TypeInfo* argument = TypeInfoOf<Float32>();
    // This call must come before TypeInfoOf<Array<Float32>>, because it builds the instance from
    // the template and its argument alone.
    TypeInfo* made = QV_VCC_GetOrCreateTypeInfo(&Array_qvTemplate, 1, &argument);
    TypeInfo* described = TypeInfoOf<Array<Float32>>();
    EXPECT_EQ(described, made);
    // Reading through made shows that the existing record was filled in, not replaced by a second
    // one.
    EXPECT_EQ(made->size, sizeof(Array<Float32>));
    EXPECT_EQ(made->kind, TypeKind::Struct);
}

// The slots a bitmap word marks.
std::set<size_t> Slots(VorneRuntime::GCBitmapWord word)
{
    std::set<size_t> slots;
    // Slots 0 to 62 are tested, so a mark beyond them would not show up in the set.
    for (size_t i = 0; i < 63; ++i) {
        if (VorneRuntime::IsReferenceSlot(word, i)) {
            slots.insert(i);
        }
    }
    return slots;
}

constexpr size_t kSlot = sizeof(void*);

TEST(ValueTypeInfos, BitmapsMarkTheReferencesOfEachLayout)
{
    using Slot = std::set<size_t>;
    // Slot{0} is a set holding index 0, while Slot{} is the empty set.
    EXPECT_EQ(Slots(TypeInfoOf<String>()->gcBitmap), Slot{0});
    EXPECT_EQ(Slots(TypeInfoOf<Array<Int64>>()->gcBitmap), Slot{0});
    EXPECT_EQ(Slots(TypeInfoOf<Option<Int64>>()->gcBitmap), Slot{});
    // The byte offset becomes a slot index: with 8-byte pointers, a value at offset 8 is slot 1.
    EXPECT_EQ(Slots(TypeInfoOf<Option<String>>()->gcBitmap), Slot{offsetof(Option<String>::Layout, value) / kSlot});
    EXPECT_EQ(Slots(TypeInfoOf<Option<StringBuilder*>>()->gcBitmap), Slot{0});
    // The bitmap covers the array value alone, which is one reference to its storage; the elements
    // are described by their own type.
    EXPECT_EQ(Slots(TypeInfoOf<Array<Option<Array<Int64>>>>()->gcBitmap), Slot{0});
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
    // Slots of a class are counted from the end of the Object header, so a field directly after
    // the header is slot 0.
    const size_t dataSlot = (offsetof(StringBuilder, data) - sizeof(Object)) / kSlot;
    _Pragma("GCC diagnostic pop");
    EXPECT_EQ(Slots(TypeInfoOfClass<StringBuilder>()->gcBitmap), Slot{dataSlot});
}

// A mark pass over a builder and arrays of strings, options and arrays meets no reference its
// bitmaps leave out and no word that is no object.
TEST(ValueTypeInfos, ACollectorPassReachesWhatTheValuesHold)
{
    StringBuilder* builder = New<StringBuilder>(Int64{2});
    builder->append(QV_STR("grown past the first buffer"));
    // All three elements start with the same string, so after index 1 is replaced the other two
    // still share one heap text, which counts once.
    const Array<String> strings = Array<String>::make(3, NewString("heap text"));
    strings.set(1, builder->toString());
    // Both options hold the same string, which adds one object besides the storage.
    const Array<Option<String>> options = Array<Option<String>>::make(2, Option<String>::Some(NewString("kept")));
    const Array<Array<Int64>> nested = Array<Array<Int64>>::make(2, Array<Int64>::make(4, Int64{1}));
    // One array refers to everything else, so a single root keeps the whole graph reachable.
    RawArray<Object*>* holder = NewRawArray<Object*>(4);
    holder->Elements()[0] = builder;
    holder->Elements()[1] = strings.rawptr;
    holder->Elements()[2] = options.rawptr;
    holder->Elements()[3] = nested.rawptr;
    void* root = holder;
    QvStandIn_AddGCRoot(&root);
    ASSERT_TRUE(QvStandIn_RequestGC(0));
    const QvGCPassFigures figures = QvStandIn_LastGCPass();
    QvStandIn_RemoveGCRoot(&root);
    // holder, builder, its buffer (which the second string shares), the storages of strings,
    // options and nested, the heap text, the option's text, the inner array's storage
    EXPECT_EQ(figures.reachedObjects, 9u);
    EXPECT_EQ(figures.badReferences, 0u);
    EXPECT_EQ(figures.unlistedReferences, 0u);
}

} // namespace
