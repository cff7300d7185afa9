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

const MemberDiff* FindMemberDiff(const std::map<Ptr<Decl>, MemberDiff>& diffs, Ptr<Decl> oldDecl)
{
    auto found = diffs.find(oldDecl);
    return found != diffs.end() ? &found->second : nullptr;
}

} // namespace

DeclSet Diff::GetDeletedMembers(Ptr<Decl> oldDecl) const
{
    const MemberDiff* diff = FindMemberDiff(memberDiffs, oldDecl);
    return diff != nullptr ? diff->deletedMembers : DeclSet{};
}

DeclSet Diff::GetAddedMembers(Ptr<Decl> oldDecl) const
{
    const MemberDiff* diff = FindMemberDiff(memberDiffs, oldDecl);
    return diff != nullptr ? diff->addedMembers : DeclSet{};
}

DeclMap Diff::GetModifiedMemberMap(Ptr<Decl> oldDecl) const
{
    const MemberDiff* diff = FindMemberDiff(memberDiffs, oldDecl);
    return diff != nullptr ? diff->modifiedMembers : DeclMap{};
}

DeclSet Diff::GetModifiedMembers(Ptr<Decl> oldDecl) const
{
    const MemberDiff* diff = FindMemberDiff(memberDiffs, oldDecl);
    return diff != nullptr ? diff->modifiedMemberKeys : DeclSet{};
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
