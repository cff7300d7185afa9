// Codes of the name mangling: prefixes, primitive type codes and the standard packages' codes.
#pragma once

#include <string>

#include "quorvel/ast/ty.h"

namespace Quorvel::MangleCodes {

inline constexpr const char* QUORVEL_PREFIX = "_Q";
inline constexpr const char* NESTED_PREFIX = "N";
inline constexpr const char* SUFFIX = "E";
inline constexpr const char* CFUNC_PREFIX = "FC";
inline constexpr const char* GENERAL_FUNC_PREFIX = "F0";
inline constexpr const char* FILE_ID_PREFIX = "U";
inline constexpr const char* TYPE_STRUCT_PREFIX = "R";
inline constexpr const char* TYPE_CLASS_PREFIX = "C";
inline constexpr const char* TYPE_ENUM_PREFIX = "N";
inline constexpr const char* FUNC_PARAM_TYPE_PREFIX = "H";
inline constexpr const char* VOID_TY_SUFFIX = "v";
inline constexpr const char* EXTEND_PREFIX = "X";
inline constexpr const char* GENERIC_PREFIX = "I";
inline constexpr const char* TUPLE_PREFIX = "T";
inline constexpr const char* GENERIC_TYPE_PREFIX = "G";
// Written before an alias that is named rather than expanded.
inline constexpr const char* COMPRESSED_PREFIX = "Y";
inline constexpr const char* WILDCARD_PREFIX = "_";
// Written before the text of a type node that did not resolve.
inline constexpr const char* UNRESOLVED_PREFIX = "Z";
// The type code of CString.
inline constexpr const char* CSTRING_CODE = "k";

// The code of a primitive kind; the empty text for kinds without one (the ideal kinds).
std::string PrimitiveCode(AST::TypeKind kind);
// The two-letter code of a standard-library package; the empty text for any other package.
std::string StdPackageCode(const std::string& fullName);

} // namespace Quorvel::MangleCodes
