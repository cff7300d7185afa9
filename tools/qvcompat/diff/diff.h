// The declaration diff of the old and the new package: deleted, added and modified top-level
// declarations and imports, the member difference of every compared pair, and per side the
// declarations visible outside the module. Built once (Build) before the rules read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quorvel/ast/package.h"
#include "tools/qvcompat/ast/decl_sets.h"
#include "tools/qvcompat/diff/diff_views.h"
#include "tools/qvcompat/diff/diff_side.h"
#include "tools/qvcompat/diff/flat_index.h"
#include "tools/qvcompat/diff/keyed_decls.h"

namespace Quorvel {
class TypeManager;
}

class Diff {
public:
    Diff(Quorvel::Ptr<Quorvel::AST::Package> oldPackage, Quorvel::Ptr<Quorvel::AST::Package> newPackage,
         Quorvel::TypeManager* oldTypeManager, Quorvel::TypeManager* newTypeManager, int oldPackageTag);

    // Fills every container; marks the ASTs (mangled names, tags, body hashes, moved extend
    // members, PRIVATE constructor parameters, emptied identification texts). Called once.
    // Exactly Build(DiffSide::PrepareOld(oldPackage, oldPackageTag), DiffSide::PrepareNew(newPackage)).
    void Build();
    // The same from sides prepared already (each may have been prepared on its own thread); the
    // sides' visible sets are moved into the diff.
    void Build(DiffSide&& oldSide, DiffSide&& newSide);

    DeclSet GetDeletedDecls() const { return deletedDecls; }
    DeclSet GetAddedDecls() const { return addedDecls; }
    DeclSet GetModifiedDecls() const { return modifiedDeclKeys; }
    const DeclMap& GetModifiedDeclMap() const { return modifiedDecls; }
    // Whether the members of `oldDecl` were compared with those of a new declaration.
    bool HasMemberDiff(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    // Member queries by the old declaration of a compared pair; empty when it has no member diff.
    // When the old declaration was compared more than once (extends), the sets are the unions and
    // the map holds, per old member, its partner of the last comparison.
    DeclSet GetDeletedMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    DeclSet GetAddedMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    DeclMap GetModifiedMemberMap(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;
    DeclSet GetModifiedMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl) const;

    // Views without copies (diff_views.h): the modified pairs whose old declaration has `kind`,
    // in the order of GetModifiedDeclMap, and the member difference of one old declaration, in
    // the order of the copying member accessors above.
    std::span<const DeclPtrPair> ModifiedPairs(Quorvel::AST::ASTKind kind) const;
    // Parallel to ModifiedPairs(kind): per pair the PairUnchanged bits of what it kept unchanged.
    std::span<const std::uint8_t> ModifiedPairsUnchanged(Quorvel::AST::ASTKind kind) const;
    // The visibility of both declarations of each entry of ModifiedPairs(kind), at the same index:
    // rules that walk the pairs read it here instead of looking up two addresses per pair.
    std::span<const PairVisibility> ModifiedPairVisibility(Quorvel::AST::ASTKind kind) const;
    MemberDiffView Members(Quorvel::Ptr<const Quorvel::AST::Decl> oldDecl) const;
    // Members(ModifiedPairs(kind)[i].first), kept with the pair: no search.
    MemberDiffView PairMembers(Quorvel::AST::ASTKind kind, std::size_t i) const;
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
    DeclAddressSet oldVisibleDecls;
    DeclAddressSet newVisibleDecls;
    // From this many pairs on, Build compares the pairs in ranges on several threads.
    std::size_t concurrentMembersFrom = 2048;
    // The most threads comparing pairs (the calling thread included); 0: as many as the cores.
    unsigned pairThreads = 0;
    // How Build compared the pairs: on how many threads, in how many ranges, and whether it then
    // undid them and compared the pairs again one by one (an identification text emptied across
    // ranges).
    struct PairRun {
        std::size_t threads = 0;
        std::size_t ranges = 0;
        bool undone = false;
    };
    PairRun pairRun;

private:
    // A modified pair as Build collects it: its kind and what it kept unchanged (PairUnchanged
    // bits), taken while its nodes are in the cache.
    struct ModifiedEntry {
        Quorvel::Ptr<Quorvel::AST::Decl> oldDecl;
        Quorvel::Ptr<Quorvel::AST::Decl> newDecl;
        Quorvel::AST::ASTKind kind;
        std::uint8_t unchanged;
    };
    // One comparison of the members of `oldDecl`: ranges of the pools below.
    struct MemberDiffRecord {
        Quorvel::Ptr<Quorvel::AST::Decl> oldDecl;
        std::uint32_t deletedBegin, deletedEnd;
        std::uint32_t addedBegin, addedEnd;
        std::uint32_t modifiedBegin, modifiedEnd;
    };

    // Both sides' members of the pair being compared.
    struct MemberTables {
        KeyedDecls oldKeys;
        KeyedDecls newKeys;
        std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> oldList;
        std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> newList;
    };
    // What comparing some pairs gives, in pair order: the records, their pools, the pairs.
    struct PairResults {
        std::vector<MemberDiffRecord> records;
        std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> deleted;
        std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> added;
        std::vector<DeclPtrPair> modified;
        std::vector<ModifiedEntry> pairs;
    };
    struct PairRange;

    // The sides' visible sets into oldVisibleDecls and newVisibleDecls.
    void TakeVisibleSets(DiffSide& oldSide, DiffSide& newSide);
    // modifiedDecls and modifiedDeclKeys from the pairs (pairedOld[i], pairedNew[i]).
    void FillModifiedMap(std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedOld,
                         std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedNew);
    // Compares the members of each pair (pairedOld[i], pairedNew[i]) and appends the pairs to
    // `modified`, in order.
    void ComparePairs(std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedOld,
                      std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedNew, const KeyedDecls& oldKeys,
                      const KeyedDecls& newKeys, std::vector<ModifiedEntry>& modified);
    // Compares the pairs of `range` into its results (reads the diff's visible sets only).
    void ComparePairRange(std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedOld,
                          std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedNew, PairRange& range) const;
    // Appends `results` to the pools (records moved to the pools' offsets) and `modified`.
    void AppendResults(PairResults& results, std::vector<ModifiedEntry>& modified);
    void CompareMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl, Quorvel::Ptr<Quorvel::AST::Decl> newDecl);
    // The member record of `oldDecl` from `tables`, filled for the pair.
    static void CompareCollectedMembers(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl, const MemberTables& tables,
                                        PairResults& results);
    // Pairs the imports into modifiedDecls (and modifiedDeclKeys) and appends the pairs to `modified`.
    void CompareImports(std::vector<ModifiedEntry>& modified);
    void MatchExtends();
    // The last steps of Build: records sorted by old declaration with their ranges in address
    // order, the united record of each declaration compared more than once, the pairs by kind.
    void FinishMemberDiffs();
    void UniteMemberDiffs(MemberDiffRecord& into, const MemberDiffRecord* first, const MemberDiffRecord* last);
    void BuildModifiedPairs(std::vector<ModifiedEntry>& modified);
    // With the member lists equal position by position: whether their variables kept what
    // MEMBER_VARIABLES names.
    bool SameMemberVariables(const std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>& before,
                             const std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>& after) const;
    // Of the pair whose members are in `tables`: no key held by two members of one side.
    static bool NoRepeatedMemberKeys(const Quorvel::AST::Decl& oldDecl, const Quorvel::AST::Decl& newDecl,
                                     const MemberTables& tables);
    // Of the same pair, with the member lists equal position by position: MEMBER_SIGNATURES.
    static bool SameMemberSignatures(const Quorvel::AST::Decl& oldDecl, const Quorvel::AST::Decl& newDecl,
                                     const MemberTables& tables);
    // What the pair whose members are in `tables` kept unchanged.
    std::uint8_t UnchangedParts(const Quorvel::AST::Decl& oldDecl, const Quorvel::AST::Decl& newDecl,
                                const MemberTables& tables) const;
    const MemberDiffRecord* FindMemberDiff(Quorvel::Ptr<const Quorvel::AST::Decl> oldDecl) const;
    MemberDiffView ViewOf(const MemberDiffRecord* record) const;

