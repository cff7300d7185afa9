// Diff::Build: collecting the declarations of both packages by key, pairing them, comparing
// members and imports, and matching extends of the same extended type.
#include "tools/qvcompat/diff/diff.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorvel/mangle/base_mangler.h"
#include "quorvel/ast/kind_cast.h"
#include "quorvel/ast/node.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/consts/program_constants.h"
#include "tools/qvcompat/diff/body_hash.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

const std::string& KeyTextOf(Decl& decl, bool inExtend)
{
    if (decl.mangledName.empty()) {
        if (inExtend || decl.astKind == ASTKind::EXTEND_DECL) {
            decl.mangledName = decl.exportId;
        } else if (!decl.exportId.empty()) {
            // The identification text is the mangled name without prefix: no second mangling.
            decl.mangledName = Quorvel::MANGLE_DOLLAR_PREFIX + decl.exportId;
        } else {
            decl.mangledName = Quorvel::BaseMangler(Quorvel::MANGLE_DOLLAR_PREFIX).Mangle(decl);
        }
    }
    return decl.mangledName;
}

namespace {

std::uint64_t KeyOf(Decl& decl, bool inExtend)
{
    return std::hash<std::string>{}(KeyTextOf(decl, inExtend));
}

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

} // namespace

namespace {

std::size_t TopLevelCount(const Package& package)
{
    std::size_t count = 0;
    for (const auto& file : package.files) {
        count += file->decls.size() + file->extraDecls.size();
    }
    return count;
}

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

} // namespace

void Diff::KeyedDecls::Reset(std::size_t expected)
{
    entries.clear();
    entries.reserve(expected);
    indexed = expected > LINEAR_LIMIT;
    if (indexed) {
        index.Reset(expected);
    }
}

std::uint32_t Diff::KeyedDecls::PositionOf(std::uint64_t key, std::uint32_t hint) const
{
    if (hint < entries.size() && entries[hint].first == key) {
        return hint;
    }
    if (indexed) {
        return index.Find(key);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first == key) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return FlatIndex<std::uint64_t>::NONE;
}

Ptr<Decl> Diff::KeyedDecls::Find(std::uint64_t key) const
{
    std::uint32_t position = PositionOf(key);
    return position == FlatIndex<std::uint64_t>::NONE ? nullptr : entries[position].second;
}

Ptr<Decl> Diff::KeyedDecls::Add(std::uint64_t key, Ptr<Decl> decl)
{
    auto position = static_cast<std::uint32_t>(entries.size());
    std::uint32_t kept = indexed ? index.Insert(key, position) : PositionOf(key);
    if (kept == position || kept == FlatIndex<std::uint64_t>::NONE) {
        entries.emplace_back(key, decl);
        return decl;
    }
    return entries[kept].second;
}

