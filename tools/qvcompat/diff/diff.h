// The declaration diff of the old and the new package: deleted, added and modified top-level
// declarations and imports, the member difference of every compared pair, and per side the
// declarations visible outside the module. Built once (Build) before the rules read it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "quorvel/ast/package.h"
#include "tools/qvcompat/ast/decl_sets.h"

namespace Quorvel {
class TypeManager;
}

struct MemberDiff {
    DeclSet addedMembers;
    DeclSet deletedMembers;
    // Old member to new member.
    DeclMap modifiedMembers;
    // The keys of modifiedMembers.
    DeclSet modifiedMemberKeys;
};

class Diff {
public:
    Diff(Quorvel::Ptr<Quorvel::AST::Package> oldPackage, Quorvel::Ptr<Quorvel::AST::Package> newPackage,
        Quorvel::TypeManager* oldTypeManager, Quorvel::TypeManager* newTypeManager, int oldPackageTag);

    // Fills every container; marks the ASTs (mangled names, tags, body hashes, moved extend
    // members, PRIVATE constructor parameters, emptied identification texts). Called once.
    void Build();

    DeclSet GetDeletedDecls() const { return deletedDecls; }
    DeclSet GetAddedDecls() const { return addedDecls; }
    DeclSet GetModifiedDecls() const { return modifiedDeclKeys; }
    const DeclMap& GetModifiedDeclMap() const { return modifiedDecls; }
    // Member queries by the old declaration of a compared pair; empty when it has no MemberDiff.
    DeclSet GetDeletedMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    DeclSet GetAddedMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    DeclMap GetModifiedMemberMap(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    DeclSet GetModifiedMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    // Both are extends whose extended-type texts are non-empty and equal.
    static bool IsSameExtendedType(Quorvel::Ptr<Quorvel::AST::Node> oldNode, Quorvel::Ptr<Quorvel::AST::Node> newNode);
    // Whether the declaration is in the visible set of its side; false for null.
    bool IsVisibleOutsideModule(Quorvel::Ptr<Quorvel::AST::Decl> decl) const;
    // For a function with an owning declaration, whether that one is visible; true otherwise.
    bool IsOwnerVisible(Quorvel::Ptr<Quorvel::AST::Node> node) const;

    // Editing and look-up operations the checker itself does not use.
    void InsertDeleted(Quorvel::Ptr<Quorvel::AST::Decl> decl) { deletedDecls.insert(decl); }
    void InsertAdded(Quorvel::Ptr<Quorvel::AST::Decl> decl) { addedDecls.insert(decl); }
    void SetModified(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl, Quorvel::Ptr<Quorvel::AST::Decl> newDecl)
    {
        modifiedDecls[oldDecl] = newDecl;
    }
    Quorvel::Ptr<Quorvel::AST::Decl> FindModified(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    bool IsModified(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const { return modifiedDecls.count(oldDecl) != 0; }

    // Debug output: Dump writes the three sets to standard output, ToString describes them.
    void Dump() const;
    std::string ToString() const;

    Quorvel::Ptr<Quorvel::AST::Package> oldPackage;
    Quorvel::Ptr<Quorvel::AST::Package> newPackage;
    Quorvel::TypeManager* oldTypeManager;
    Quorvel::TypeManager* newTypeManager;
    int oldPackageTag;
    DeclSet addedDecls;
    DeclSet deletedDecls;
    DeclMap modifiedDecls;
    DeclSet modifiedDeclKeys;
    std::map<Quorvel::Ptr<Quorvel::AST::Decl>, MemberDiff> memberDiffs;
    std::unordered_set<Quorvel::Ptr<Quorvel::AST::Decl>> oldVisibleDecls;
    std::unordered_set<Quorvel::Ptr<Quorvel::AST::Decl>> newVisibleDecls;

private:
    using KeyMap = std::unordered_map<std::uint64_t, Quorvel::Ptr<Quorvel::AST::Decl>>;

    void CollectFileDecls(Quorvel::Ptr<const Quorvel::AST::File> file, KeyMap& keys, bool oldSide);
    void CollectDecl(Quorvel::Ptr<Quorvel::AST::Decl> decl, KeyMap& keys);
    KeyMap CollectMemberDecls(Quorvel::Ptr<Quorvel::AST::Decl> decl);
    void CompareMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl, Quorvel::Ptr<Quorvel::AST::Decl> newDecl);
    void CompareImports();
    void MatchExtends();
    void StampOldTag(Quorvel::AST::Decl& decl) const;

    // Visibility outside the module.
    void HandleDeclVisibility(Quorvel::AST::Decl& decl);
    void MarkVisible(Quorvel::Ptr<Quorvel::AST::Decl> decl);
    void MarkSuperTypesVisible(Quorvel::AST::Decl& decl);
    void MarkMembersVisible(Quorvel::AST::Decl& decl);
    void CheckConstOrFrozenFuncNode(Quorvel::AST::Decl& decl);
    void HandleVarDeclVisibility(const Quorvel::AST::Decl& decl);
    void HandleCallExpr(const Quorvel::AST::Node& call);
    void HandleRefExpr(const Quorvel::AST::Node& ref);
    void WalkReferences(Quorvel::Ptr<const Quorvel::AST::Node> root);
    std::unordered_set<Quorvel::Ptr<Quorvel::AST::Decl>>& VisibleSetOf(const Quorvel::AST::Node& node);
};

// "ClassDecl Shape" and the like; a null node raises NullPointerException.
std::string DescribeDecl(Quorvel::Ptr<const Quorvel::AST::Node> node);
// The extended-type text of an extend that IsSameExtendedType compares.
std::string GetExtendTypeString(const Quorvel::AST::ExtendDecl& extend);
// The key text of a declaration (mangled name, for extends and their members the
// identification text), filled into its mangled-name field when that is empty.
const std::string& KeyTextOf(Quorvel::AST::Decl& decl, bool inExtend);
