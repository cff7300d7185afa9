// Desugaring of primary constructors: member variables for their `let`/`var` parameters, and
// the constructor itself as an `init` function holding the primary constructor's body.
#include <optional>

#include "analyser.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/hash/ast_cloner.h"

namespace Quorvel::Sema {

using namespace AST;

namespace {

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
    init->EnableAttr(Attribute::CONSTRUCTOR);
    init->EnableAttr(Attribute::PRIMARY_CONSTRUCTOR);
    init->identifier = SrcIdentifier("init", ctor.identifier.begin, ctor.identifier.end, false);
    init->annotations = std::move(ctor.annotations);
    init->keywordPos = ctor.keywordPos;
    init->curFile = ctor.curFile;
    init->outerDecl = &owner;
    init->isConst = ctor.isConst;
    init->funcBody = std::move(ctor.funcBody);
    if (init->funcBody) {
        init->funcBody->funcDecl = init.get();
    }
    return init;
}

template <typename BodyT> void DesugarBody(BodyT* body, Decl& owner)
{
    if (body == nullptr) {
        return;
    }
    std::vector<OwnedPtr<Decl>> out;
    for (auto& member : body->decls) {
        auto* ctor = dynamic_cast<PrimaryCtorDecl*>(member.get());
        if (ctor == nullptr) {
            out.push_back(std::move(member));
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
    body->decls = std::move(out);
}

} // namespace

void Analyser::Desugar()
{
    std::optional<NodeArena::Scope> scope;
    if (ctx.arena != nullptr) {
        scope.emplace(*ctx.arena);
    }
    ForEachTopLevel([](File&, Decl& d) {
        if (auto* c = dynamic_cast<ClassDecl*>(&d)) {
            DesugarBody(c->body.get(), d);
        } else if (auto* s = dynamic_cast<StructDecl*>(&d)) {
            DesugarBody(s->body.get(), d);
        }
    });
}

} // namespace Quorvel::Sema
