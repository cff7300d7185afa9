// Building and lookup of the fixed type objects of the type manager.
#include "quorvel/sema/type_manager.h"

namespace Quorvel {

// Adds one object per kind, in order and without gaps, because GetPrimitiveTy finds a type by its
// distance from the first kind.
std::vector<AST::PrimitiveTy> BuildPrimitiveTys()
{
    std::vector<AST::PrimitiveTy> tys;
    for (auto k = static_cast<std::uint32_t>(AST::PRIMITIVE_KIND_FIRST);
         k <= static_cast<std::uint32_t>(AST::PRIMITIVE_KIND_LAST); ++k) {
        auto kind = static_cast<AST::TypeKind>(k);
        if (kind == AST::TypeKind::NOTHING) {
            AST::NothingTy nothing;
            // The vector stores PrimitiveTy by value, so only that part of the NothingTy is
            // copied.
            tys.push_back(static_cast<const AST::PrimitiveTy&>(nothing));
        } else {
            AST::PrimitiveTy primitive(kind);
            tys.push_back(primitive);
        }
    }
    return tys;
}

AST::PrimitiveTy* TypeManager::GetPrimitiveTy(AST::TypeKind kind)
{
    auto k = static_cast<std::uint32_t>(kind);
    // Kinds outside the range give null; past this check the subtraction cannot wrap and the index
    // lies within the table.
    if (k < static_cast<std::uint32_t>(AST::PRIMITIVE_KIND_FIRST) ||
        k > static_cast<std::uint32_t>(AST::PRIMITIVE_KIND_LAST)) {
        return nullptr;
    }
    return &primitiveTys[k - static_cast<std::uint32_t>(AST::PRIMITIVE_KIND_FIRST)];
}

} // namespace Quorvel
