// Construction and the read accessors of the Diff.
#include "tools/qvcompat/diff/diff.h"

#include <algorithm>
#include <functional>

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;
using Quorvel::AST::FuncDecl;
using Quorvel::AST::Node;

// Only stores its arguments; nothing is compared here.
Diff::Diff(Ptr<Quorvel::AST::Package> oldPackage, Ptr<Quorvel::AST::Package> newPackage,
           Quorvel::TypeManager* oldTypeManager, Quorvel::TypeManager* newTypeManager, int oldPackageTag)
    : oldPackage(oldPackage), newPackage(newPackage), oldTypeManager(oldTypeManager), newTypeManager(newTypeManager),
      oldPackageTag(oldPackageTag)
{
}

// Calls visit for each record of oldDecl, in stored order; a declaration compared more than once
// has several adjacent records. The binary search needs memberDiffs sorted by old address, the
// order FinishMemberDiffs establishes.
template <typename Visit>
void Diff::ForEachMemberDiff(Ptr<Decl> oldDecl, Visit visit) const
{
    auto first = std::lower_bound(
        memberDiffs.begin(), memberDiffs.end(), oldDecl,
        [](const MemberDiffRecord& record, Ptr<Decl> decl) { return std::less<Ptr<Decl>>{}(record.oldDecl, decl); });
    for (auto record = first; record != memberDiffs.end() && record->oldDecl == oldDecl; ++record) {
        visit(*record);
    }
}

// True as soon as a record exists, even one whose deleted, added and modified ranges are all
// empty.
bool Diff::HasMemberDiff(Ptr<Decl> oldDecl) const
{
    bool found = false;
    ForEachMemberDiff(oldDecl, [&found](const MemberDiffRecord&) { found = true; });
    return found;
}

DeclSet Diff::GetDeletedMembers(Ptr<Decl> oldDecl) const
{
    DeclSet members;
    ForEachMemberDiff(oldDecl, [&](const MemberDiffRecord& record) {
        // A record holds half-open index ranges into the shared pools: begin 2 and end 5 mean
        // entries 2, 3 and 4. The set drops members repeated across several records.
        members.insert(deletedMemberPool.begin() + record.deletedBegin, deletedMemberPool.begin() + record.deletedEnd);
    });
    return members;
}

DeclSet Diff::GetAddedMembers(Ptr<Decl> oldDecl) const
{
    DeclSet members;
    ForEachMemberDiff(oldDecl, [&](const MemberDiffRecord& record) {
        members.insert(addedMemberPool.begin() + record.addedBegin, addedMemberPool.begin() + record.addedEnd);
    });
    return members;
}

DeclMap Diff::GetModifiedMemberMap(Ptr<Decl> oldDecl) const
{
    DeclMap members;
    ForEachMemberDiff(oldDecl, [&](const MemberDiffRecord& record) {
        for (std::uint32_t i = record.modifiedBegin; i < record.modifiedEnd; ++i) {
            // Assignment overwrites, so an old member met in several comparisons keeps the partner
            // of the last one, as in UniteMemberDiffs.
            members[modifiedMemberPool[i].first] = modifiedMemberPool[i].second;
        }
    });
    return members;
}

DeclSet Diff::GetModifiedMembers(Ptr<Decl> oldDecl) const
{
    DeclSet members;
    ForEachMemberDiff(oldDecl, [&](const MemberDiffRecord& record) {
        for (std::uint32_t i = record.modifiedBegin; i < record.modifiedEnd; ++i) {
            // Takes the old member of each pair; GetModifiedMemberMap gives the partners as well.
            members.insert(modifiedMemberPool[i].first);
        }
    });
    return members;
}

// Returns null when oldDecl is not a key of modifiedDecls.
Ptr<Decl> Diff::FindModified(Ptr<Decl> oldDecl) const
{
    auto found = modifiedDecls.find(oldDecl);
    return found != modifiedDecls.end() ? found->second : nullptr;
}

bool Diff::IsVisibleOutsideModule(Ptr<Decl> decl) const
{
    // The tag decides which side's set is asked. The null test comes first because the tag is read
    // through the pointer; a null declaration falls through to the new side's set.
    if (decl && decl->tag == oldPackageTag) {
        return oldVisibleDecls.count(decl) != 0;
    }
    return newVisibleDecls.count(decl) != 0;
}

// Restricts only functions that have an ownerFunc: they count as visible when that owner is. Null
// nodes, other kinds and functions without an owner give true.
bool Diff::IsOwnerVisible(Ptr<Node> node) const
{
    if (!node || node->astKind != ASTKind::FUNC_DECL) {
        return true;
    }
    const auto* func = dynamic_cast<const FuncDecl*>(node.get());
    if (func == nullptr || !func->ownerFunc) {
        return true;
    }
    const auto& visible = func->ownerFunc->tag == oldPackageTag ? oldVisibleDecls : newVisibleDecls;
    return visible.count(func->ownerFunc) != 0;
}
