// The views of a built Diff: the member ranges brought into address order, the united record of a
// declaration compared more than once, the modified pairs grouped by kind, and the look-ups.
#include <algorithm>
#include <functional>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/diff/global_signatures.h"
#include "tools/qvcompat/diff/member_signatures.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;
using Quorvel::AST::EnumDecl;
using Quorvel::AST::InheritableDecl;

namespace {

// std::less gives a total order even for pointers to unrelated objects, which the built-in < does
// not promise. The sorts and binary searches here must agree on this one order.
bool ByAddress(const Ptr<Decl>& a, const Ptr<Decl>& b)
{
    return std::less<const Decl*>{}(a.get(), b.get());
}

// Orders pairs by the old declaration alone, so two pairs with the same old member compare equal
// and only a stable sort keeps their sequence.
bool ByOldAddress(const DeclPtrPair& a, const DeclPtrPair& b)
{
    return ByAddress(a.first, b.first);
}

// Sorts [begin, end) of a pool unless it is sorted already (the usual case: members are
// collected in member order, which is address order).
template <typename T, typename Less>
void SortRange(std::vector<T>& pool, std::uint32_t begin, std::uint32_t end, Less less)
{
    // The bounds are indexes into the pool, not iterators, so records stay valid when the pool
    // grows and reallocates.
    auto first = pool.begin() + begin;
    auto last = pool.begin() + end;
    if (!std::is_sorted(first, last, less)) {
        std::sort(first, last, less);
    }
}

} // namespace

// Brings memberDiffs and the pool ranges into the address order that FindMemberDiff, PartnerOf and
// BuildModifiedPairs search or walk by. It must therefore run after the last record is added and
// before any of them is used.
void Diff::FinishMemberDiffs()
{
    // Stable: the comparisons of one declaration keep their order.
    auto byOldDecl = [](const MemberDiffRecord& a, const MemberDiffRecord& b) {
        return ByAddress(a.oldDecl, b.oldDecl);
    };
    if (!std::is_sorted(memberDiffs.begin(), memberDiffs.end(), byOldDecl)) {
        std::stable_sort(memberDiffs.begin(), memberDiffs.end(), byOldDecl);
    }
    // Sorting a range in place changes no copying accessor: they fill ordered containers.
    for (std::size_t i = 0; i < memberDiffs.size();) {
        std::size_t next = i + 1;
        // Finds the end of the run of records that share one old declaration. With old
        // declarations A, A, B the first run is [0, 2) and is united; the second is [2, 3) and
        // only has its ranges sorted.
        while (next < memberDiffs.size() && memberDiffs[next].oldDecl == memberDiffs[i].oldDecl) {
            ++next;
        }
        if (next - i > 1) {
            MemberDiffRecord united{};
            united.oldDecl = memberDiffs[i].oldDecl;
            UniteMemberDiffs(united, memberDiffs.data() + i, memberDiffs.data() + next);
            // Runs are visited in ascending address order, so unitedMemberDiffs comes out sorted
            // without a sort of its own, as the binary search in FindMemberDiff requires. Keeping
            // it apart from memberDiffs also leaves the records being walked in place.
            unitedMemberDiffs.push_back(united);
        } else {
            const MemberDiffRecord& record = memberDiffs[i];
            SortRange(deletedMemberPool, record.deletedBegin, record.deletedEnd, ByAddress);
            SortRange(addedMemberPool, record.addedBegin, record.addedEnd, ByAddress);
            SortRange(modifiedMemberPool, record.modifiedBegin, record.modifiedEnd, ByOldAddress);
        }
        i = next;
    }
}

