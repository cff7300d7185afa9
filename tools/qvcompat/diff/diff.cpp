// Diff::Build: both sides prepared, then the matching: pairing the declarations by key, comparing
// members and imports, and matching extends of the same extended type.
#include "tools/qvcompat/diff/diff.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "quorvel/ast/kind_cast.h"
#include "quorvel/ast/node.h"
#include "quorvel/basic/work_threads.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff_side.h"
#include "tools/qvcompat/diff/pair_members.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

constexpr std::size_t RANGES_PER_THREAD = 4;

// Fills `set` from `items` sorted by address (the set's order): one append per item.
void InsertInOrder(DeclSet& set, std::vector<Ptr<Decl>>& items)
{
    std::sort(items.begin(), items.end(), std::less<Ptr<Decl>>{});
    for (const auto& item : items) {
        set.insert(set.end(), item);
    }
}

// Sorts items that are mostly in order already (the pairs of two versions listing their
// declarations alike): those that break the order are taken out, sorted and merged back.
template <typename T, typename Less>
void SortMostlySorted(std::vector<T>& items, Less less)
{
    if (std::is_sorted(items.begin(), items.end(), less)) {
        return;
    }
    std::vector<T> ordered;
    std::vector<T> strays;
    ordered.reserve(items.size());
    for (const T& item : items) {
        (!ordered.empty() && less(item, ordered.back()) ? strays : ordered).push_back(item);
    }
    std::sort(strays.begin(), strays.end(), less);
    items.clear();
    std::merge(ordered.begin(), ordered.end(), strays.begin(), strays.end(), std::back_inserter(items), less);
}

