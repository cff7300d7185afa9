// The extended-type text of an extend, by which deleted and added extends are matched.
#include "quorvel/ast/type.h"
#include "quorvel/ast/ty_composite.h"
#include "tools/qvcompat/diff/diff.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

// The type an alias type stands for, when its declaration, aliased type node and that node's
// type exist; null otherwise.
const Ty* AliasedTyOf(const Ty& ty)
{
    const auto* alias = dynamic_cast<const TypeAliasTy*>(&ty);
    if (alias == nullptr || alias->declPtr == nullptr || !alias->declPtr->type) {
        return nullptr;
    }
    return alias->declPtr->type->ty.get();
}

} // namespace

std::string GetExtendTypeString(const ExtendDecl& extend)
{
    const Type* node = extend.extendedType.get();
    if (node == nullptr) {
        return {};
    }
    if (node->astKind == ASTKind::PRIMITIVE_TYPE) {
        return static_cast<const PrimitiveType*>(node)->str;
    }
    if (node->ty && node->ty->kind == TypeKind::TYPE_ALIAS) {
        const Ty* ty = node->ty.get();
        // The front end rejects cyclic aliases; the bound keeps a broken chain from looping.
        for (int steps = 0; ty->kind == TypeKind::TYPE_ALIAS && steps < 1000; ++steps) {
            const Ty* aliased = AliasedTyOf(*ty);
            if (aliased == nullptr) {
                break;
            }
            ty = aliased;
        }
        return Ty::ToString(ty);
    }
    if (node->astKind == ASTKind::REF_TYPE) {
        return static_cast<const RefType*>(node)->ref.GetRawText();
    }
    return {};
}

bool Diff::IsSameExtendedType(Ptr<Node> oldNode, Ptr<Node> newNode)
{
    if (!oldNode || !newNode || oldNode->astKind != ASTKind::EXTEND_DECL || newNode->astKind != ASTKind::EXTEND_DECL) {
        return false;
    }
    const auto* oldExtend = dynamic_cast<const ExtendDecl*>(oldNode.get());
    const auto* newExtend = dynamic_cast<const ExtendDecl*>(newNode.get());
    if (oldExtend == nullptr || newExtend == nullptr) {
        return false;
    }
    std::string oldText = GetExtendTypeString(*oldExtend);
    return !oldText.empty() && oldText == GetExtendTypeString(*newExtend);
}