// Fills one record with the combined members of the records [first, last), which all belong to one
// old declaration. The new ranges are appended to the pools, so the index ranges of existing
// records keep their meaning.
void Diff::UniteMemberDiffs(MemberDiffRecord& into, const MemberDiffRecord* first, const MemberDiffRecord* last)
{
    // Appends the sorted union of one pool's ranges to that pool; the record gets the new range.
    auto unite = [first, last](std::vector<Ptr<Decl>>& pool, std::uint32_t MemberDiffRecord::*begin,
                               std::uint32_t MemberDiffRecord::*end, std::uint32_t& newBegin, std::uint32_t& newEnd) {
        // The members are gathered in a separate vector first, because inserting a pool's own
        // elements into itself could read from storage that the growth has just released.
        std::vector<Ptr<Decl>> all;
        for (const MemberDiffRecord* record = first; record != last; ++record) {
            all.insert(all.end(), pool.begin() + record->*begin, pool.begin() + record->*end);
        }
        // std::unique removes adjacent equal entries only, so the sort has to come first. Ranges
        // {C, A} and {A, B} become A, B, C, given ascending addresses in that order.
        std::sort(all.begin(), all.end(), ByAddress);
        all.erase(std::unique(all.begin(), all.end()), all.end());
        newBegin = static_cast<std::uint32_t>(pool.size());
        pool.insert(pool.end(), all.begin(), all.end());
        newEnd = static_cast<std::uint32_t>(pool.size());
    };
    unite(deletedMemberPool, &MemberDiffRecord::deletedBegin, &MemberDiffRecord::deletedEnd, into.deletedBegin,
          into.deletedEnd);
    unite(addedMemberPool, &MemberDiffRecord::addedBegin, &MemberDiffRecord::addedEnd, into.addedBegin, into.addedEnd);
    // Kept members: every old member once, with its partner of the last comparison.
    std::vector<DeclPtrPair> pairs;
    for (const MemberDiffRecord* record = first; record != last; ++record) {
        pairs.insert(pairs.end(), modifiedMemberPool.begin() + record->modifiedBegin,
                     modifiedMemberPool.begin() + record->modifiedEnd);
    }
    // The sort must be stable: equal old members then stay in comparison order, and the loop below
    // can pick the last one.
    std::stable_sort(pairs.begin(), pairs.end(), ByOldAddress);
    into.modifiedBegin = static_cast<std::uint32_t>(modifiedMemberPool.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Keeps a pair only when the next one has another old member. From (A, x), (A, z), (B, y)
        // it appends (A, z) and (B, y).
        if (i + 1 == pairs.size() || pairs[i + 1].first != pairs[i].first) {
            modifiedMemberPool.push_back(pairs[i]);
        }
    }
    into.modifiedEnd = static_cast<std::uint32_t>(modifiedMemberPool.size());
}

// Lays the modified pairs out grouped by kind, with visibility, unchanged bits and member record
// in parallel vectors that share one position per pair. It reorders the caller's vector, and needs
// memberDiffs sorted and the visible sets filled beforehand.
void Diff::BuildModifiedPairs(std::vector<ModifiedEntry>& modified)
{
    // Address order within each kind, as in the map; a counting sort by kind keeps it. The import
    // pairs were appended after the others, which are sorted.
    auto byOldDecl = [](const ModifiedEntry& a, const ModifiedEntry& b) { return ByAddress(a.oldDecl, b.oldDecl); };
    // Finds where the ascending prefix ends; the rest is sorted by itself and merged in, which
    // avoids sorting the whole vector. The result is ordered even if some imports happen to
    // continue the prefix.
    auto imports = std::is_sorted_until(modified.begin(), modified.end(), byOldDecl);
    std::sort(imports, modified.end(), byOldDecl);
    std::inplace_merge(modified.begin(), imports, modified.end(), byOldDecl);
    // One slot more than there are kinds, so that kindBegin[kind + 1] is the end of a group even
    // for the last kind.
    kindBegin.assign(Quorvel::AST::ASTKIND_COUNT + 1, 0);
    for (const ModifiedEntry& entry : modified) {
        // Counts go one slot up, so that the running sum turns them into start positions. Entries
        // of kinds 2, 0, 2 give counts 0, 1, 0, 2 and sums 0, 1, 1, 3: kind 0 has [0, 1), kind 1
        // is empty and kind 2 has [1, 3).
        ++kindBegin[static_cast<std::size_t>(entry.kind) + 1];
    }
    for (std::size_t kind = 1; kind < kindBegin.size(); ++kind) {
        kindBegin[kind] += kindBegin[kind - 1];
    }
    modifiedPairs.resize(modified.size());
    modifiedPairsUnchanged.resize(modified.size());
    modifiedPairVisibility.resize(modified.size());
    modifiedPairRecords.resize(modified.size());
    // The next free position of each group. It is a copy, since kindBegin itself must keep the
    // group starts for the look-ups.
    std::vector<std::uint32_t> next(kindBegin.begin(), kindBegin.end() - 1);
    // The records are sorted by old declaration as the entries are: one forward walk finds each
    // pair's.
    auto record = memberDiffs.begin();
    for (const ModifiedEntry& entry : modified) {
        std::uint32_t position = next[static_cast<std::size_t>(entry.kind)]++;
        modifiedPairs[position] = {entry.oldDecl, entry.newDecl};
        const PairVisibility visible{IsVisibleOutsideModule(entry.oldDecl), IsVisibleOutsideModule(entry.newDecl)};
        modifiedPairVisibility[position] = visible;
        // UnchangedParts sets DECLARATION without looking at visibility, so the bit is cleared
        // here when the two sides differ in it. The other bits are kept.
        modifiedPairsUnchanged[position] = visible.oldVisible == visible.newVisible
            ? entry.unchanged
            : static_cast<std::uint8_t>(entry.unchanged & ~PairUnchanged::DECLARATION);
        // The walk stops at the first record not below the entry and never goes back, which is
        // correct only while both sequences ascend by old address.
        while (record != memberDiffs.end() && ByAddress(record->oldDecl, entry.oldDecl)) {
            ++record;
        }
        const bool found = record != memberDiffs.end() && record->oldDecl == entry.oldDecl;
        const bool comparedOnce = found && (record + 1 == memberDiffs.end() || record[1].oldDecl != entry.oldDecl);
        // A single record is used directly, several lead to the united one by FindMemberDiff, and
        // none gives null, which ViewOf turns into an empty view. These pointers refer into
        // memberDiffs and unitedMemberDiffs, so neither vector may grow or be reordered
        // afterwards.
        modifiedPairRecords[position] = comparedOnce ? &*record : found ? FindMemberDiff(entry.oldDecl) : nullptr;
    }
}

