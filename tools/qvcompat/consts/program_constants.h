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
#include "quorvel/mangle/mangle_tables.h"
#include "quorvel/sema/type_manager.h"

namespace Quorvel::AST {

// Compound assignment token to the token of its binary operator (token-kind numbers).
inline const std::map<std::uint32_t, std::uint32_t> COMPOUND_ASSIGN_EXPR_MAP = {
    {31, 12}, {32, 13}, {33, 9},  {34, 8},  {35, 11}, {36, 10}, {37, 16},
    {38, 17}, {39, 22}, {40, 23}, {41, 24}, {42, 26}, {43, 27},
};

} // namespace Quorvel::AST

namespace Quorvel {

// Tool, file and identifier names.
inline const std::string ITER_COMPILER = "iter-compiler";
// Like its neighbours this is a std::string built at run time, so it can be compared or
// concatenated but not used in a constexpr, a case label or a static_assert.
inline const std::string V_COMPILER = "v-compiler";
inline const std::string INVALID_IDENTIFIER = "<invalid identifier>";
inline const std::string RESOURCE_NAME = "v-freshExc";
inline const std::string QUORVEL_HOME = "QUORVEL_HOME";
// The leading dot is part of the text, as in the other extensions here: append it straight to a
// stem, so "a" gives "a.qvo" and not "a..qvo".
inline const std::string SERIALIZED_FILE_EXTENSION = ".qvo";
// Two dots, so std::filesystem::path::extension() yields only ".d" for "a.qv.d" and never equals
// this text; test the end of the whole file name instead.
inline const std::string QV_D_FILE_EXTENSION = ".qv.d";
inline const std::string CACHED_AST_EXTENSION = ".cachedast";
inline const std::string QHIR_READABLE_FILE_EXTENSION = ".qhirtxt";

// Class and type names.
inline const std::string CLASS_EXCEPTION = "Exception";
inline const std::string CLASS_ERROR = "Error";
inline const std::string CLASS_COMMAND = "Command";
inline const std::string CLASS_HANDLER_FRAME = "HandlerFrame";
inline const std::string CLASS_IMMEDIATE_FRAME = "ImmediateFrame";
// This text and the next both begin with the full text of CLASS_IMMEDIATE_FRAME, so compare whole
// names: a prefix test for "ImmediateFrame" accepts the wrappers too.
inline const std::string CLASS_FRAME_EXCEPTION_WRAPPER = "ImmediateFrameExceptionWrapper";
inline const std::string CLASS_FRAME_ERROR_WRAPPER = "ImmediateFrameErrorWrapper";
inline const std::string CLASS_EARLY_RETURN = "ImmediateEarlyReturn";
inline const std::string OPTION_NAME = "Option";
inline const std::string OPTION_VALUE_CTOR = "Some";
inline const std::string OPTION_NONE_CTOR = "None";
inline const std::string ANY_NAME = "Any";
inline const std::string OBJECT_NAME = "Object";
// Ends in the text of OBJECT_NAME, as does "JObject" further down; a substring search for "Object"
// would take all three for the same class.
inline const std::string OCOBJECT_NAME = "NSObject";
inline const std::string CTYPE_NAME = "CType";
inline const std::string RAW_ARRAY_NAME = "RawArray";
inline const std::string VARRAY_NAME = "VArray";
inline const std::string TOSTRING_NAME = "ToString";
inline const std::string MC_EXCEPTION = "MacroContextException";
inline const std::string MACRO_OBJECT_NAME = "MACRO_OBJECT";
inline const std::string DEFAULT_PACKAGE_NAME = "default";
// Also the tail of "RawArray" and "VArray" above, so only an exact comparison tells the three
// apart.
inline const std::string STD_LIB_ARRAY = "Array";
inline const std::string STD_LIB_FUTURE = "Future";
inline const std::string STD_LIB_MONITOR = "Monitor";
inline const std::string STD_LIB_MUTEX = "Mutex";
// Same text as OPTION_NAME but a separate string; if the type is renamed, both have to change
// together or lookups through one of them stop matching.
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
// Unlike the field name above it has no leading '$', so a test that recognises generated names by
// that character misses this one.
inline const std::string JAVA_SELF_OBJECT = "selfobj";

} // namespace Quorvel::Interop::Java

