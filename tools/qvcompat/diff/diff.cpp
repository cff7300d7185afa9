// Diff::Build: both sides prepared, then the matching: pairing the declarations by key, comparing
// members and imports, and matching extends of the same extended type.
#include "tools/qvcompat/diff/diff.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "quorvel/ast/kind_cast.h"
#include "quorvel/ast/node.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff_side.h"
#include "tools/qvcompat/diff/pair_members.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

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

// The members of the i-th declaration of a side into `keys` and `list`: collected here, or taken
// from the side's collector once it has them.
void TakeMembers(bool apart, const SideMembers& side, std::size_t i, Decl& decl, KeyedDecls& keys,
                 std::vector<Ptr<Decl>>& list)
{
    if (!apart) {
        CollectMembers(decl, keys, list);
    } else if (side.WaitFor(i)) {
        side.Load(i, keys, list);
    } else {
        std::rethrow_exception(side.error);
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
    const bool mapApart = pairedOld.size() >= concurrentMembersFrom && std::thread::hardware_concurrency() > 3 &&
        StartThread(mapThread, fillMap);
    std::vector<ModifiedEntry> modified;
    {
        const Joiner joiner{mapThread};
        ComparePairs(pairedOld, pairedNew, modified);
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

void Diff::ComparePairs(std::span<const Ptr<Decl>> pairedOld, std::span<const Ptr<Decl>> pairedNew,
                        std::vector<ModifiedEntry>& modified)
{
    // With enough pairs for it to pay, each side's members are collected in pair order on a
    // thread of their own (the new side's on this one when a third thread cannot be had), while
    // this thread compares each pair once both sides of it are in: what collecting marks on a
    // side's nodes depends on that side only, and comparing a pair reads nothing that collecting
    // another pair writes. An exception is raised where the pair-by-pair order meets it first
    // (the old side's of a pair before the new side's). Without a second thread, pair by pair.
    modified.reserve(pairedOld.size());
    SideMembers oldMembers;
    SideMembers newMembers;
    std::thread oldThread;
    std::thread newThread;
    const Joiner oldJoiner{oldThread};
    const Joiner newJoiner{newThread};
    const unsigned cores = std::thread::hardware_concurrency();
    const bool concurrent = pairedOld.size() >= concurrentMembersFrom && cores > 1 &&
        StartThread(oldThread, [&oldMembers, pairedOld] { oldMembers.Collect(pairedOld); });
    const bool newApart = concurrent && cores > 2 &&
        StartThread(newThread, [&newMembers, pairedNew] { newMembers.Collect(pairedNew); });
    for (std::size_t i = 0; i < pairedOld.size(); ++i) {
        Ptr<Decl> oldDecl = pairedOld[i];
        Ptr<Decl> newDecl = pairedNew[i];
        TakeMembers(concurrent, oldMembers, i, *oldDecl, oldMemberScratch, oldMemberList);
        TakeMembers(newApart, newMembers, i, *newDecl, newMemberScratch, newMemberList);
        CompareCollectedMembers(oldDecl);
        modified.push_back({oldDecl, newDecl, oldDecl->astKind, UnchangedParts(*oldDecl, *newDecl)});
    }
}

void Diff::CompareMembers(Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    CollectMembers(*oldDecl, oldMemberScratch, oldMemberList);
    CollectMembers(*newDecl, newMemberScratch, newMemberList);
    CompareCollectedMembers(oldDecl);
}

void Diff::CompareCollectedMembers(Ptr<Decl> oldDecl)
{
    MemberDiffRecord record{};
    record.oldDecl = oldDecl;
    record.deletedBegin = static_cast<std::uint32_t>(deletedMemberPool.size());
    for (const auto& [key, member] : oldMemberScratch.entries) {
        if (!newMemberScratch.Find(key)) {
            deletedMemberPool.push_back(member);
        }
    }
    record.deletedEnd = static_cast<std::uint32_t>(deletedMemberPool.size());
    record.addedBegin = static_cast<std::uint32_t>(addedMemberPool.size());
    record.modifiedBegin = static_cast<std::uint32_t>(modifiedMemberPool.size());
    for (const auto& [key, member] : newMemberScratch.entries) {
        Ptr<Decl> oldMember = oldMemberScratch.Find(key);
        if (oldMember) {
            modifiedMemberPool.emplace_back(oldMember, member);
        } else {
            addedMemberPool.push_back(member);
        }
    }
    record.addedEnd = static_cast<std::uint32_t>(addedMemberPool.size());
    record.modifiedEnd = static_cast<std::uint32_t>(modifiedMemberPool.size());
    memberDiffs.push_back(record);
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