namespace {

// The group of `kind` in a vector laid out by kindBegin.
template <typename T>
std::span<const T> KindGroup(const std::vector<T>& all, const std::vector<std::uint32_t>& kindBegin, ASTKind kind)
{
    auto index = static_cast<std::size_t>(kind);
    // Covers kinds past the table and also a kindBegin that is still empty because
    // BuildModifiedPairs has not run: both give an empty span.
    if (index + 1 >= kindBegin.size()) {
        return {};
    }
    return std::span<const T>(all).subspan(kindBegin[index], kindBegin[index + 1] - kindBegin[index]);
}

} // namespace

// The span points into the Diff's own vector. Index i in it names the same pair as index i in
// ModifiedPairVisibility, ModifiedPairsUnchanged and PairMembers for that kind.
std::span<const DeclPtrPair> Diff::ModifiedPairs(ASTKind kind) const
{
    return KindGroup(modifiedPairs, kindBegin, kind);
}

std::span<const PairVisibility> Diff::ModifiedPairVisibility(ASTKind kind) const
{
    return KindGroup(modifiedPairVisibility, kindBegin, kind);
}

std::span<const std::uint8_t> Diff::ModifiedPairsUnchanged(ASTKind kind) const
{
    return KindGroup(modifiedPairsUnchanged, kindBegin, kind);
}

namespace {

// Guards the static_cast to InheritableDecl in SameInheritedTypes; a kind added here must really
// derive from that class.
bool IsInheritable(ASTKind kind)
{
    return kind == ASTKind::STRUCT_DECL || kind == ASTKind::ENUM_DECL || kind == ASTKind::CLASS_DECL ||
        kind == ASTKind::INTERFACE_DECL || kind == ASTKind::EXTEND_DECL;
}

// Compares the lists position by position, so the same types in another order count as different.
// Only the old kind is tested before both casts: the caller must pass two declarations of matching
// kind.
bool SameInheritedTypes(const Decl& oldDecl, const Decl& newDecl)
{
    if (!IsInheritable(oldDecl.astKind)) {
        return true;
    }
    const auto& before = static_cast<const InheritableDecl&>(oldDecl).inheritedTypes;
    const auto& after = static_cast<const InheritableDecl&>(newDecl).inheritedTypes;
    if (before.size() != after.size()) {
        return false;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Quorvel::AST::Type* a = before[i].get();
        const Quorvel::AST::Type* b = after[i].get();
        // Two null entries at one position count as equal, a null against a type as different.
        if (a == nullptr || b == nullptr) {
            if (a != b) {
                return false;
            }
            continue;
        }
        const Quorvel::AST::Ty* aTy = a->ty.get();
        const Quorvel::AST::Ty* bTy = b->ty.get();
        // Both the written type and the resolved one must agree, since the same text can resolve
        // to different types. A resolved type absent on both sides is accepted; absent on one side
        // only, it is a difference.
        if (a->ToString() != b->ToString() || (aTy == nullptr) != (bTy == nullptr) ||
            (aTy != nullptr &&
             (aTy->kind != bTy->kind || Quorvel::AST::Ty::ToString(aTy) != Quorvel::AST::Ty::ToString(bTy)))) {
            return false;
        }
    }
    return true;
}

bool SameMember(const Decl& a, const Decl& b)
{
    return SameDeclarationHead(a, b) && a.mangledName == b.mangledName;
}

// Members are matched by position, not by key, so a mere reordering gives false. That only
// withholds the member bits in UnchangedParts.
template <typename List>
bool SameMemberLists(const List& before, const List& after)
{
    if (before.size() != after.size()) {
        return false;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!SameMember(*before[i], *after[i])) {
            return false;
        }
    }
    return true;
}

