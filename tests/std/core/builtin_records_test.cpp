// The builtin records of libquorvel-std-core.so found by their exported names: every word of
// each type info and template as tabled (the 96/64-byte forms on 64-bit targets, the 56/36-byte
// forms on 32-bit ARM), each in its section; the field-type functions, Box's reflection record,
// the FLAG_* and MODIFIER_* values, and the instances the runtime makes from the templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "std/core/builtin_type_infos.h"
#include "tests/std/core/loaded_std_core.h"

namespace {

using namespace Quorvel::Core;

// Sizes of native integers, C strings and references in the expected rows follow the target: 8
// bytes on 64-bit targets, 4 on 32-bit ARM.
constexpr uint32_t kPointer = sizeof(void*);

// The tests compare whole records byte by byte, so the C++ structs must have exactly the size of
// the exported records; a mismatch stops the build here.
static_assert(sizeof(TypeInfo) == (kPointer == 4 ? 56 : 96));
static_assert(sizeof(TypeTemplate) == (kPointer == 4 ? 36 : 64));

// Builds the expected record for each builtin type and compares it in one go, so a stray value in
// a field that the table does not list fails too.
TEST(BuiltinRecords, TypeInfosHoldKindSizeAndAlignmentAndNothingElse)
{
    struct Row {
        const char* name;
        uint8_t kind;
        uint32_t size;
        uint32_t alignment;
    } rows[] = {
        {"Nothing", 0, 0, 1},
        {"Unit", 1, 0, 1},
        {"Bool", 2, 1, 1},
        {"Rune", 3, 4, 4},
        {"UInt8", 4, 1, 1},
        {"UInt16", 5, 2, 2},
        {"UInt32", 6, 4, 4},
        {"UInt64", 7, 8, 8},
        {"UIntNative", 8, kPointer, kPointer},
        {"Int8", 9, 1, 1},
        {"Int16", 10, 2, 2},
        {"Int32", 11, 4, 4},
        {"Int64", 12, 8, 8},
        {"IntNative", 13, kPointer, kPointer},
        {"Float16", 14, 2, 2},
        {"Float32", 15, 4, 4},
        {"Float64", 16, 8, 8},
        {"CString", 17, kPointer, kPointer},
    };
    LoadedStdCore library;
    // Every later check reads memory inside the loaded library, so the test stops here if loading
    // fails.
    ASSERT_NE(library.handle, nullptr);
    for (const Row& row : rows) {
        const std::string symbol = std::string(row.name) + ".ti";
        const auto* record = library.Find<const TypeInfo>(symbol.c_str());
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, row.name);
        // Value-initialized, so the fields not assigned below are expected to be zero or null.
        TypeInfo expected{};
        // The address of the name depends on where the library is loaded. It is copied from the
        // record, after its text has been checked, so that the comparison covers the other fields.
        expected.name = record->name;
        expected.kind = static_cast<TypeKind>(row.kind);
        expected.size = row.size;
        expected.alignment = row.alignment; // no flag bits above it
        EXPECT_EQ(std::memcmp(record, &expected, sizeof(TypeInfo)), 0) << symbol;
        // The whole record, not just its first byte, must lie inside the section.
        EXPECT_TRUE(library.Holds(".qvmetadata.typeinfo", record, sizeof(TypeInfo))) << symbol;
    }
}

// The type arguments a field-type function receives.
TypeInfo* const kArguments[] = {&Float32_qvBuiltin, &Bool_qvBuiltin};