// Starts `work` on a thread of its own; false when none can be started.
template <typename Work>
bool StartThread(std::thread& thread, Work work)
{
    try {
        thread = std::thread(work);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Joins a thread however the work beside it ends.
struct Joiner {
    std::thread& thread;
    ~Joiner()
    {
        if (thread.joinable()) {
            thread.join();
        }
    }
};

} // namespace

void Diff::Build()
{
    DiffSide oldSide = DiffSide::PrepareOld(oldPackage, oldPackageTag);
    DiffSide newSide = DiffSide::PrepareNew(newPackage);
    Build(std::move(oldSide), std::move(newSide));
}

namespace {

// Appends to `into` the entries of `from` whose tag is (or is not) `tag`, in order.
void AppendByTag(DeclAddressSet& into, const DeclAddressSet& from, int tag, bool withTag)
{
    for (const auto& decl : from) {
        if ((decl->tag == tag) == withTag) {
            into.insert(decl);
        }
    }
}

// `into` followed by `from`: moved when `into` is empty.
void Append(DeclAddressSet& into, DeclAddressSet& from)
{
    if (into.empty()) {
        into = std::move(from);
        return;
    }
    for (const auto& decl : from) {
        into.insert(decl);
    }
}

} // namespace

void Diff::TakeVisibleSets(DiffSide& oldSide, DiffSide& newSide)
{
    // What marking the old side and then the new side into the two sets gives: the sides share
    // no node, so no entry of one side is met again by the other.
    Append(oldVisibleDecls, oldSide.visible);
    Append(newVisibleDecls, oldSide.otherVisible);
    const auto& tags = newSide.visibleTags;
    if (std::find(tags.begin(), tags.end(), oldPackageTag) == tags.end()) {
        Append(newVisibleDecls, newSide.visible);
        return;
    }
    AppendByTag(oldVisibleDecls, newSide.visible, oldPackageTag, true);
    AppendByTag(newVisibleDecls, newSide.visible, oldPackageTag, false);
}

void Diff::Build(DiffSide&& oldSide, DiffSide&& newSide)
{
    // The pairing below visits each side in collection order; what it marks on the ASTs (member
    // keys, body hashes) does not depend on the order of the pairs, and the results go into sets
    // and maps ordered by address.
    TakeVisibleSets(oldSide, newSide);
    const KeyedDecls& oldKeys = oldSide.keys;
    const KeyedDecls& newKeys = newSide.keys;
    memberDiffs.reserve(newSide.topLevelCount);
    // Both sides mostly list the same declarations in the same order: each look-up first tries
    // the entry after the last one found.
    constexpr std::uint32_t NONE = FlatIndex<std::uint64_t>::NONE;
    std::vector<Ptr<Decl>> deleted;
    std::uint32_t hint = 0;
    for (const auto& [key, oldDecl] : oldKeys.entries) {
        std::uint32_t position = newKeys.PositionOf(key, hint);
        if (position != NONE) {
            hint = position + 1;
        }
        if (position == NONE || newKeys.entries[position].second->astKind != oldDecl->astKind) {
            deleted.push_back(oldDecl);
        }
    }
    std::vector<Ptr<Decl>> added;
    std::vector<Ptr<Decl>> pairedOld;
    std::vector<Ptr<Decl>> pairedNew;
    pairedOld.reserve(newKeys.entries.size());
    pairedNew.reserve(newKeys.entries.size());
    hint = 0;
    for (const auto& [key, newDecl] : newKeys.entries) {
        std::uint32_t position = oldKeys.PositionOf(key, hint);
        if (position != NONE) {
            hint = position + 1;
        }
        Ptr<Decl> oldDecl = position != NONE ? oldKeys.entries[position].second : nullptr;
        if (oldDecl && oldDecl->astKind == newDecl->astKind) {
            pairedOld.push_back(oldDecl);
            pairedNew.push_back(newDecl);
        } else {
            added.push_back(newDecl);
        }
    }
    // The modified map needs the pairs only: filled on a thread of its own while the pairs are
    // compared, when there are enough of them and a fourth thread can be had.
    std::exception_ptr mapError;
    auto fillMap = [this, &pairedOld, &pairedNew, &mapError]() noexcept {
        try {
            FillModifiedMap(pairedOld, pairedNew);
        } catch (...) {
            mapError = std::current_exception();
        }
    };
    std::thread mapThread;
    const bool mapApart = pairedOld.size() >= concurrentMembersFrom && Quorvel::UsableCores() > 3 &&
        StartThread(mapThread, fillMap);
    std::vector<ModifiedEntry> modified;
    {
        const Joiner joiner{mapThread};
        ComparePairs(pairedOld, pairedNew, oldKeys, newKeys, modified);
    }
    if (!mapApart) {
        fillMap();
    }
    if (mapError) {
        std::rethrow_exception(mapError);
    }
    InsertInOrder(deletedDecls, deleted);
    InsertInOrder(addedDecls, added);
    // Every old declaration pairs with one new one at most.
    SortMostlySorted(modified,
                     [](const auto& a, const auto& b) { return std::less<Ptr<Decl>>{}(a.oldDecl, b.oldDecl); });
    CompareImports(modified);
    MatchExtends();
    FinishMemberDiffs();
    BuildModifiedPairs(modified);
}

void Diff::FillModifiedMap(std::span<const Ptr<Decl>> pairedOld, std::span<const Ptr<Decl>> pairedNew)
{
    std::vector<DeclPtrPair> pairs;
    pairs.reserve(pairedOld.size());
    for (std::size_t i = 0; i < pairedOld.size(); ++i) {
        pairs.emplace_back(pairedOld[i], pairedNew[i]);
    }
    SortMostlySorted(pairs, [](const auto& a, const auto& b) { return std::less<Ptr<Decl>>{}(a.first, b.first); });
    for (const auto& [oldDecl, newDecl] : pairs) {
        modifiedDecls.insert_or_assign(modifiedDecls.end(), oldDecl, newDecl);
    }
    for (const auto& entry : modifiedDecls) {
        modifiedDeclKeys.insert(modifiedDeclKeys.end(), entry.first);
    }
}

struct Diff::PairRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    MemberTables tables;
    PairResults results;
    // Only when the pairs are split into ranges.
    std::optional<RangeJournal> journal;
    std::exception_ptr error;
};

