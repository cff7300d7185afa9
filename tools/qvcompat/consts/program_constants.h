// Program-wide header constants of the front end that qvcompat carries: texts, mangling tables
// and token tables. Each is an inline variable: one instance in the program, built once at
// start-up (in this order) by the first unit that includes this header.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "quorvel/ast/ty.h"
#include "quorvel/basic/color.h"
#include "quorvel/sema/type_manager.h"

namespace Quorvel::AST {

// Compound assignment token to the token of its binary operator (token-kind numbers).
inline const std::map<std::uint32_t, std::uint32_t> COMPOUND_ASSIGN_EXPR_MAP = {
    {31, 12}, {32, 13}, {33, 9}, {34, 8}, {35, 11}, {36, 10}, {37, 16},
    {38, 17}, {39, 22}, {40, 23}, {41, 24}, {42, 26}, {43, 27},
};

} // namespace Quorvel::AST

namespace Quorvel {

// Tool, file and identifier names.
inline const std::string ITER_COMPILER = "iter-compiler";
inline const std::string V_COMPILER = "v-compiler";
inline const std::string INVALID_IDENTIFIER = "<invalid identifier>";
inline const std::string RESOURCE_NAME = "v-freshExc";
inline const std::string QUORVEL_HOME = "QUORVEL_HOME";
inline const std::string SERIALIZED_FILE_EXTENSION = ".qvo";
inline const std::string QV_D_FILE_EXTENSION = ".qv.d";
inline const std::string CACHED_AST_EXTENSION = ".cachedast";
inline const std::string QHIR_READABLE_FILE_EXTENSION = ".qhirtxt";

// Class and type names.
inline const std::string CLASS_EXCEPTION = "Exception";
inline const std::string CLASS_ERROR = "Error";
inline const std::string CLASS_COMMAND = "Command";
inline const std::string CLASS_HANDLER_FRAME = "HandlerFrame";
inline const std::string CLASS_IMMEDIATE_FRAME = "ImmediateFrame";
inline const std::string CLASS_FRAME_EXCEPTION_WRAPPER = "ImmediateFrameExceptionWrapper";
inline const std::string CLASS_FRAME_ERROR_WRAPPER = "ImmediateFrameErrorWrapper";
inline const std::string CLASS_EARLY_RETURN = "ImmediateEarlyReturn";
inline const std::string OPTION_NAME = "Option";
inline const std::string OPTION_VALUE_CTOR = "Some";
inline const std::string OPTION_NONE_CTOR = "None";
inline const std::string ANY_NAME = "Any";
inline const std::string OBJECT_NAME = "Object";
inline const std::string OCOBJECT_NAME = "NSObject";
inline const std::string CTYPE_NAME = "CType";
inline const std::string RAW_ARRAY_NAME = "RawArray";
inline const std::string VARRAY_NAME = "VArray";
inline const std::string TOSTRING_NAME = "ToString";
inline const std::string MC_EXCEPTION = "MacroContextException";
inline const std::string MACRO_OBJECT_NAME = "MACRO_OBJECT";
inline const std::string DEFAULT_PACKAGE_NAME = "default";
inline const std::string STD_LIB_ARRAY = "Array";
inline const std::string STD_LIB_FUTURE = "Future";
inline const std::string STD_LIB_MONITOR = "Monitor";
inline const std::string STD_LIB_MUTEX = "Mutex";
inline const std::string STD_LIB_OPTION = "Option";
inline const std::string STD_LIB_STRING = "String";
inline const std::string STD_LIB_WAIT_QUEUE = "WaitQueue";
inline const std::string STD_LIB_WEAK_REF = "WeakRef";

// Names of generated members.
inline const std::string ANNOTATION_VAR_POSTFIX = "@Annotation@";
inline const std::string CC_DEF_PREFIX = "$C";
inline const std::string GENERIC_VIRTUAL_FUNC = "$GenericVirtualFunc";
inline const std::string INST_VIRTUAL_FUNC = "$InstVirtualFunc";
inline const std::string HAS_INITED_IDENT = "$hasInited";

} // namespace Quorvel

