// Unit-local name tables of the intermediate representation, and its invalid source location.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "tools/qvcompat/consts/debug_location.h"

namespace Quorvel::QHIR {

// Translates the numeric codes of the intermediate representation into readable names and supplies
// a placeholder source location. Attributes, type kinds and function kinds are looked up by number
// in hash maps, so a number without an entry has to be handled by the reader; the maps are const,
// which leaves find, count or at but not operator[]. Expression kinds are found by position alone:
// index 0 gives GVAR and index 110, the last of 111, gives INVALID, so a name inserted in the
// middle shifts every later one. Being static at namespace scope, each object exists once per
// translation unit that includes the header.
static const std::string EMPTY_FILE_NAME = "";
// Built from the string above, which must stay defined first: within one translation unit these
// objects are initialized in order of definition and destroyed in reverse, so the string is alive
// for the whole lifetime of the location. No such order holds between translation units, so a
// static initializer elsewhere should not count on another unit's copy being ready. As every
// including unit has a copy of its own, the address of this object differs from unit to unit and
// cannot serve as a test for an invalid location.
static const DebugLocation INVALID_LOCATION(EMPTY_FILE_NAME);

// Attribute number to its name.
static const std::unordered_map<std::uint32_t, std::string> QHIR_ATTRIBUTE_NAMES = {
    {0, "static"}, {1, "public"}, {2, "private"}, {3, "protected"},
    {4, "abstract"}, {5, "virtual"}, {6, "override"}, {7, "redef"},
    {8, "sealed"}, {9, "foreign"}, {10, "mut"}, {11, "final"},
    {12, "operator"}, {13, "readOnly"}, {14, "compileTimeVal"}, {15, "imported"},
    {16, "generic_instantiated"}, {17, "noDebugInfo"}, {18, "generic"}, {19, "internal"},
    {20, "compilerAdd"}, {21, "noReflectInfo"}, {22, "noInline"}, {23, "nonRecompile"},
    {24, "unreachable"}, {25, "noSideEffect"}, {26, "common"}, {27, "specific"},
    {28, "skip_analysis"}, {29, "deserialized"}, {30, "initializer"}, {31, "unsafe"},
    {32, "javaMirror"}, {33, "javaImpl"}, {34, "objCMirror"}, {35, "hasInitedField"},
    {36, "javaHasDefault"}, {37, "previouslyDeserialized"}, {38, "doesNotThrow"}, {39, "objCImpl"},
    {40, "matchPattern"}, {41, "pluginAdded"},
};

// Type kind number to its name.
static const std::unordered_map<std::uint8_t, std::string> QHIR_TYPE_KIND_NAMES = {
    {0, "Invalid"}, {1, "Int8"}, {2, "Int16"}, {3, "Int32"},
    {4, "Int64"}, {5, "IntNative"}, {6, "UInt8"}, {7, "UInt16"},
    {8, "UInt32"}, {9, "UInt64"}, {10, "UIntNative"}, {11, "Float16"},
    {12, "Float32"}, {13, "Float64"}, {14, "Rune"}, {15, "Bool"},
    {16, "Unit"}, {17, "Nothing"}, {18, "Void"}, {19, "Tuple"},
    {20, "Struct"}, {21, "Enum"}, {22, "Function"}, {23, "Class"},
    {24, "RawArray"}, {25, "VArray"}, {26, "CPointer"}, {27, "CString"},
    {28, "GenericType"}, {29, "RefType"}, {30, "BoxType"},
};

// Function kind number to its name.
static const std::unordered_map<std::uint8_t, std::string> QHIR_FUNC_KIND_NAMES = {
    {0, "default"}, {1, "getter"}, {2, "setter"},
    {3, "lambda"}, {4, "classConstructor"}, {5, "classPrimalConstructor"},
    {6, "structConstructor"}, {7, "structPrimalConstructor"}, {8, "globalVarInit"},
    {9, "finalizer"}, {10, "mainEntry"}, {11, "annoFactory"},
    {12, "macro"}, {13, "defaultParameter"}, {14, "memberVariablesInit"},
};

// Expression kind names by index.
static const std::array<std::string, 111> QHIR_EXPR_KIND_NAMES = {
    "GVAR", "LVAR", "GVAR_SET", "LVAR_SET", "ALLOCATE_CLASS", "ALLOCATE_CLASS_EXC",
    "ALLOCATE_STRUCT", "ALLOCATE_STRUCT_EXC", "ALLOCATE_RAW_ARRAY", "ALLOCATE_RAW_ARRAY_EXC", "ALLOCATE_RAW_ARRAY_LITERAL", "ALLOCATE_RAW_ARRAY_LITERAL_EXC",
    "RAW_ARRAY_LITERAL_INIT", "RAW_ARRAY_INIT_BY_VALUE", "ALLOCATE", "ALLOCATE_EXC", "FRAME", "UINT8",
    "UINT16", "UINT32", "UINT64", "UINTNAT", "INT8", "INT16",
    "INT32", "INT64", "INTNAT", "FLOAT16", "FLOAT32", "FLOAT64",
    "RUNE", "BOOL", "UNIT", "NULLPTR", "STRING", "TUPLE",
    "ARRAY", "VARRAY", "VARRAY_BY_VALUE", "VARRAY_GET", "FUNC", "RETURN",
    "JUMP", "BRANCH", "EXIT", "STORE", "DROP", "GETREF",
    "STOREINREF", "UN_NEG", "UN_NEG_EXC", "UN_NOT", "UN_BITNOT", "UN_INC",
    "UN_DEC", "BIN_ADD", "BIN_SUB", "BIN_MUL", "BIN_DIV", "BIN_MOD",
    "BIN_EXP", "BIN_ADD_EXC", "BIN_SUB_EXC", "BIN_MUL_EXC", "BIN_DIV_EXC", "BIN_MOD_EXC",
    "BIN_EXP_EXC", "BIN_LT", "BIN_GT", "BIN_LE", "BIN_GE", "BIN_NOTEQ",
    "BIN_EQUAL", "BIN_BITAND", "BIN_BITOR", "BIN_BITXOR", "BIN_LSHIFT", "BIN_RSHIFT",
    "BIN_LSHIFT_EXC", "BIN_RSHIFT_EXC", "FIELD", "FIELD_TPL", "INVOKE", "INVOKE_EXC",
    "TYPECAST", "TYPECAST_EXC", "INSTANCEOF", "APPLY", "APPLY_EXC", "CAPPLY",
    "ASG", "DEREF", "RAISE", "RAISE_EXC", "GET_EXCEPTION", "SYSCALL",
    "INTRINSIC0", "INTRINSIC1", "INTRINSIC2", "INTRINSIC0_EXC", "INTRINSIC1_EXC", "INTRINSIC2_EXC",
    "SWITCH", "SPAWN", "SPAWN_EXC", "BOX", "UNBOX", "UNBOX_REF",
    "NOT_SUPPORTED", "ABORT", "INVALID",
};

} // namespace Quorvel::QHIR