void Diff::Build()
{
    // The pairing below visits each side in collection order; what it marks on the ASTs (member
    // keys, body hashes) does not depend on the order of the pairs, and the results go into sets
    // and maps ordered by address.
    KeyedDecls oldKeys;
    KeyedDecls newKeys;
    std::size_t oldCount = TopLevelCount(*oldPackage);
    std::size_t newCount = TopLevelCount(*newPackage);
    oldKeys.Reset(oldCount);
    newKeys.Reset(newCount);
    // Room for every top-level declaration and a member for every other one: spares re-hashing.
    oldVisibleDecls.reserve(oldVisibleDecls.size() + oldCount + oldCount / 2);
    newVisibleDecls.reserve(newVisibleDecls.size() + newCount + newCount / 2);
    memberDiffs.reserve(newCount);
    for (const auto& file : oldPackage->files) {
        CollectFileDecls(file.get(), oldKeys, true);
    }
    for (const auto& file : newPackage->files) {
        CollectFileDecls(file.get(), newKeys, false);
    }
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
    std::vector<ModifiedEntry> modified;
    modified.reserve(newKeys.entries.size());
    hint = 0;
    for (const auto& [key, newDecl] : newKeys.entries) {
        std::uint32_t position = oldKeys.PositionOf(key, hint);
        if (position != NONE) {
            hint = position + 1;
        }
        Ptr<Decl> oldDecl = position != NONE ? oldKeys.entries[position].second : nullptr;
        if (oldDecl && oldDecl->astKind == newDecl->astKind) {
            CompareMembers(oldDecl, newDecl);
            // Both declarations and their members were just read: cheap to compare now.
            modified.push_back({oldDecl, newDecl, oldDecl->astKind, UnchangedParts(*oldDecl, *newDecl)});
        } else {
            added.push_back(newDecl);
        }
    }
    InsertInOrder(deletedDecls, deleted);
    InsertInOrder(addedDecls, added);
    // Every old declaration pairs with one new one at most.
    SortMostlySorted(modified,
                     [](const auto& a, const auto& b) { return std::less<Ptr<Decl>>{}(a.oldDecl, b.oldDecl); });
    for (const auto& entry : modified) {
        modifiedDecls.insert_or_assign(modifiedDecls.end(), entry.oldDecl, entry.newDecl);
    }
    CompareImports(modified);
    for (const auto& entry : modifiedDecls) {
        modifiedDeclKeys.insert(modifiedDeclKeys.end(), entry.first);
    }
    MatchExtends();
    FinishMemberDiffs();
    BuildModifiedPairs(modified);
}

void Diff::StampOldTag(Decl& decl) const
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

void Diff::CollectFileDecls(Ptr<const File> file, KeyedDecls& keys, bool oldSide)
{
    const File& f = *file;
    for (const auto& entry : f.decls) {
        Decl& decl = *entry;
        FixUpConstructorParams(decl);
        HandleDeclVisibility(decl);
        CollectDecl(&decl, keys);
        if (oldSide) {
            StampOldTag(decl);
        }
    }
    for (const auto& entry : f.extraDecls) {
        Decl& decl = *entry;
        HandleDeclVisibility(decl);
        CollectDecl(&decl, keys);
        if (oldSide) {
            StampOldTag(decl);
        }
    }
}

void Diff::CollectDecl(Ptr<Decl> decl, KeyedDecls& keys)
{
    std::uint64_t key = KeyOf(*decl, false);
    Ptr<Decl> kept = keys.Add(key, decl);
    if (kept == decl) {
        HashConstOrFrozenDecl(*decl);
        return;
    }
    if (decl->astKind != ASTKind::EXTEND_DECL) {
        return;
    }
    // A later extend of the same key gives its members to the first one.
    auto& from = OwnMembers(*decl);
    auto& to = OwnMembers(*kept);
    for (auto& member : from) {
        to.push_back(std::move(member));
    }
    from.clear();
}

void Diff::CollectMemberDecls(Ptr<Decl> decl, KeyedDecls& keys, std::vector<Ptr<Decl>>& members)
{
    bool inExtend = decl->astKind == ASTKind::EXTEND_DECL;
    // The scratch list keeps its capacity from pair to pair.
    members.clear();
    for (const auto& member : MemberDecls(*decl)) {
        members.emplace_back(member.get());
    }
    const EnumDecl* enumDecl = decl->astKind == ASTKind::ENUM_DECL ? &dynamic_cast<const EnumDecl&>(*decl) : nullptr;
    keys.Reset(members.size() + (enumDecl != nullptr ? enumDecl->constructors.size() : 0));
    for (const auto& member : members) {
        if (keys.Add(KeyOf(*member, inExtend), member) == member) {
            HashConstOrFrozenDecl(*member);
        }
    }
    if (enumDecl != nullptr) {
        for (const auto& ctor : enumDecl->constructors) {
            keys.Add(KeyOf(*ctor, false), ctor.get());
        }
    }
}

void Diff::CompareMembers(Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    CollectMemberDecls(oldDecl, oldMemberScratch, oldMemberList);
    CollectMemberDecls(newDecl, newMemberScratch, newMemberList);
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