namespace Quorvel::Interop::ObjC {

inline const std::string OBJ_C_ID_IDENT = "ObjCId";
inline const std::string OBJ_C_POINTER_IDENT = "ObjCPointer";
inline const std::string OBJ_C_FUNC_IDENT = "ObjCFunc";
inline const std::string OBJ_C_BLOCK_IDENT = "ObjCBlock";
inline const std::string OBJ_C_LANG_PACKAGE_IDENT = "objc.lang";
// Shares the "objc." start with the package above, so the part after the dot is what separates
// them.
inline const std::string OBJ_C_INTERNAL_PACKAGE_IDENT = "objc.internal";
// Contains "ObjCId", the whole text of OBJ_C_ID_IDENT, so a substring search for that name would
// also hit this marker.
inline const std::string NATIVE_OBJ_C_ID_MARKER_IDENT = "NativeObjCIdMarker";
inline const std::string NATIVE_HANDLE_IDENT = "$obj";
inline const std::string NATIVE_HANDLE_MARKER = "$mrk";
inline const std::string GET_OBJ_C_CLASS_IDENT = "$getObjCClass";
inline const std::string REGISTRY_ID_IDENT = "$registryId";
// The start of "$getObjCClass" above: a prefix test with this text accepts that name as well, so
// match it whole. It does not contain "$obj", because the 'O' is a capital here.
inline const std::string NATIVE_HANDLE_GETTER_IDENT = "$getObj";

} // namespace Quorvel::Interop::ObjC

namespace Quorvel {

// Function names and colour texts; the colours are copies of the colour singleton's strings.
inline const std::string GET_TYPE_FOR_TYPE_PARAMETER_FUNC_NAME = "getTypeForTypeParameter";
inline const std::string IS_SUBTYPE_TYPES_FUNC_NAME = "isSubtypeTypes";
inline const std::string ANSI_NO_COLOR = "";
// Get runs during static initialisation, before main, so the singleton has to be usable by then.
// The result is stored by value: if Get were to answer differently later, this string and the
// colours below would keep their start-up text.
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
inline const std::string ANSI_COLOR_WHITE_BACKGROUND_BLACK_FOREGROUND = ColorSingleton::getInstance().Get(
    ColorSingleton::WHITE_BACKGROUND_BLACK_FOREGROUND);

// Mangling prefixes and special names beyond the front end's (quorvel/mangle/mangle_tables.h).
inline const std::string MANGLE_GLOBAL_VARIABLE_INIT_PREFIX = "GV";
// The three global prefixes share the 'G', so the second letter has to be read before the kind is
// known: 'V', 'P' or 'F'.
inline const std::string MANGLE_GLOBAL_PACKAGE_INIT_PREFIX = "GP";
inline const std::string MANGLE_GLOBAL_FILE_INIT_PREFIX = "GF";
// Begins with the letter that is MANGLE_POINTER_PREFIX on its own, so code that reads a name from
// the left must not settle on "P" without regard to what follows.
inline const std::string MANGLE_FUNC_PARA_INIT_PREFIX = "PI";
inline const std::string SPECIAL_NAME_FOR_INIT_FUNCTION = "ii";
inline const std::string SPECIAL_NAME_FOR_INIT_RESET_FUNCTION = "ir";
inline const std::string SPECIAL_NAME_FOR_INIT_LITERAL_FUNCTION = "il";
inline const std::string SPECIAL_NAME_FOR_IMPORTS_INIT_FUNCTION = "fi";
inline const std::string SPECIAL_NAME_FOR_LITERAL_IMPORTS_INIT_FUNCTION = "fl";
// The same two letters as SPECIAL_NAME_FOR_IMPORTS_INIT_FUNCTION in reverse, "if" against "fi";
// swapping them still compiles and selects the other function's name.
inline const std::string SPECIAL_NAME_FOR_INIT_FLAG_RESET_FUNCTION = "if";
inline const std::string SPECIAL_NAME_FOR_GET = "get";
inline const std::string SPECIAL_NAME_FOR_SET = "set";
// Case matters: lower-case 'a' is in PRIMITIVE_PREFIX_SET below, while 'A' is not. The same holds
// for "L" and "V", so folding case would confuse these prefixes with primitive codes.
inline const std::string MANGLE_TYPE_ARRAY_PREFIX = "A";
inline const std::string MANGLE_COUNT_PREFIX = "K";
inline const std::string MANGLE_LAMBDA_PREFIX = "L";
inline const std::string USER_MAIN_MANGLED_NAME = "user.main";
// The character '0' as text, not a number or a terminator; the string has length one.
inline const std::string MANGLE_ANONYMOUS_VARIABLE_PREFIX = "0";
inline const std::string MANGLE_POINTER_PREFIX = "P";
inline const std::string MANGLE_VARRAY_PREFIX = "V";
inline const std::string MANGLE_AT_PREFIX = "@";

// First characters of the primitive type codes, and the void suffix.
inline const std::unordered_set<char> PRIMITIVE_PREFIX_SET = {
    'n', 'u', 'c', 'b', 'f', 'd', 'a', 's', 'i', 'l', 'q', 'h', 't', 'j', 'm', 'r', 'D', 'v',
};

inline const std::string MANGLE_DOLLAR_PREFIX = "$";
inline const std::string MANGLE_DOT_PREFIX = ".";
inline const std::string MANGLE_LT_PREFIX = "<";
inline const std::string MANGLE_GT_PREFIX = ">";
// Starts with MANGLE_LT_PREFIX, so test for this longer text first: on "<:T" a check for "<"
// succeeds too and would leave ":T" behind.
inline const std::string MANGLE_LT_COLON_PREFIX = "<:";

} // namespace Quorvel

