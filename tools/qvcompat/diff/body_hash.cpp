// Hashing the bodies of const and @Frozen declarations.
#include "tools/qvcompat/diff/body_hash.h"

#include <set>
#include <string>

#include "quorvel/hash/ast_cloner.h"
#include "quorvel/hash/ast_hasher.h"
#include "tools/qvcompat/ast/ast_queries.h"

using Quorvel::MakeOwned;
using Quorvel::OwnedPtr;
using Quorvel::Ptr;
using namespace Quorvel::AST;

bool IsConstOrFrozen(const Decl& decl)
{
    return decl.IsConst() || HasFrozenAnnotation(&decl);
}

namespace {

std::uint64_t HashWhole(const Node& node)
{
    return ASTHasher::BodyHash(Ptr<const Node>(&node), {false, false}, false);
}

// A reference in the copy: the referenced declaration loses its identification text, and a
// reference to something of a generic type refers to nothing in the copy.
void RewriteRef(RefExpr& copy, HashJournal* journal)
{
    Ptr<Decl> target = copy.ref.target;
    if (!target) {
        return;
    }
    if (journal != nullptr) {
        journal->EmptyIdOf(*target);
    } else {
        target->exportId.clear();
    }
    if (target->ty->HasGeneric()) {
        copy.ref.target = nullptr;
    }
}

// A call in the copy: unnamed arguments in the places of named parameters of the callee get the
// callee's named-parameter names, sorted and joined.
void RewriteCall(CallExpr& copy)
{
    if (!copy.baseFunc) {
        return;
    }
    auto* callee = dynamic_cast<FuncDecl*>(copy.baseFunc->GetTarget().get());
    if (callee == nullptr || callee->astKind != ASTKind::FUNC_DECL || !callee->funcBody) {
        return;
    }
    // A callee body without parameter lists names nothing.
    if (callee->funcBody->paramLists.empty()) {
        return;
    }
    const FuncParamList& params = *callee->funcBody->paramLists.front();
    std::set<std::string> names;
    for (const auto& param : params.params) {
        if (param->isNamedParam) {
            names.insert(param->identifier.Val());
        }
    }
    std::string joined;
    for (const auto& name : names) {
        joined += name;
    }
    if (joined.empty()) {
        return;
    }
    for (std::size_t i = 0; i < copy.args.size(); ++i) {
        FuncArg& arg = *copy.args[i];
        if (arg.name.Val().empty() && i < params.params.size() && params.params[i]->isNamedParam) {
            arg.name = joined;
        }
    }
}

void RewriteCopy(Node& copy, HashJournal* journal)
{
    if (copy.astKind == ASTKind::REF_EXPR) {
        if (auto* ref = dynamic_cast<RefExpr*>(&copy); ref != nullptr) {
            RewriteRef(*ref, journal);
        }
    } else if (copy.astKind == ASTKind::CALL_EXPR) {
        if (auto* call = dynamic_cast<CallExpr*>(&copy); call != nullptr) {
            RewriteCall(*call);
        }
    }
}

// The function body of a function or primary constructor; null for other declarations.
FuncBody* BodyOf(Decl& decl)
{
    if (decl.astKind == ASTKind::FUNC_DECL) {
        if (auto* func = dynamic_cast<FuncDecl*>(&decl); func != nullptr) {
            return func->funcBody.get();
        }
    } else if (decl.astKind == ASTKind::PRIMARY_CTOR_DECL) {
        if (auto* ctor = dynamic_cast<PrimaryCtorDecl*>(&decl); ctor != nullptr) {
            return ctor->funcBody.get();
        }
    }
    return nullptr;
}

// Overwrites `slot` with `value`, the old value journalled first.
void SetSlot(std::uint64_t& slot, std::uint64_t value, HashJournal* journal)
{
    if (journal != nullptr) {
        journal->BeforeSlot(slot);
    }
    slot = value;
}

void HashDefaultValues(FuncBody& body, HashJournal* journal)
{
    for (const auto& list : body.paramLists) {
        for (const auto& paramEntry : list->params) {
            FuncParam& param = *paramEntry;
            if (!HasDefaultValue(&param)) {
                continue;
            }
            auto holder = MakeOwned<VarDecl>();
            if (param.assignment) {
                holder->initializer = ASTCloner::Clone<Expr>(param.assignment.get(), DefaultVisitFunc);
            }
            SetSlot(param.hash, HashWhole(*holder), journal);
        }
    }
}

} // namespace

std::uint64_t HashBody(Decl& decl, HashJournal* journal)
{
    FuncBody* body = BodyOf(decl);
    // Every function has a body record; one without a block counts as no body.
    if (body == nullptr || !body->body) {
        return HashWhole(decl);
    }
    auto substitute = MakeOwned<FuncDecl>();
    substitute->funcBody = MakeOwned<FuncBody>();
    substitute->funcBody->paramLists.push_back(MakeOwned<FuncParamList>());
    substitute->funcBody->body = ASTCloner::Clone<Block>(body->body.get(),
                                                         [journal](Node&, Node& copy) { RewriteCopy(copy, journal); });
    HashDefaultValues(*body, journal);
    return HashWhole(*substitute);
}

void HashConstOrFrozenDecl(Decl& decl, HashJournal* journal)
{
    if (!IsConstOrFrozen(decl)) {
        return;
    }
    SetSlot(decl.hash, HashBody(decl, journal), journal);
    if (decl.astKind == ASTKind::PROP_DECL) {
        auto& prop = dynamic_cast<PropDecl&>(decl);
        for (const auto& getter : prop.getters) {
            SetSlot(getter->hash, HashBody(*getter, journal), journal);
        }
        for (const auto& setter : prop.setters) {
            SetSlot(setter->hash, HashBody(*setter, journal), journal);
        }
    }
}
