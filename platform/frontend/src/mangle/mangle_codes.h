// Codes of the name mangling the mangler alone writes, and look-ups in the shared code tables
// (quorvel/mangle/mangle_tables.h).
#pragma once

#include <string>

#include "quorvel/ast/ty.h"
#include "quorvel/mangle/mangle_tables.h"

namespace Quorvel::MangleCodes {

// Written before the text of a type node that did not resolve.
inline constexpr const char* UNRESOLVED_PREFIX = "Z";
// The type code of CString.
inline constexpr const char* CSTRING_CODE = "k";
// Written before each type an extend adds in the extend's own identification text.
inline constexpr const char* EXTEND_INHERITED_PREFIX = "J";

// The code of a primitive kind; null for kinds without one (the ideal kinds).
const std::string* PrimitiveCode(AST::TypeKind kind);
// The two-letter code of a standard-library package; null for any other package.
const std::string* StdPackageCode(const std::string& fullName);

} // namespace Quorvel::MangleCodes
