// Look-ups in the mangling code tables.
#include "mangle_codes.h"

#include <string_view>

namespace Quorvel::MangleCodes {

const std::string* PrimitiveCode(AST::TypeKind kind)
{
    auto it = MangleUtils::PRIMITIVE_TYPE_MANGLE.find(kind);
    return it == MangleUtils::PRIMITIVE_TYPE_MANGLE.end() || it->second.empty() ? nullptr : &it->second;
}

namespace {

constexpr std::string_view STD_PREFIX = "std.";

// Whether every standard package name starts with "std.", so that other names need no look-up.
bool StdNamesShareThePrefix()
{
    for (const auto& [name, code] : MangleUtils::STD_PKG_MANGLE) {
        if (name.compare(0, STD_PREFIX.size(), STD_PREFIX) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

const std::string* StdPackageCode(const std::string& fullName)
{
    static const bool SHARED_PREFIX = StdNamesShareThePrefix();
    if (SHARED_PREFIX && fullName.compare(0, STD_PREFIX.size(), STD_PREFIX) != 0) {
        return nullptr;
    }
    auto it = MangleUtils::STD_PKG_MANGLE.find(fullName);
    return it == MangleUtils::STD_PKG_MANGLE.end() || it->second.empty() ? nullptr : &it->second;
}

} // namespace Quorvel::MangleCodes