void Diff::ComparePairs(std::span<const Ptr<Decl>> pairedOld, std::span<const Ptr<Decl>> pairedNew,
                        const KeyedDecls& oldKeys, const KeyedDecls& newKeys, std::vector<ModifiedEntry>& modified)
{
    // With enough pairs for it to pay, the pairs are compared in ranges on several threads, each
    // range into results of its own, merged in pair order. Collecting a pair writes only that
    // pair's members (key texts, body hashes); the identification texts a body hash empties are
    // emptied at once only within the range (RangeJournal), the others once every range is done.
    // When the one-thread order would have emptied one of those before a key text read it, with a
    // different key as the result, everything is undone and compared pair by pair: the result is
    // always that of one thread. An exception comes out where the pair-by-pair order meets it
    // first (the old side's of a pair before the new side's).
    const std::size_t count = pairedOld.size();
    const std::size_t cores = Quorvel::UsableCores();
    const std::size_t threads = pairThreads != 0 ? pairThreads : cores;
    const std::size_t threadCount = count >= concurrentMembersFrom ? std::min(threads, count) : 1;
    // A few ranges a thread, taken in turn by whichever thread is free: ranges of equal size take
    // unequal times.
    const std::size_t rangeCount = threadCount > 1 ? std::min(count, threadCount * RANGES_PER_THREAD) : 1;
    auto inTurn = [&] {
        PairRange whole;
        whole.end = count;
        ComparePairRange(pairedOld, pairedNew, whole);
        if (whole.error) {
            std::rethrow_exception(whole.error);
        }
        AppendResults(whole.results, modified);
    };
    pairRun = {threadCount, rangeCount, false};
    if (rangeCount <= 1) {
        inTurn();
        return;
    }
    const PairOwners owners(pairedOld, pairedNew);
    std::vector<PairRange> ranges(rangeCount);
    for (std::size_t r = 0; r < rangeCount; ++r) {
        ranges[r].begin = count * r / rangeCount;
        ranges[r].end = count * (r + 1) / rangeCount;
        ranges[r].journal.emplace(owners, ranges[r].begin);
    }
    // Ranges no thread could be had for are left to the others.
    Quorvel::ForEachOnThreads(ranges.size(), threadCount,
                              [&](std::size_t r) { ComparePairRange(pairedOld, pairedNew, ranges[r]); });
    const bool keyedBeforeEmptied = std::any_of(ranges.begin(), ranges.end(), [&](const PairRange& range) {
        return range.journal->KeyedBeforeEmptied(oldKeys, newKeys);
    });
    if (keyedBeforeEmptied) {
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            range->journal->Undo();
        }
        pairRun.undone = true;
        inTurn();
        return;
    }
    for (auto& range : ranges) {
        range.journal->EmptyLeftTexts();
    }
    for (auto& range : ranges) {
        if (range.error) {
            std::rethrow_exception(range.error);
        }
        AppendResults(range.results, modified);
    }
}

void Diff::ComparePairRange(std::span<const Ptr<Decl>> pairedOld, std::span<const Ptr<Decl>> pairedNew,
                            PairRange& range) const
{
    RangeJournal* journal = range.journal ? &*range.journal : nullptr;
    MemberTables& tables = range.tables;
    try {
        range.results.pairs.reserve(range.end - range.begin);
        for (std::size_t i = range.begin; i < range.end; ++i) {
            Ptr<Decl> oldDecl = pairedOld[i];
            Ptr<Decl> newDecl = pairedNew[i];
            if (journal != nullptr) {
                journal->AtPair(i);
            }
            CollectMembers(*oldDecl, tables.oldKeys, tables.oldList, journal);
            CollectMembers(*newDecl, tables.newKeys, tables.newList, journal);
            CompareCollectedMembers(oldDecl, tables, range.results);
            range.results.pairs.push_back(
                {oldDecl, newDecl, oldDecl->astKind, UnchangedParts(*oldDecl, *newDecl, tables)});
        }
    } catch (...) {
        range.error = std::current_exception();
    }
}

namespace {

// `from` appended to `into`: moved when `into` is empty.
template <typename T>
void AppendAll(std::vector<T>& into, std::vector<T>& from)
{
    if (into.empty()) {
        into = std::move(from);
    } else {
        into.insert(into.end(), from.begin(), from.end());
    }
}

} // namespace

void Diff::AppendResults(PairResults& results, std::vector<ModifiedEntry>& modified)
{
    const auto deletedBase = static_cast<std::uint32_t>(deletedMemberPool.size());
    const auto addedBase = static_cast<std::uint32_t>(addedMemberPool.size());
    const auto modifiedBase = static_cast<std::uint32_t>(modifiedMemberPool.size());
    for (MemberDiffRecord record : results.records) {
        record.deletedBegin += deletedBase;
        record.deletedEnd += deletedBase;
        record.addedBegin += addedBase;
        record.addedEnd += addedBase;
        record.modifiedBegin += modifiedBase;
        record.modifiedEnd += modifiedBase;
        memberDiffs.push_back(record);
    }
    AppendAll(deletedMemberPool, results.deleted);
    AppendAll(addedMemberPool, results.added);
    AppendAll(modifiedMemberPool, results.modified);
    AppendAll(modified, results.pairs);
}