namespace Quorvel::Interop::Java {

inline const std::string INTEROP_JOBJECT_NAME = "JObject";
inline const std::string INTEROP_JSTRING_NAME = "JString";
inline const std::string INTEROP_JARRAY_NAME = "JArray";
inline const std::string INTEROP_JAVA_LANG_PACKAGE = "java.lang";
inline const std::string JAVA_REF_FIELD_NAME = "$javaref";
inline const std::string JAVA_SELF_OBJECT = "selfobj";

} // namespace Quorvel::Interop::Java

namespace Quorvel::Interop::ObjC {

inline const std::string OBJ_C_ID_IDENT = "ObjCId";
inline const std::string OBJ_C_POINTER_IDENT = "ObjCPointer";
inline const std::string OBJ_C_FUNC_IDENT = "ObjCFunc";
inline const std::string OBJ_C_BLOCK_IDENT = "ObjCBlock";
inline const std::string OBJ_C_LANG_PACKAGE_IDENT = "objc.lang";
inline const std::string OBJ_C_INTERNAL_PACKAGE_IDENT = "objc.internal";
inline const std::string NATIVE_OBJ_C_ID_MARKER_IDENT = "NativeObjCIdMarker";
inline const std::string NATIVE_HANDLE_IDENT = "$obj";
inline const std::string NATIVE_HANDLE_MARKER = "$mrk";
inline const std::string GET_OBJ_C_CLASS_IDENT = "$getObjCClass";
inline const std::string REGISTRY_ID_IDENT = "$registryId";
inline const std::string NATIVE_HANDLE_GETTER_IDENT = "$getObj";

} // namespace Quorvel::Interop::ObjC