TEST(BuiltinRecords, TemplatesHoldTheirCountsFieldFunctionsAndReflection)
{
    // Flags 0x40 on Box is the value of FLAG_REFLECTION, and Box is also the one row that expects
    // a reflection record.
    struct Row {
        const char* name;
        uint8_t kind;
        uint8_t flags;
        uint16_t fields;
        uint32_t parameters;
        bool reflection;
    } rows[] = {
        {"Tuple", 0x15, 0, 0, 0, false},    {"Box", 0x80, 0x40, 1, 1, true},    {"VArray", 0x14, 0, 0, 0, false},
        {"RawArray", 0x82, 0, 0, 1, false}, {"CPointer", 0x12, 0, 0, 1, false}, {"CFunc", 0x13, 0, 0, 1, false},
        {"Closure", 0x83, 0, 2, 1, false},
    };
    LoadedStdCore library;
    ASSERT_NE(library.handle, nullptr);
    // Int64.ti as the program and the library's code reach it (the program may hold a copy).
    TypeInfo* int64 = TypeInfoOf<Int64>();
    for (const Row& row : rows) {
        const std::string symbol = std::string(row.name) + ".tt";
        const auto* record = library.Find<const TypeTemplate>(symbol.c_str());
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, row.name);
        TypeTemplate expected{};
        expected.name = record->name;
        expected.kind = static_cast<TypeKind>(row.kind);
        expected.flags = row.flags;
        expected.fieldCount = row.fields;
        expected.typeParameterCount = row.parameters;
        // Addresses cannot be tabled, so a template with fields contributes its own pointer and is
        // checked for null further down; a template without fields must hold null.
        expected.fieldTypeFunctions = row.fields != 0 ? record->fieldTypeFunctions : nullptr;
        expected.reflection = row.reflection ? record->reflection : nullptr;
        expected.marker = 0; // builtin templates end in 0
        EXPECT_EQ(std::memcmp(record, &expected, sizeof(TypeTemplate)), 0) << symbol;
        EXPECT_TRUE(library.Holds(".qvmetadata.typetemplate", record, sizeof(TypeTemplate))) << symbol;
        // The field-type functions form an array with one entry per field, so its length in the
        // section is the field count times the size of one function pointer.
        if (row.fields != 0) {
            ASSERT_NE(record->fieldTypeFunctions, nullptr) << symbol;
            EXPECT_TRUE(library.Holds(".qvmetadata.type.fields", record->fieldTypeFunctions,
                                      row.fields * sizeof(VorneRuntime::FieldTypeFunction)))
                << symbol;
        }
    }
    // BoxTTField0Fn gives the first type argument; both closure functions Int64.ti.
    const auto* box = library.Find<const TypeTemplate>("Box.tt");
    const auto* closure = library.Find<const TypeTemplate>("Closure.tt");
    // Float32 stands first in kArguments, so it is the answer even when two arguments are passed.
    EXPECT_EQ(box->fieldTypeFunctions[0](2, kArguments), &Float32_qvBuiltin);
    // Starting one element later makes Bool the first argument, which shows that the function
    // picks by position.
    EXPECT_EQ(box->fieldTypeFunctions[0](1, kArguments + 1), &Bool_qvBuiltin);
    // The arguments are Float32 and Bool, yet both functions give Int64: the fields of a closure
    // do not depend on its type argument.
    EXPECT_EQ(closure->fieldTypeFunctions[0](2, kArguments), int64);
    EXPECT_EQ(closure->fieldTypeFunctions[1](2, kArguments), int64);
    // Box_tt_reflect: 32 bytes, the third word MODIFIER_BOXCLASS | MODIFIER_REFLECT_VER_BIT1.
    ASSERT_NE(box->reflection, nullptr);
    EXPECT_TRUE(library.Holds(".qvmetadata.reflect.gv", box->reflection, 32));
    uint32_t words[8];
    // Copied out into plain words, so the comparison needs no C++ type for the reflection record.
    std::memcpy(words, box->reflection, sizeof words);
    const uint32_t expectedWords[8] = {0, 0, 0x10000020u, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(words, expectedWords, sizeof words), 0);
}