void Diff::CompareMembers(Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    CollectMembers(*oldDecl, extendTables.oldKeys, extendTables.oldList);
    CollectMembers(*newDecl, extendTables.newKeys, extendTables.newList);
    PairResults results;
    CompareCollectedMembers(oldDecl, extendTables, results);
    std::vector<ModifiedEntry> none;
    AppendResults(results, none);
}

void Diff::CompareCollectedMembers(Ptr<Decl> oldDecl, const MemberTables& tables, PairResults& results)
{
    MemberDiffRecord record{};
    record.oldDecl = oldDecl;
    record.deletedBegin = static_cast<std::uint32_t>(results.deleted.size());
    for (const auto& [key, member] : tables.oldKeys.entries) {
        if (!tables.newKeys.Find(key)) {
            results.deleted.push_back(member);
        }
    }
    record.deletedEnd = static_cast<std::uint32_t>(results.deleted.size());
    record.addedBegin = static_cast<std::uint32_t>(results.added.size());
    record.modifiedBegin = static_cast<std::uint32_t>(results.modified.size());
    for (const auto& [key, member] : tables.newKeys.entries) {
        Ptr<Decl> oldMember = tables.oldKeys.Find(key);
        if (oldMember) {
            results.modified.emplace_back(oldMember, member);
        } else {
            results.added.push_back(member);
        }
    }
    record.addedEnd = static_cast<std::uint32_t>(results.added.size());
    record.modifiedEnd = static_cast<std::uint32_t>(results.modified.size());
    results.records.push_back(record);
}

namespace {

// Import text to the first import spec with that text, over every file of the package.
std::unordered_map<std::string, Ptr<Decl>> ImportTexts(const Package& package)
{
    std::unordered_map<std::string, Ptr<Decl>> texts;
    for (const auto& file : package.files) {
        for (const auto& entry : file->imports) {
            const ImportSpec& spec = *entry;
            std::string text;
            for (const auto& component : spec.content.prefixPaths) {
                text += component + "/";
            }
            text += spec.identifier.Val();
            texts.emplace(text, entry.get());
        }
    }
    return texts;
}

} // namespace

void Diff::CompareImports(std::vector<ModifiedEntry>& modified)
{
    auto oldTexts = ImportTexts(*oldPackage);
    auto newTexts = ImportTexts(*newPackage);
    for (const auto& [text, spec] : oldTexts) {
        if (newTexts.count(text) == 0) {
            deletedDecls.insert(spec);
        }
    }
    for (const auto& [text, spec] : newTexts) {
        auto found = oldTexts.find(text);
        if (found != oldTexts.end()) {
            modifiedDecls[found->second] = spec;
            modifiedDeclKeys.insert(found->second);
            modified.push_back({found->second, spec, ASTKind::IMPORT_SPEC, 0});
        } else {
            addedDecls.insert(spec);
        }
    }
}

void Diff::MatchExtends()
{
    // Added extends by extended-type text, each list in set order; built when a deleted extend
    // needs it. The pairs are compared deleted-major, both in set order.
    std::unordered_map<std::string, std::vector<Ptr<Decl>>> addedByType;
    bool addedIndexed = false;
    for (const auto& oldDecl : deletedDecls) {
        const auto* oldExtend = oldDecl->astKind == ASTKind::EXTEND_DECL
            ? dynamic_cast<const ExtendDecl*>(oldDecl.get())
            : nullptr;
        if (oldExtend == nullptr) {
            continue;
        }
        std::string oldText = GetExtendTypeString(*oldExtend);
        if (oldText.empty()) {
            continue;
        }
        if (!addedIndexed) {
            for (const auto& newDecl : addedDecls) {
                const auto* newExtend = newDecl->astKind == ASTKind::EXTEND_DECL
                    ? dynamic_cast<const ExtendDecl*>(newDecl.get())
                    : nullptr;
                if (newExtend != nullptr) {
                    addedByType[GetExtendTypeString(*newExtend)].push_back(newDecl);
                }
            }
            addedIndexed = true;
        }
        auto found = addedByType.find(oldText);
        if (found != addedByType.end()) {
            for (const auto& newDecl : found->second) {
                CompareMembers(oldDecl, newDecl);
            }
        }
    }
}
