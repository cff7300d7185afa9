// The comparisons behind PairUnchanged::DECLARATION and PairUnchanged::SIGNATURE, without
// building texts (but the arguments of a @Deprecated).
#include "tools/qvcompat/diff/global_signatures.h"

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/member_signatures.h"

using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;
using Quorvel::AST::Expr;
using Quorvel::AST::LitConstExpr;
using Quorvel::AST::NodeAs;
using Quorvel::AST::VarDecl;

// Answers yes-or-no questions about a pair of top-level declarations from their fields and type
// objects. SameGlobalSignature sends functions to SameMemberSignature and variables to
// SameVariableValue and answers false for other kinds, while SameDeclarationHead reads kind, flags
// and annotations on its own. A false answer may mean only that sameness was not shown here.
bool SameDeclarationHead(const Decl& a, const Decl& b)
{
    if (a.astKind != b.astKind || a.isConst != b.isConst || !(a.attributes == b.attributes)) {
        return false;
    }
    if (a.annotations.empty() && b.annotations.empty()) {
        return true;
    }
    return HasFrozenAnnotation(&a) == HasFrozenAnnotation(&b) && GetDeprecation(&a) == GetDeprecation(&b);
}

bool SameVariableValue(const VarDecl& a, const VarDecl& b)
{
    // Types are compared as pointers, so equal types held in two objects count as different. Two
    // null types pass, which is why SameGlobalSignature tests x->ty itself.
    if (a.isVar != b.isVar || a.ty != b.ty) {
        return false;
    }
    const Expr* x = a.initializer.get();
    const Expr* y = b.initializer.get();
    if (x == nullptr || y == nullptr) {
        // True only when both are null: an initial value against none is a difference.
        return x == y;
    }
    const auto* lx = NodeAs<LitConstExpr>(x);
    const auto* ly = NodeAs<LitConstExpr>(y);
    return lx != nullptr && ly != nullptr && lx->stringValue == ly->stringValue;
}

bool SameGlobalSignature(const Decl& a, const Decl& b)
{
    if (a.astKind != b.astKind) {
        return false;
    }
    if (a.astKind == ASTKind::FUNC_DECL) {
        return SameMemberSignature(a, b, true);
    }
    if (a.astKind == ASTKind::VAR_DECL) {
        const auto* x = NodeAs<VarDecl>(&a);
        const auto* y = NodeAs<VarDecl>(&b);
        return x != nullptr && y != nullptr && x->ty != nullptr && SameVariableValue(*x, *y);
    }
    return false;
}
