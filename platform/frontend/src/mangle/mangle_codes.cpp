// Look-ups in the mangling code tables.
#include "mangle_codes.h"

namespace Quorvel::MangleCodes {

const std::string* PrimitiveCode(AST::TypeKind kind)
{
    auto it = MangleUtils::PRIMITIVE_TYPE_MANGLE.find(kind);
    return it == MangleUtils::PRIMITIVE_TYPE_MANGLE.end() || it->second.empty() ? nullptr : &it->second;
}

const std::string* StdPackageCode(const std::string& fullName)
{
    auto it = MangleUtils::STD_PKG_MANGLE.find(fullName);
    return it == MangleUtils::STD_PKG_MANGLE.end() || it->second.empty() ? nullptr : &it->second;
}

} // namespace Quorvel::MangleCodes
