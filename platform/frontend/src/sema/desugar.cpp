// Desugaring of primary constructors, for readers that leave it to the analysis: after each
// primary constructor that has no desugared `init` yet, one member variable per `let`/`var`
// parameter and an `init` (PRIMARY_CONSTRUCTOR) with copies of its parameters and body.
#include <optional>

#include "analyser.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/hash/ast_cloner.h"

namespace Quorvel::Sema {

using namespace AST;

namespace {

// Rebuilds the member list of each class or struct that has a body, so that a primary constructor
// stays in place and what it stands for follows it. Desugar walks the top-level declarations,
// DesugarMembers decides whether a list needs work, and two builders make the new nodes. Existing
// members are moved and syntax taken from the constructor is cloned, so each node keeps one owner.
OwnedPtr<VarDecl> MemberVariableOf(const FuncParam& param, Decl& owner)
{
    auto var = MakeOwned<VarDecl>();
    var->begin = param.begin;
    var->end = param.end;
    var->tag = param.tag;
    var->attributes = param.attributes;
    var->identifier = param.identifier;
    var->keywordPos = param.keywordPos;
    var->curFile = param.curFile;
    var->outerDecl = &owner;
    var->isVar = param.isVar;
    var->isMemberParam = true;
    // The parameter stays in the primary constructor and keeps its type node, so the variable
    // needs a copy of its own.
    var->type = ASTCloner::Clone(Ptr<Type>(param.type.get()));
    return var;
}

OwnedPtr<FuncDecl> ConstructorOf(PrimaryCtorDecl& ctor, Decl& owner)
{
    auto init = MakeOwned<FuncDecl>();
    init->begin = ctor.begin;
    init->end = ctor.end;
    init->tag = ctor.tag;
    init->attributes = ctor.attributes;
    // Must come after the attributes are copied, or the assignment would wipe it. DesugarMembers
    // looks for this mark.
    init->EnableAttr(Attribute::PRIMARY_CONSTRUCTOR);
    init->identifier = SrcIdentifier("init", ctor.identifier.begin, ctor.identifier.end, false);
    for (const auto& a : ctor.annotations) {
        init->annotations.push_back(ASTCloner::Clone(Ptr<Annotation>(a.get())));
    }
    init->keywordPos = ctor.keywordPos;
    init->curFile = ctor.curFile;
    init->outerDecl = &owner;
    init->isConst = ctor.isConst;
    init->funcBody = ASTCloner::Clone(Ptr<FuncBody>(ctor.funcBody.get()));
    if (init->funcBody) {
        // The copied body belongs to `init`, not to the primary constructor it was cloned from.
        init->funcBody->funcDecl = init.get();
    }
    return init;
}

void DesugarMembers(std::vector<OwnedPtr<Decl>>& members, Decl& owner)
{
    // One marked `init` anywhere leaves the whole list untouched, which also makes a second run
    // add nothing.
    for (const auto& m : members) {
        if (m && m->astKind == ASTKind::FUNC_DECL && m->TestAttr(Attribute::PRIMARY_CONSTRUCTOR)) {
            return; // the reader did it
        }
    }
    // Built apart, as inserting into the list being walked would invalidate the loop. Members
    // [P(let a, b), f] become [P, a, init, f]: b is a plain parameter and gets no variable.
    std::vector<OwnedPtr<Decl>> out;
    for (auto& member : members) {
        // Taken before the move empties `member`; the node itself stays where it is, so the
        // pointer remains valid.
        auto* ctor = dynamic_cast<PrimaryCtorDecl*>(member.get());
        out.push_back(std::move(member));
        if (ctor == nullptr) {
            continue;
        }
        if (ctor->funcBody) {
            for (const auto& list : ctor->funcBody->paramLists) {
                if (!list) {
                    continue;
                }
                for (const auto& p : list->params) {
                    if (p && p->isMemberParam) {
                        out.push_back(MemberVariableOf(*p, owner));
                    }
                }
            }
        }
        out.push_back(ConstructorOf(*ctor, owner));
    }
    members = std::move(out);
}

} // namespace

void Analyser::Desugar()
{
    // Declared outside the branch so that the scope lasts for the whole walk; without an arena it
    // stays empty.
    std::optional<NodeArena::Scope> scope;
    if (ctx.arena != nullptr) {
        scope.emplace(*ctx.arena);
    }
    ForEachTopLevel([](File&, Decl& d) {
        if (auto* c = dynamic_cast<ClassDecl*>(&d); c && c->body) {
            DesugarMembers(c->body->decls, d);
        } else if (auto* s = dynamic_cast<StructDecl*>(&d); s && s->body) {
            DesugarMembers(s->body->decls, d);
        }
    });
}

} // namespace Quorvel::Sema
