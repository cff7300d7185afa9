// The member comparison behind PairUnchanged::MEMBER_SIGNATURES: the parts of a kept member the
// parameter, return-type, property-type and body checks read, compared without building texts.
#include "tools/qvcompat/diff/member_signatures.h"

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/ast/ast_queries.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::FuncDecl;
using Quorvel::AST::FuncParam;
using Quorvel::AST::PropDecl;

namespace {

// Compares two members by flags, type objects and stored hashes, stopping at the first difference.
// SameMemberSignature picks the comparison by kind: SameFunc runs the first parameter lists
// through SameParam, SameProp takes the type and the first accessors, and other kinds pass once
// the kinds agree. The hashes are only read here, so they must hold their final values before the
// call.
bool SameParam(const FuncParam* p, const FuncParam* q)
{
    if (p == nullptr || q == nullptr) {
        return false;
    }
    const bool pDefault = HasDefaultValue(p);
    const bool qDefault = HasDefaultValue(q);
    // The hashes matter only when both sides have a default value: pDefault == qDefault is tested
    // first, and without a default the hash test is skipped.
    return IsSameRawText(p->identifier, q->identifier) && p->isNamedParam == q->isNamedParam &&
        p->isMemberParam == q->isMemberParam && pDefault == qDefault && (!pDefault || p->hash == q->hash) &&
        IsSameTypeObject(p->ty.get(), q->ty.get());
}

bool SameFunc(const FuncDecl& f, const FuncDecl& g, bool inInterface)
{
    // A missing body or parameter list gives false even when it is missing on both sides, because
    // there is then nothing to show sameness with.
    if (!f.funcBody || !g.funcBody || f.funcBody->paramLists.empty() || g.funcBody->paramLists.empty() ||
        f.hash != g.hash) {
        return false;
    }
    const auto& before = f.funcBody->paramLists.front()->params;
    const auto& after = g.funcBody->paramLists.front()->params;
    if (before.size() != after.size()) {
        return false;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!SameParam(before[i].get(), after[i].get())) {
            return false;
        }
    }
    const bool ctor = f.TestAttr(Attribute::CONSTRUCTOR) || f.TestAttr(Attribute::ENUM_CONSTRUCTOR);
    // The constructor flags are read from f alone, which is enough because callers pass members
    // with equal attribute sets.
    return (ctor && !inInterface) || IsSameTypeObject(GetReturnTy(&f).get(), GetReturnTy(&g).get());
}

// Equal body hashes of the first accessors of one kind, where both have one.
bool SameFirstAccessor(const std::vector<Quorvel::OwnedPtr<FuncDecl>>& before,
                       const std::vector<Quorvel::OwnedPtr<FuncDecl>>& after)
{
    // An accessor list that is empty on either side is no difference here, but a null first entry
    // is.
    return before.empty() || after.empty() ||
        (before.front() && after.front() && before.front()->hash == after.front()->hash);
}

bool SameProp(const PropDecl& p, const PropDecl& q)
{
    return IsSameTypeObject(p.ty.get(), q.ty.get()) && SameFirstAccessor(p.getters, q.getters) &&
        SameFirstAccessor(p.setters, q.setters);
}

} // namespace

bool SameMemberSignature(const Decl& a, const Decl& b, bool inInterface)
{
    if (a.astKind != b.astKind) {
        return false;
    }
    if (a.astKind == ASTKind::FUNC_DECL) {
        const auto* f = Quorvel::AST::NodeAs<FuncDecl>(&a);
        const auto* g = Quorvel::AST::NodeAs<FuncDecl>(&b);
        return f != nullptr && g != nullptr && SameFunc(*f, *g, inInterface);
    }
    if (a.astKind == ASTKind::PROP_DECL) {
        const auto* p = Quorvel::AST::NodeAs<PropDecl>(&a);
        const auto* q = Quorvel::AST::NodeAs<PropDecl>(&b);
        return p != nullptr && q != nullptr && SameProp(*p, *q);
    }
    return true;
}