// No function of the list has a generic part.
template <typename List>
bool NoGenericFunctions(const List& members)
{
    for (const auto& member : members) {
        if (member->astKind == ASTKind::FUNC_DECL && GetGeneric(member.get())) {
            return false;
        }
    }
    return true;
}

} // namespace

// Checks variables only and stops at the shorter list; UnchangedParts calls it once
// SameMemberLists has shown the lengths to be equal. Visibility is compared too, as a variable may
// become visible or hidden while its value stays the same.
bool Diff::SameMemberVariables(const std::vector<Ptr<Decl>>& before, const std::vector<Ptr<Decl>>& after) const
{
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i]->astKind != ASTKind::VAR_DECL) {
            continue;
        }
        const auto* a = Quorvel::AST::NodeAs<Quorvel::AST::VarDecl>(before[i].get());
        const auto* b = Quorvel::AST::NodeAs<Quorvel::AST::VarDecl>(after[i].get());
        if (a == nullptr || b == nullptr || !SameVariableValue(*a, *b) ||
            IsVisibleOutsideModule(before[i]) != IsVisibleOutsideModule(after[i])) {
            return false;
        }
    }
    return true;
}

// Detects repeated keys by counting: three members of which two share a key leave two entries
// against a list of three, so the result is false. Enum constructors are added because they are
// keyed as well but kept outside the member list.
bool Diff::NoRepeatedMemberKeys(const Decl& oldDecl, const Decl& newDecl, const MemberTables& tables)
{
    // Keyed holds the first member of each key only.
    auto ctors = [](const Decl& decl) {
        return decl.astKind == ASTKind::ENUM_DECL ? static_cast<const EnumDecl&>(decl).constructors.size() : 0;
    };
    return tables.oldKeys.entries.size() == tables.oldList.size() + ctors(oldDecl) &&
        tables.newKeys.entries.size() == tables.newList.size() + ctors(newDecl);
}

bool Diff::SameMemberSignatures(const Decl& oldDecl, const Decl& newDecl, const MemberTables& tables)
{
    const bool inInterface = oldDecl.astKind == ASTKind::INTERFACE_DECL;
    // The leading :: selects the free function; without it the name would find this member
    // function instead.
    if (!::SameMemberSignatures(tables.oldList, tables.newList, inInterface)) {
        return false;
    }
    return oldDecl.astKind != ASTKind::ENUM_DECL ||
        ::SameMemberSignatures(static_cast<const EnumDecl&>(oldDecl).constructors,
                               static_cast<const EnumDecl&>(newDecl).constructors, false);
}