namespace Quorvel::MangleUtils {

// Operator text to its two-letter code.
inline const std::unordered_map<std::string, std::string> OPERATOR_TYPE_MANGLE = {
    {"[]", "ix"}, {"!", "nt"},  {"-", "ng"},  {"**", "pw"}, {"*", "ml"}, {"/", "dv"},  {"%", "rm"},
    {"+", "pl"},  {"<<", "ls"}, {">>", "rs"}, {"<", "lt"},  {">", "gt"}, {"<=", "le"}, {">=", "ge"},
    {"==", "eq"}, {"!=", "ne"}, {"&", "an"},  {"^", "eo"},  {"|", "or"}, {"()", "cl"},
};

} // namespace Quorvel::MangleUtils

namespace Quorvel::QHIR {

// A complete symbol that must match letter for letter. The number before each name is its length,
// 4 for LibC, 13 for mallocCString and 6 for String, so changing a name means changing its count
// as well.
inline const std::string FUNC_MANGLE_NAME_MALLOC_CSTRING = "_QNat4LibC13mallocCStringHRNat6StringE";
inline const std::string FUNC_MANGLE_NAME_CSTRING_SIZE = "_QNatXk4sizeHv";
// Same text as MANGLE_AT_PREFIX but a separate constant in the QHIR namespace; changing one leaves
// the other as it was.
inline const std::string GLOBAL_VALUE_PREFIX = "@";
// Plain text despite the name: it holds no wildcard characters, so it is matched literally.
inline const std::string GV_INIT_WILDCARD_PATTERN = "wildcard_pattern_";
inline const std::string GV_PKG_INIT_ONCE_FLAG = "$has_applied_pkg_init_func";
// Not interchangeable with ANY_NAME, whose text is "Any"; the two never compare equal.
inline const std::string ANY_TYPE = "ANY_TYPE";
inline const std::string NOT_CARE = "NOT_CARE";

} // namespace Quorvel::QHIR