// Each value is a single bit, so flags can be combined with |. The eight FLAG_ values end at 0x80
// and so fit the 8-bit flags of a template, while the MODIFIER_ values need 32 bits.
// MODIFIER_BOXCLASS and MODIFIER_REFLECT_VER_BIT1 together give the 0x10000020 expected in Box's
// reflection record.
TEST(BuiltinRecords, FlagAndModifierValues)
{
    const std::pair<const char*, uint32_t> rows[] = {
        {"FLAG_HAS_REF_FIELD", 0x1},
        {"FLAG_HAS_FINALIZER", 0x2},
        {"FLAG_FUTURE_CLASS", 0x4},
        {"FLAG_MUTEX_CLASS", 0x8},
        {"FLAG_MONITOR_CLASS", 0x10},
        {"FLAG_WAIT_QUEUE_CLASS", 0x20},
        {"FLAG_REFLECTION", 0x40},
        {"FLAG_HAS_EXT_PART", 0x80},
        {"MODIFIER_DEFAULT", 0x1},
        {"MODIFIER_PRIVATE", 0x2},
        {"MODIFIER_PROTECTED", 0x4},
        {"MODIFIER_PUBLIC", 0x8},
        {"MODIFIER_IMMUTABLE", 0x10},
        {"MODIFIER_BOXCLASS", 0x20},
        {"MODIFIER_OPEN", 0x40},
        {"MODIFIER_OVERRIDE", 0x80},
        {"MODIFIER_REDEF", 0x100},
        {"MODIFIER_ABSTRACT", 0x200},
        {"MODIFIER_SEALED", 0x400},
        {"MODIFIER_MUT", 0x800},
        {"MODIFIER_STATIC", 0x1000},
        {"MODIFIER_ENUM_KIND0", 0x2000},
        {"MODIFIER_ENUM_KIND1", 0x4000},
        {"MODIFIER_ENUM_KIND2", 0x8000},
        {"MODIFIER_ENUM_KIND3", 0x10000},
        {"MODIFIER_HAS_SRET0", 0x20000},
        {"MODIFIER_HAS_SRET1", 0x40000},
        {"MODIFIER_HAS_SRET2", 0x80000},
        {"MODIFIER_HAS_SRET3", 0x100000},
        {"MODIFIER_ENUM_CTOR", 0x200000},
        {"MODIFIER_REFLECT_VER_BIT1", 0x10000000},
        {"MODIFIER_REFLECT_VER_BIT2", 0x20000000},
        {"MODIFIER_REFLECT_VER_BIT3", 0x40000000},
    };
    LoadedStdCore library;
    ASSERT_NE(library.handle, nullptr);
    for (const auto& [name, value] : rows) {
        // The names are exported as variables, so the lookup gives an address and the value is
        // read through it.
        const auto* exported = library.Find<const uint32_t>(name);
        ASSERT_NE(exported, nullptr);
        EXPECT_EQ(*exported, value) << name;
    }
}

// The runtime's instances of the templates take their fields from the field-type functions.
TEST(BuiltinRecords, InstancesOfBoxAndClosureHaveTheFieldsTheFunctionsName)
{
    TypeInfo* int64 = TypeInfoOf<Int64>();
    // The runtime runs the template's field-type function on the given arguments, then lays out
    // the resulting fields.
    TypeInfo* box = QV_VCC_GetOrCreateTypeInfo(&Box_qvTemplate, 1, &int64);
    ASSERT_EQ(box->fieldCount, 1);
    EXPECT_EQ(box->fieldTypes[0], int64);
    EXPECT_EQ(box->fieldOffsets[0], 0u);
    // One 8-byte field at offset 0 gives 8: offsets and size count the fields alone, without an
    // object header.
    EXPECT_EQ(box->size, 8u);
    EXPECT_EQ(box->kind, TypeKind::Class);

    TypeInfo* object = TypeInfoOfClass<Object>();
    TypeInfo* boxOfObject = QV_VCC_GetOrCreateTypeInfo(&Box_qvTemplate, 1, &object);
    ASSERT_EQ(boxOfObject->fieldCount, 1);
    EXPECT_EQ(boxOfObject->fieldTypes[0], object);
    // A class-typed field holds a reference, so the box is one pointer wide whatever the size of
    // the object.
    EXPECT_EQ(boxOfObject->size, kPointer);
    // The collector finds the boxed object through this bit; without it the content would not be
    // traced.
    EXPECT_TRUE(VorneRuntime::IsReferenceSlot(boxOfObject->gcBitmap, 0));

    TypeInfo* unit = TypeInfoOf<Unit>();
    // Unit takes no space, so its box has a field but no bytes for it.
    EXPECT_EQ(QV_VCC_GetOrCreateTypeInfo(&Box_qvTemplate, 1, &unit)->size, 0u);

    TypeInfo* closure = QV_VCC_GetOrCreateTypeInfo(&Closure_qvTemplate, 1, &object);
    ASSERT_EQ(closure->fieldCount, 2);
    EXPECT_EQ(closure->fieldTypes[0], int64);
    EXPECT_EQ(closure->fieldTypes[1], int64);
    EXPECT_EQ(closure->fieldOffsets[1], 8u);
    EXPECT_EQ(closure->size, 16u);
    // The bitmap has one bit per pointer-sized word, so byte offset 8 is slot 1 on 64-bit targets
    // and slot 2 on 32-bit ARM. The bit is set although the field's type is Int64, because the
    // type alone would not tell the collector that a reference lies there.
    EXPECT_TRUE(VorneRuntime::IsReferenceSlot(closure->gcBitmap, 8 / kPointer)); // the environment
    // The first word is not a reference and must not be traced.
    EXPECT_FALSE(VorneRuntime::IsReferenceSlot(closure->gcBitmap, 0));
}

} // namespace