namespace Quorvel {

// Function names and colour texts; the colours are copies of the colour singleton's strings.
inline const std::string GET_TYPE_FOR_TYPE_PARAMETER_FUNC_NAME = "getTypeForTypeParameter";
inline const std::string IS_SUBTYPE_TYPES_FUNC_NAME = "isSubtypeTypes";
inline const std::string ANSI_NO_COLOR = "";
inline const std::string ANSI_COLOR_RESET = ColorSingleton::getInstance().Get(ColorSingleton::RESET);
inline const std::string ANSI_COLOR_BRIGHT = ColorSingleton::getInstance().Get(ColorSingleton::BRIGHT);
inline const std::string ANSI_COLOR_BLACK = ColorSingleton::getInstance().Get(ColorSingleton::BLACK);
inline const std::string ANSI_COLOR_RED = ColorSingleton::getInstance().Get(ColorSingleton::RED);
inline const std::string ANSI_COLOR_GREEN = ColorSingleton::getInstance().Get(ColorSingleton::GREEN);
inline const std::string ANSI_COLOR_YELLOW = ColorSingleton::getInstance().Get(ColorSingleton::YELLOW);
inline const std::string ANSI_COLOR_BLUE = ColorSingleton::getInstance().Get(ColorSingleton::BLUE);
inline const std::string ANSI_COLOR_MAGENTA = ColorSingleton::getInstance().Get(ColorSingleton::MAGENTA);
inline const std::string ANSI_COLOR_CYAN = ColorSingleton::getInstance().Get(ColorSingleton::CYAN);
inline const std::string ANSI_COLOR_WHITE = ColorSingleton::getInstance().Get(ColorSingleton::WHITE);
inline const std::string ANSI_COLOR_WHITE_BACKGROUND_BLACK_FOREGROUND = ColorSingleton::getInstance().Get(ColorSingleton::WHITE_BACKGROUND_BLACK_FOREGROUND);

// Mangling prefixes and special names.
inline const std::string MANGLE_QUORVEL_PREFIX = "_Q";
inline const std::string MANGLE_NESTED_PREFIX = "N";
inline const std::string MANGLE_SUFFIX = "E";
inline const std::string MANGLE_GLOBAL_VARIABLE_INIT_PREFIX = "GV";
inline const std::string MANGLE_GLOBAL_PACKAGE_INIT_PREFIX = "GP";
inline const std::string MANGLE_GLOBAL_FILE_INIT_PREFIX = "GF";
inline const std::string MANGLE_FUNC_PARA_INIT_PREFIX = "PI";
inline const std::string SPECIAL_NAME_FOR_INIT_FUNCTION = "ii";
inline const std::string SPECIAL_NAME_FOR_INIT_RESET_FUNCTION = "ir";
inline const std::string SPECIAL_NAME_FOR_INIT_LITERAL_FUNCTION = "il";
inline const std::string SPECIAL_NAME_FOR_IMPORTS_INIT_FUNCTION = "fi";
inline const std::string SPECIAL_NAME_FOR_LITERAL_IMPORTS_INIT_FUNCTION = "fl";
inline const std::string SPECIAL_NAME_FOR_INIT_FLAG_RESET_FUNCTION = "if";
inline const std::string SPECIAL_NAME_FOR_GET = "get";
inline const std::string SPECIAL_NAME_FOR_SET = "set";
inline const std::string MANGLE_CFUNC_PREFIX = "FC";
inline const std::string MANGLE_GENERAL_FUNC_PREFIX = "F0";
inline const std::string MANGLE_FILE_ID_PREFIX = "U";
inline const std::string MANGLE_TYPE_STRUCT_PREFIX = "R";
inline const std::string MANGLE_TYPE_CLASS_PREFIX = "C";
inline const std::string MANGLE_TYPE_ENUM_PREFIX = "N";
inline const std::string MANGLE_TYPE_ARRAY_PREFIX = "A";
inline const std::string MANGLE_FUNC_PARAM_TYPE_PREFIX = "H";
inline const std::string MANGLE_VOID_TY_SUFFIX = "v";
inline const std::string MANGLE_COUNT_PREFIX = "K";
inline const std::string MANGLE_LAMBDA_PREFIX = "L";
inline const std::string MANGLE_EXTEND_PREFIX = "X";
inline const std::string USER_MAIN_MANGLED_NAME = "user.main";
inline const std::string MANGLE_GENERIC_PREFIX = "I";
inline const std::string MANGLE_ANONYMOUS_VARIABLE_PREFIX = "0";
inline const std::string MANGLE_COMPRESSED_PREFIX = "Y";
inline const std::string MANGLE_POINTER_PREFIX = "P";
inline const std::string MANGLE_VARRAY_PREFIX = "V";
inline const std::string MANGLE_TUPLE_PREFIX = "T";
inline const std::string MANGLE_GENERIC_TYPE_PREFIX = "G";
inline const std::string MANGLE_AT_PREFIX = "@";

// First characters of the primitive type codes, and the void suffix.
inline const std::unordered_set<char> PRIMITIVE_PREFIX_SET = {
    'n', 'u', 'c', 'b', 'f', 'd', 'a', 's', 'i', 'l', 'q', 'h', 't', 'j', 'm', 'r', 'D', 'v',
};

inline const std::string MANGLE_DOLLAR_PREFIX = "$";
inline const std::string MANGLE_WILDCARD_PREFIX = "_";
inline const std::string MANGLE_DOT_PREFIX = ".";
inline const std::string MANGLE_LT_PREFIX = "<";
inline const std::string MANGLE_GT_PREFIX = ">";
inline const std::string MANGLE_LT_COLON_PREFIX = "<:";

} // namespace Quorvel

