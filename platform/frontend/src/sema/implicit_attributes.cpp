// Attributes the language implies without a keyword.
#include "analyser.h"

namespace Quorvel::Sema {

using namespace AST;

namespace {

// Gives a top-level declaration and its members the attributes that follow from their kind, name
// and owner. AddImplicitAttributes marks the declaration and hands its members to MarkMember,
// which asks HasBody whether a function or property is implemented. Attributes are only added
// here.
bool HasBody(const Decl& d)
{
    if (auto* f = NodeAs<FuncDecl>(&d)) {
        return f->funcBody && f->funcBody->body;
    }
    if (auto* p = NodeAs<PropDecl>(&d)) {
        // One accessor of either sort is enough to count as implemented.
        return !p->getters.empty() || !p->setters.empty();
    }
    return true;
}

bool IsFunctionLike(const Decl& d)
{
    return d.astKind == ASTKind::FUNC_DECL || d.astKind == ASTKind::PROP_DECL;
}

void MarkMember(Decl& owner, Decl& m)
{
    // In an enum, a function named init stays an ordinary function.
    if (m.astKind == ASTKind::FUNC_DECL && m.identifier.Val() == "init" && owner.astKind != ASTKind::ENUM_DECL) {
        m.EnableAttr(Attribute::CONSTRUCTOR);
    }
    if (m.astKind == ASTKind::PRIMARY_CTOR_DECL) {
        m.EnableAttr(Attribute::CONSTRUCTOR);
    }
    if (owner.astKind == ASTKind::INTERFACE_DECL) {
        m.EnableAttr(Attribute::PUBLIC);
        if (IsFunctionLike(m)) {
            // An interface's `func f()` becomes ABSTRACT, while `func f() {}` becomes DEFAULT.
            m.EnableAttr(HasBody(m) ? Attribute::DEFAULT : Attribute::ABSTRACT);
        }
    } else if (owner.astKind == ASTKind::CLASS_DECL && owner.TestAttr(Attribute::ABSTRACT) && IsFunctionLike(m) &&
               !HasBody(m)) {
        // A class member without a body is marked only if the class itself is already ABSTRACT.
        m.EnableAttr(Attribute::ABSTRACT);
    }
}

} // namespace

void Analyser::AddImplicitAttributes(Decl& d)
{
    d.EnableAttr(Attribute::GLOBAL);
    if (auto* e = NodeAs<EnumDecl>(&d)) {
        for (const auto& c : e->constructors) {
            if (c) {
                c->EnableAttr(Attribute::ENUM_CONSTRUCTOR);
            }
        }
        // Its members without the constructors, as GetMemberDeclPtrs gives them.
        for (const auto& m : e->members) {
            if (m) {
                MarkMember(d, *m);
            }
        }
        return;
    }
    ForEachMember(d, [&d](Decl& m) { MarkMember(d, m); });
}

} // namespace Quorvel::Sema
