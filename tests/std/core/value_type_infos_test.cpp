// Type infos of the value types that storage holds: String's own record and the instances of
// the Array and Option templates, which size the elements of their RawArrays.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "std/core/string.h"

namespace {

using namespace Quorvel::Core;

TEST(ValueTypeInfos, StringHasAStructRecordUnderItsName)
{
    TypeInfo* string = TypeInfoOf<String>();
    EXPECT_EQ(string, &String_qvTypeInfo);
    EXPECT_STREQ(string->name, "std.core:String");
    EXPECT_EQ(string->kind, TypeKind::Struct);
    EXPECT_EQ(string->size, sizeof(String));
    EXPECT_EQ(string->Alignment(), alignof(String));
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "std.core:String.ti"), string);

    TypeInfo* storage = TypeInfoOf<RawArray<String>*>();
    EXPECT_EQ(storage->kind, TypeKind::RawArray);
    EXPECT_EQ(storage->size, sizeof(String));
    EXPECT_EQ(storage->super, string);
    const Array<String> strings = Array<String>::make(3, QV_STR("s"));
    EXPECT_EQ(strings.rawptr->typeInfo, storage);
    EXPECT_EQ(std::string(strings[2].View()), "s");
}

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
    TypeInfo* made = QV_VCC_GetOrCreateTypeInfo(&Array_qvTemplate, 1, &argument);
    TypeInfo* described = TypeInfoOf<Array<Float32>>();
    EXPECT_EQ(described, made);
    EXPECT_EQ(made->size, sizeof(Array<Float32>));
    EXPECT_EQ(made->kind, TypeKind::Struct);
}

} // namespace
