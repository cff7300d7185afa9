// Preparing one side of the diff: its top-level declarations by key, its visible declarations
// and, on the old side, the old package's tag on every node.
#include "tools/qvcompat/diff/diff_side.h"

#include <algorithm>
#include <span>
#include <vector>

#include "quorvel/ast/kind_cast.h"
#include "quorvel/ast/node.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/body_hash.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

// Gives PRIVATE to the constructor parameters that declare a PRIVATE member variable. Only
// declarations with such variables (primary constructors) have their constructors read.
void FixUpConstructorParams(Decl& decl)
{
    if (decl.astKind != ASTKind::CLASS_DECL && decl.astKind != ASTKind::STRUCT_DECL) {
        return;
    }
    const std::span<const Quorvel::OwnedPtr<Decl>> members = MemberDecls(decl);
    std::vector<const VarDecl*> privateVars;
    for (const auto& member : members) {
        if (member->astKind == ASTKind::VAR_DECL) {
            const auto* var = NodeAs<VarDecl>(member.get());
            if (var != nullptr && var->isMemberParam && var->TestAttr(Attribute::PRIVATE)) {
                privateVars.push_back(var);
            }
        }
    }
    if (privateVars.empty()) {
        return;
    }
    for (const auto& member : members) {
        if (member->astKind != ASTKind::FUNC_DECL || !member->TestAttr(Attribute::CONSTRUCTOR)) {
            continue;
        }
        auto* func = NodeAs<FuncDecl>(member.get());
        if (func == nullptr || !func->funcBody || func->funcBody->paramLists.empty()) {
            continue;
        }
        for (const auto& param : func->funcBody->paramLists.front()->params) {
            if (!param->isMemberParam) {
                continue;
            }
            for (const VarDecl* var : privateVars) {
                if (param->identifier.Val() == var->identifier.Val()) {
                    param->EnableAttr(Attribute::PRIVATE);
                }
            }
        }
    }
}

// The member list an extend owns, for moving members between extends.
std::vector<Quorvel::OwnedPtr<Decl>>& OwnMembers(Decl& extend)
{
    return dynamic_cast<ExtendDecl&>(extend).members;
}

std::size_t TopLevelCount(const Package& package)
{
    std::size_t count = 0;
    for (const auto& file : package.files) {
        count += file->decls.size() + file->extraDecls.size();
    }
    return count;
}

} // namespace

DiffSide::DiffSide(Ptr<Package> package, bool oldSide, int oldPackageTag)
    : package(package), oldSide(oldSide), oldPackageTag(oldPackageTag)
{
}

DiffSide DiffSide::PrepareOld(Ptr<Package> package, int oldPackageTag)
{
    DiffSide side(package, true, oldPackageTag);
    side.Prepare();
    return side;
}

DiffSide DiffSide::PrepareNew(Ptr<Package> package)
{
    DiffSide side(package, false, 0);
    side.Prepare();
    return side;
}

void DiffSide::Prepare()
{
    topLevelCount = TopLevelCount(*package);
    keys.Reset(topLevelCount);
    // Room for every top-level declaration and a member for every other one: spares re-hashing.
    visible.reserve(topLevelCount + topLevelCount / 2);
    for (const auto& file : package->files) {
        CollectFileDecls(*file);
    }
}

void DiffSide::StampOldTag(Decl& decl) const
{
    const int tag = oldPackageTag;
    // Nodes mostly carry the tag already: their memory is only read then.
    auto stamp = [tag](Node& node) {
        if (node.tag != tag) {
            node.tag = tag;
        }
    };
    // Every node of the subtree, parents before children: one visitor for the whole walk.
    stamp(decl);
    ChildVisitor visit = [&visit, &stamp](const char*, int, Node& child) {
        stamp(child);
        child.ForEachChild(visit);
    };
    decl.ForEachChild(visit);
}

void DiffSide::CollectFileDecls(const File& file)
{
    for (const auto& entry : file.decls) {
        Decl& decl = *entry;
        FixUpConstructorParams(decl);
        HandleDeclVisibility(decl);
        CollectDecl(decl);
        if (oldSide) {
            StampOldTag(decl);
        }
    }
    for (const auto& entry : file.extraDecls) {
        Decl& decl = *entry;
        HandleDeclVisibility(decl);
        CollectDecl(decl);
        if (oldSide) {
            StampOldTag(decl);
        }
    }
}

void DiffSide::CollectDecl(Decl& decl)
{
    Ptr<Decl> kept = keys.Add(KeyOf(decl, false), &decl);
    if (kept == &decl) {
        HashConstOrFrozenDecl(decl);
        return;
    }
    if (decl.astKind != ASTKind::EXTEND_DECL) {
        return;
    }
    // A later extend of the same key gives its members to the first one.
    auto& from = OwnMembers(decl);
    auto& to = OwnMembers(*kept);
    for (auto& member : from) {
        to.push_back(std::move(member));
    }
    from.clear();
}
