// Out-of-line parts of the declaration nodes.
#include "quorvel/ast/decl.h"

#include "quorvel/ast/kind_cast.h"

namespace Quorvel::AST {

// Gives declaration nodes their child walks, kind tests and member lists. Each ForEachChild calls
// its base class first, so a parameter reports annotations and generic, then type and initializer,
// then its own two children; walkers and the dump see children in this order.
Decl::~Decl() = default;
VarDecl::~VarDecl() = default;
FuncParam::~FuncParam() = default;

// The body stays owned by the declaration. Null means either another kind of declaration or one of
// these two without a body.
FuncBody* FuncBodyOf(const Decl& d)
{
    if (auto* f = NodeAs<FuncDecl>(&d)) {
        return f->funcBody.get();
    }
    if (auto* p = NodeAs<PrimaryCtorDecl>(&d)) {
        return p->funcBody.get();
    }
    return nullptr;
}

bool IsTypeDecl(const Decl& d)
{
    switch (d.astKind) {
        case ASTKind::CLASS_DECL:
        case ASTKind::INTERFACE_DECL:
        case ASTKind::STRUCT_DECL:
        case ASTKind::ENUM_DECL:
        case ASTKind::TYPE_ALIAS_DECL: return true;
        default: return false;
    }
}

void Decl::ForEachChild(const ChildVisitor& visit) const
{
    VisitChildren(visit, "annotations", annotations);
    VisitChild(visit, "generic", generic);
}

void VarDecl::ForEachChild(const ChildVisitor& visit) const
{
    Decl::ForEachChild(visit);
    VisitChild(visit, "type", type);
    VisitChild(visit, "initializer", initializer);
}

void FuncParam::ForEachChild(const ChildVisitor& visit) const
{
    VarDecl::ForEachChild(visit);
    VisitChild(visit, "assignment", assignment);
    VisitChild(visit, "desugarDecl", desugarDecl);
}

namespace {
// Borrowed pointers in list order, valid only while the owning nodes live; a null entry would stay
// null, so indexes match.
std::vector<Ptr<Decl>> Pointers(const std::vector<OwnedPtr<Decl>>& list)
{
    std::vector<Ptr<Decl>> out;
    out.reserve(list.size());
    for (const auto& d : list) {
        out.emplace_back(d.get());
    }
    return out;
}
} // namespace

std::vector<Ptr<Decl>> EnumDecl::GetMemberDeclPtrs() const
{
    return Pointers(members);
}

std::vector<Ptr<Decl>> ExtendDecl::GetMemberDeclPtrs() const
{
    return Pointers(members);
}

} // namespace Quorvel::AST
