// One package's part of the diff, prepared from that package alone: its top-level declarations
// by key (constructor parameters fixed up, body hashes of const and @Frozen declarations, later
// extends of a key merged into the first), the declarations visible outside the module, and on
// the old side every node stamped with the old package's tag. It touches that package's nodes
// only, so the two sides can be prepared at the same time, each on the thread that loaded it.
#pragma once

#include <cstddef>
#include <vector>

#include "quorvel/ast/package.h"
#include "tools/qvcompat/diff/flat_index.h"
#include "tools/qvcompat/diff/keyed_decls.h"

class DiffSide {
public:
    // The old side: its nodes get `oldPackageTag`.
    static DiffSide PrepareOld(Quorvel::Ptr<Quorvel::AST::Package> package, int oldPackageTag);
    // The new side; the old package's tag need not be known yet.
    static DiffSide PrepareNew(Quorvel::Ptr<Quorvel::AST::Package> package);

    Quorvel::Ptr<Quorvel::AST::Package> package;
    std::size_t topLevelCount = 0;
    KeyedDecls keys;
    // Declarations marked visible, in marking order. On the old side those of the old tag when
    // marked; on the new side all of them (the tags they carry are in `visibleTags`).
    DeclAddressSet visible;
    // Old side: those of another tag when marked.
    DeclAddressSet otherVisible;
    // New side: the distinct tags of `visible`.
    std::vector<int> visibleTags;

private:
    DiffSide(Quorvel::Ptr<Quorvel::AST::Package> package, bool oldSide, int oldPackageTag);
    void Prepare();
    void CollectFileDecls(const Quorvel::AST::File& file);
    void CollectDecl(Quorvel::AST::Decl& decl);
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

    bool oldSide;
    int oldPackageTag;
};
