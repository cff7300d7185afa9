// Desugaring of a primary constructor while its class or struct is read: right after it in the
// member list, one member variable per `let`/`var` parameter and the `init` (PRIMARY_CONSTRUCTOR)
// it stands for, with copies of its parameters and body. Made before the next member is read, so
// they sit at the primary constructor's place in member order and in address order.
#include "parser_impl.h"
#include "quorvel/hash/ast_cloner.h"

namespace Quorvel {

using namespace AST;

namespace {

// The new member stands where its source does, with its modifiers, as a member of `owner`.
void TakePlace(Decl& member, const Decl& source, Decl& owner)
{
    member.begin = source.begin;
    member.end = source.end;
    member.tag = source.tag;
    member.attributes = source.attributes;
    member.keywordPos = source.keywordPos;
    member.curFile = source.curFile;
    member.outerDecl = &owner;
}

OwnedPtr<VarDecl> MemberVariableOf(const FuncParam& param, Decl& owner)
{
    auto var = MakeOwned<VarDecl>();
    TakePlace(*var, param, owner);
    var->identifier = param.identifier;
    var->isVar = param.isVar;
    var->isMemberParam = true;
    var->type = ASTCloner::Clone(Ptr<Type>(param.type.get()));
    return var;
}

OwnedPtr<FuncDecl> ConstructorOf(PrimaryCtorDecl& ctor, Decl& owner)
{
    auto init = MakeOwned<FuncDecl>();
    TakePlace(*init, ctor, owner);
    init->EnableAttr(Attribute::PRIMARY_CONSTRUCTOR);
    init->identifier = SrcIdentifier("init", ctor.identifier.begin, ctor.identifier.end, false);
    for (const auto& a : ctor.annotations) {
        init->annotations.push_back(ASTCloner::Clone(Ptr<Annotation>(a.get())));
    }
    init->isConst = ctor.isConst;
    init->funcBody = ASTCloner::Clone(Ptr<FuncBody>(ctor.funcBody.get()));
    if (init->funcBody) {
        init->funcBody->funcDecl = init.get();
    }
    return init;
}

} // namespace

void ParserImpl::DesugarPrimaryCtor(PrimaryCtorDecl& ctor, std::vector<OwnedPtr<Decl>>& out, Decl& owner)
{
    if (ctor.funcBody) {
        for (const auto& list : ctor.funcBody->paramLists) {
            for (const auto& p : list->params) {
                if (p->isMemberParam) {
                    out.push_back(MemberVariableOf(*p, owner));
                }
            }
        }
    }
    out.push_back(ConstructorOf(ctor, owner));
}

} // namespace Quorvel