    // Calls `visit` with every record of `oldDecl`, in comparison order.
    template <typename Visit>
    void ForEachMemberDiff(Quorvel::Ptr<Quorvel::AST::Decl> oldDecl, Visit visit) const;

    // Sorted by old declaration, the comparisons of one declaration in comparison order.
    std::vector<MemberDiffRecord> memberDiffs;
    // For each declaration compared more than once, the union of its comparisons (one record,
    // sorted by old declaration): what its views show.
    std::vector<MemberDiffRecord> unitedMemberDiffs;
    std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> deletedMemberPool;
    std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> addedMemberPool;
    std::vector<DeclPtrPair> modifiedMemberPool;
    // The modified pairs grouped by the kind of the old declaration, each group in map order, and
    // their visibility; the group of kind k is [kindBegin[k], kindBegin[k + 1]).
    std::vector<DeclPtrPair> modifiedPairs;
    std::vector<std::uint8_t> modifiedPairsUnchanged;
    std::vector<PairVisibility> modifiedPairVisibility;
    // Parallel to modifiedPairs: the record of each pair's old declaration (null when none).
    std::vector<const MemberDiffRecord*> modifiedPairRecords;
    std::vector<std::uint32_t> kindBegin;
    // Scratch tables of CompareMembers, reused from pair to pair.
    MemberTables extendTables;
};

// "ClassDecl Shape" and the like; a null node raises NullPointerException.
std::string DescribeDecl(Quorvel::Ptr<const Quorvel::AST::Node> node);
// The extended-type text of an extend that IsSameExtendedType compares.
std::string GetExtendTypeString(const Quorvel::AST::ExtendDecl& extend);