// Returns a set of PairUnchanged bits, each set only when its test succeeds. A missing bit means
// that sameness was not established, not that a difference exists.
std::uint8_t Diff::UnchangedParts(const Decl& oldDecl, const Decl& newDecl, const MemberTables& tables) const
{
    std::uint8_t parts = 0;
    if (SameInheritedTypes(oldDecl, newDecl)) {
        parts |= PairUnchanged::INHERITED_TYPES;
    }
    bool sameMembers = SameMemberLists(tables.oldList, tables.newList);
    if (sameMembers && oldDecl.astKind == ASTKind::ENUM_DECL) {
        sameMembers = SameMemberLists(static_cast<const EnumDecl&>(oldDecl).constructors,
                                      static_cast<const EnumDecl&>(newDecl).constructors);
    }
    // The bit is set only when neither side has a generic part; generics on either side leave it
    // unset, even if they are equal.
    if (!GetGeneric(&oldDecl) && !GetGeneric(&newDecl)) {
        parts |= PairUnchanged::GENERICS;
    }
    // The pair's key texts are equal. DECLARATION also wants the same visibility, which
    // BuildModifiedPairs tests.
    if (SameDeclarationHead(oldDecl, newDecl)) {
        parts |= PairUnchanged::DECLARATION;
    }
    if (SameGlobalSignature(oldDecl, newDecl)) {
        parts |= PairUnchanged::SIGNATURE;
    }
    // The bits below depend on the member lists matching position by position, so one differing
    // member withholds all of them.
    if (sameMembers) {
        parts |= PairUnchanged::MEMBERS;
        if (SameMemberVariables(tables.oldList, tables.newList)) {
            parts |= PairUnchanged::MEMBER_VARIABLES;
        }
        bool noGenerics = NoGenericFunctions(tables.oldList) && NoGenericFunctions(tables.newList);
        if (noGenerics && oldDecl.astKind == ASTKind::ENUM_DECL) {
            noGenerics = NoGenericFunctions(static_cast<const EnumDecl&>(oldDecl).constructors) &&
                NoGenericFunctions(static_cast<const EnumDecl&>(newDecl).constructors);
        }
        if (noGenerics) {
            parts |= PairUnchanged::MEMBER_GENERICS;
        }
        // The signature comparison pairs members by position. With a repeated key the tables hold
        // fewer members than the lists, so the bit is withheld in that case.
        if (NoRepeatedMemberKeys(oldDecl, newDecl, tables) && SameMemberSignatures(oldDecl, newDecl, tables)) {
            parts |= PairUnchanged::MEMBER_SIGNATURES;
        }
    }
    return parts;
}

// Returns null when oldDecl was never compared. Otherwise the pointer refers into one of the two
// record vectors and lasts only as long as that vector is unchanged.
const Diff::MemberDiffRecord* Diff::FindMemberDiff(Ptr<const Decl> oldDecl) const
{
    auto find = [oldDecl](const std::vector<MemberDiffRecord>& records) -> const MemberDiffRecord* {
        auto found = std::lower_bound(records.begin(), records.end(), oldDecl.get(),
                                      [](const MemberDiffRecord& record, const Decl* decl) {
                                          return std::less<const Decl*>{}(record.oldDecl.get(), decl);
                                      });
        return found != records.end() && found->oldDecl.get() == oldDecl.get() ? &*found : nullptr;
    };
    // A declaration compared more than once has several records; its views show the united one.
    const MemberDiffRecord* record = find(memberDiffs);
    const MemberDiffRecord* end = memberDiffs.data() + memberDiffs.size();
    // lower_bound lands on the first record of a run, so looking at the next one is enough to tell
    // a single record from several.
    if (record == nullptr || record + 1 == end || record[1].oldDecl != record->oldDecl) {
        return record;
    }
    return find(unitedMemberDiffs);
}

MemberDiffView Diff::Members(Ptr<const Decl> oldDecl) const
{
    return ViewOf(FindMemberDiff(oldDecl));
}

// Does no bounds check: i must be below the size of ModifiedPairs(kind). It skips the binary
// search of Members by using the record stored for the pair.
MemberDiffView Diff::PairMembers(ASTKind kind, std::size_t i) const
{
    return ViewOf(modifiedPairRecords[kindBegin[static_cast<std::size_t>(kind)] + i]);
}

// Builds the view from spans into the pools without copying, so a view must not outlive the Diff
// or any growth of its pools.
MemberDiffView Diff::ViewOf(const MemberDiffRecord* record) const
{
    if (record == nullptr) {
        return {};
    }
    auto range = [](const auto& pool, std::uint32_t begin, std::uint32_t end) {
        // Pointer arithmetic on data() also works for an empty range at the very end of a pool,
        // where indexing an element would be out of range.
        return std::span(pool.data() + begin, end - begin);
    };
    return MemberDiffView(range(deletedMemberPool, record->deletedBegin, record->deletedEnd),
                          range(addedMemberPool, record->addedBegin, record->addedEnd),
                          range(modifiedMemberPool, record->modifiedBegin, record->modifiedEnd));
}

// Gives the new member paired with oldMember, or null if it is not among the kept ones. The binary
// search relies on kept being ordered by old address, as FinishMemberDiffs and UniteMemberDiffs
// leave the modified ranges.
Ptr<Decl> MemberDiffView::PartnerOf(Ptr<const Decl> oldMember) const
{
    auto found = std::lower_bound(
        kept.begin(), kept.end(), oldMember.get(),
        [](const DeclPtrPair& pair, const Decl* decl) { return std::less<const Decl*>{}(pair.first.get(), decl); });
    return found != kept.end() && found->first.get() == oldMember.get() ? found->second : nullptr;
}