namespace Quorvel::MangleUtils {

// Primitive type kind to its mangling code (no code for kinds 7 and 16).
inline const std::unordered_map<AST::TypeKind, std::string> PRIMITIVE_TYPE_MANGLE = {
    {AST::TypeKind::NOTHING, "n"},
    {AST::TypeKind::UNIT, "u"},
    {AST::TypeKind::RUNE, "c"},
    {AST::TypeKind::BOOLEAN, "b"},
    {AST::TypeKind::FLOAT16, "Dh"},
    {AST::TypeKind::FLOAT32, "f"},
    {AST::TypeKind::FLOAT64, "d"},
    {AST::TypeKind::INT8, "a"},
    {AST::TypeKind::INT16, "s"},
    {AST::TypeKind::INT32, "i"},
    {AST::TypeKind::INT64, "l"},
    {AST::TypeKind::INT_NATIVE, "q"},
    {AST::TypeKind::UINT8, "h"},
    {AST::TypeKind::UINT16, "t"},
    {AST::TypeKind::UINT32, "j"},
    {AST::TypeKind::UINT64, "m"},
    {AST::TypeKind::UINT_NATIVE, "r"},
};

// Standard-library package name to its two-letter package code.
inline const std::unordered_map<std::string, std::string> STD_PKG_MANGLE = {
    {"std.ad", "aa"},
    {"std.sync", "ab"},
    {"std.collection", "ac"},
    {"std.deriving", "ad"},
    {"std.database", "ae"},
    {"std.net", "af"},
    {"std.qhirad", "ag"},
    {"std.io", "ah"},
    {"std.convert", "ai"},
    {"std.ffi", "aj"},
    {"std.argopt", "ak"},
    {"std.objectpool", "al"},
    {"std.reflect", "am"},
    {"std.fs", "an"},
    {"std.runtime", "ao"},
    {"std.overflow", "ap"},
    {"std.unittest", "aq"},
    {"std.binary", "ar"},
    {"std.unicode", "as"},
    {"std.core", "at"},
    {"std.console", "au"},
    {"std.random", "av"},
    {"std.sort", "aw"},
    {"std.ast", "ax"},
    {"std.env", "ay"},
    {"std.process", "ba"},
    {"std.time", "bb"},
    {"std.regex", "bc"},
    {"std.posix", "bd"},
    {"std.crypto", "be"},
    {"std.ref", "bf"},
    {"std.math", "bg"},
    {"std.collection.concurrent", "bh"},
    {"std.collection.concurrent.native", "bi"},
    {"std.deriving.impl", "bj"},
    {"std.deriving.builtins", "bk"},
    {"std.deriving.api", "bl"},
    {"std.deriving.resolve", "bm"},
    {"std.database.sql", "bn"},
    {"std.net.native", "bo"},
    {"std.convert.native", "bq"},
    {"std.objectpool.native", "bs"},
    {"std.fs.native", "bt"},
    {"std.runtime.native", "bu"},
    {"std.unittest.mock", "bv"},
    {"std.unittest.testmacro", "bw"},
    {"std.unittest.prop_test", "bx"},
    {"std.unittest.common", "by"},
    {"std.unittest.native", "ca"},
    {"std.unittest.diff", "cb"},
    {"std.unittest.mock.mockmacro", "cc"},
    {"std.unittest.mock.internal", "cd"},
    {"std.core.native", "ce"},
    {"std.random.native", "cf"},
    {"std.ast.native", "cg"},
    {"std.env.native", "ch"},
    {"std.process.native", "ci"},
    {"std.time.native", "cj"},
    {"std.regex.native", "ck"},
    {"std.posix.native", "cl"},
    {"std.crypto.digest", "cm"},
    {"std.crypto.cipher", "cn"},
    {"std.math.numeric", "co"},
    {"std.math.native", "cp"},
    {"std.math.numeric.native", "cq"},
    {"std.concurrent", "cr"},
};

// Operator text to its two-letter code.
inline const std::unordered_map<std::string, std::string> OPERATOR_TYPE_MANGLE = {
    {"[]", "ix"}, {"!", "nt"}, {"-", "ng"}, {"**", "pw"}, {"*", "ml"}, {"/", "dv"}, {"%", "rm"},
    {"+", "pl"}, {"<<", "ls"}, {">>", "rs"}, {"<", "lt"}, {">", "gt"}, {"<=", "le"}, {">=", "ge"},
    {"==", "eq"}, {"!=", "ne"}, {"&", "an"}, {"^", "eo"}, {"|", "or"}, {"()", "cl"},
};

} // namespace Quorvel::MangleUtils

namespace Quorvel::QHIR {

inline const std::string FUNC_MANGLE_NAME_MALLOC_CSTRING = "_QNat4LibC13mallocCStringHRNat6StringE";
inline const std::string FUNC_MANGLE_NAME_CSTRING_SIZE = "_QNatXk4sizeHv";
inline const std::string GLOBAL_VALUE_PREFIX = "@";
inline const std::string GV_INIT_WILDCARD_PATTERN = "wildcard_pattern_";
inline const std::string GV_PKG_INIT_ONCE_FLAG = "$has_applied_pkg_init_func";
inline const std::string ANY_TYPE = "ANY_TYPE";
inline const std::string NOT_CARE = "NOT_CARE";

} // namespace Quorvel::QHIR
