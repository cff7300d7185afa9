// Construction and the read accessors of the Diff.
#include "tools/qvcompat/diff/diff.h"

using Quorvel::Ptr;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

Diff::Diff(Ptr<Quorvel::AST::Package> oldPackage, Ptr<Quorvel::AST::Package> newPackage,
    Quorvel::TypeManager* oldTypeManager, Quorvel::TypeManager* newTypeManager, int oldPackageTag)
    : oldPackage(oldPackage), newPackage(newPackage), oldTypeManager(oldTypeManager),
      newTypeManager(newTypeManager), oldPackageTag(oldPackageTag)
{
}

namespace {

// One field of the member diff of `oldDecl`; empty when it has none.
template <typename T> T MemberDiffField(const std::map<Ptr<Decl>, MemberDiff>& diffs, Ptr<Decl> oldDecl, T MemberDiff::*field)
{
    auto found = diffs.find(oldDecl);
    return found != diffs.end() ? found->second.*field : T{};
}

} // namespace

DeclSet Diff::GetDeletedMembers(Ptr<Decl> oldDecl) const
{
    return MemberDiffField(memberDiffs, oldDecl, &MemberDiff::deletedMembers);
}

DeclSet Diff::GetAddedMembers(Ptr<Decl> oldDecl) const
{
    return MemberDiffField(memberDiffs, oldDecl, &MemberDiff::addedMembers);
}

DeclMap Diff::GetModifiedMemberMap(Ptr<Decl> oldDecl) const
{
    return MemberDiffField(memberDiffs, oldDecl, &MemberDiff::modifiedMembers);
}

DeclSet Diff::GetModifiedMembers(Ptr<Decl> oldDecl) const
{
    return MemberDiffField(memberDiffs, oldDecl, &MemberDiff::modifiedMemberKeys);
}

Ptr<Decl> Diff::FindModified(Ptr<Decl> oldDecl) const
{
    auto found = modifiedDecls.find(oldDecl);
    return found != modifiedDecls.end() ? found->second : nullptr;
}

bool Diff::IsVisibleOutsideModule(Ptr<Decl> decl) const
{
    if (decl && decl->tag == oldPackageTag) {
        return oldVisibleDecls.count(decl) != 0;
    }
    return newVisibleDecls.count(decl) != 0;
}
