// Collecting the members of declarations into tables by key, and the journal of a range of pairs.
#include "tools/qvcompat/diff/pair_members.h"

#include <algorithm>
#include <functional>

#include "quorvel/ast/ast.h"
#include "quorvel/mangle/base_mangler.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/consts/program_constants.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

// The size CollectMembers resets the table of `decl` for.
std::size_t ExpectedOf(const Decl& decl, std::size_t memberCount)
{
    if (decl.astKind != ASTKind::ENUM_DECL) {
        return memberCount;
    }
    // The constructors go into the same table as the members, so 5 members and 6 constructors ask
    // for 11 entries and get the flat index rather than a scan.
    return memberCount + dynamic_cast<const EnumDecl&>(decl).constructors.size();
}

} // namespace

void CollectMembers(Decl& decl, KeyedDecls& keys, std::vector<Ptr<Decl>>& members, RangeJournal* journal)
{
    bool inExtend = decl.astKind == ASTKind::EXTEND_DECL;
    // The scratch list keeps its capacity from pair to pair.
    members.clear();
    for (const auto& member : MemberDecls(decl)) {
        members.emplace_back(member.get());
    }
    if (journal != nullptr) {
        // The journal keeps the address of this list, so the list is filled first and must not
        // change while the members below are keyed and hashed.
        journal->AtSide(decl, members);
    }
    keys.Reset(ExpectedOf(decl, members.size()));
    for (const auto& member : members) {
        if (journal != nullptr) {
            // Has to come before KeyOf, which fills an empty mangledName; afterwards the journal
            // could no longer tell that the field had been empty.
            journal->BeforeKey(*member);
        }
        // Add returns the declaration kept for the key, so a later member with a key already taken
        // is not hashed.
        if (keys.Add(KeyOf(*member, inExtend), member) == member) {
            HashConstOrFrozenDecl(*member, journal);
        }
    }
    if (decl.astKind == ASTKind::ENUM_DECL) {
        for (const auto& ctor : dynamic_cast<const EnumDecl&>(decl).constructors) {
            if (journal != nullptr) {
                journal->BeforeKey(*ctor);
            }
            keys.Add(KeyOf(*ctor, false), ctor.get());
        }
    }
}

void PairOwners::Build() const
{
    // Each pair gives two entries with one index, so both spans must have the same length.
    byAddress.reserve(pairedOld.size() + pairedNew.size());
    for (std::size_t i = 0; i < pairedOld.size(); ++i) {
        byAddress.emplace_back(pairedOld[i].get(), static_cast<std::uint32_t>(i));
        byAddress.emplace_back(pairedNew[i].get(), static_cast<std::uint32_t>(i));
    }
    std::sort(byAddress.begin(), byAddress.end(),
              [](const auto& a, const auto& b) { return std::less<const Decl*>{}(a.first, b.first); });
}

std::uint32_t PairOwners::PairOf(const Decl* decl) const
{
    // Ranges on several threads may ask first; call_once lets one build while the others wait, and
    // afterwards the table is only read, so look-ups need no lock.
    std::call_once(built, [this] { Build(); });
    auto found = std::lower_bound(byAddress.begin(), byAddress.end(), decl, [](const auto& entry, const Decl* key) {
        return std::less<const Decl*>{}(entry.first, key);
    });
    return found != byAddress.end() && found->first == decl ? found->second : NONE;
}

void RangeJournal::AtSide(const Decl& decl, const std::vector<Ptr<Decl>>& members)
{
    sideDecl = &decl;
    sideMembers = &members;
}

bool RangeJournal::InCurrentSide(const Decl& decl) const
{
    if (sideMembers == nullptr) {
        return false;
    }
    for (const auto& member : *sideMembers) {
        if (member.get() == &decl) {
            return true;
        }
    }
    if (sideDecl->astKind == ASTKind::ENUM_DECL) {
        for (const auto& ctor : static_cast<const EnumDecl*>(sideDecl)->constructors) {
            if (ctor.get() == &decl) {
                return true;
            }
        }
    }
    return false;
}

void RangeJournal::BeforeKey(Decl& member)
{
    // Only an empty field is going to be filled, so only those are noted; Undo clears exactly
    // these.
    if (member.mangledName.empty()) {
        keyed.push_back(&member);
    }
}

void RangeJournal::EmptyIdOf(Decl& target)
{
    const std::uint32_t pair = owners.PairOf(target.outerDecl.get());
    // For a range starting at 4 with current 5, a target owned by pair 4 or 5 is emptied now. One
    // owned by pair 6 is left with keyedLater true, one owned by pair 3 is left with false. A
    // target whose owner is in no pair is ours only if it is on the side being collected.
    const bool ours = pair != PairOwners::NONE ? pair >= begin && pair <= current : InCurrentSide(target);
    if (!ours) {
        // A member of an earlier range's pair had its key taken before, in the one-thread order.
        left.push_back({&target, pair == PairOwners::NONE || pair > current});
    } else if (!target.exportId.empty()) {
        emptied.emplace_back(&target, std::move(target.exportId));
        // A moved-from string has no guaranteed content, so it is cleared explicitly.
        target.exportId.clear();
    }
}

void RangeJournal::BeforeSlot(std::uint64_t& slot)
{
    slots.emplace_back(&slot, slot);
}

bool RangeJournal::KeyedBeforeEmptied(const KeyedDecls& oldKeys, const KeyedDecls& newKeys) const
{
    for (const auto& [target, keyedLater] : left) {
        const Decl& decl = *target;
        if (!keyedLater || decl.exportId.empty() || decl.mangledName.empty()) {
            // No key text read the identification text.
            continue;
        }
        const std::uint64_t key = std::hash<std::string>{}(decl.mangledName);
        if (decl.outerDecl == nullptr && (oldKeys.Find(key) == target || newKeys.Find(key) == target)) {
            // A top-level declaration, keyed before the pairs.
            continue;
        }
        if (decl.mangledName == decl.exportId) {
            // An extend's key: empty, had it been taken after.
            return true;
        }
        // The prefix counts as one character: an identification text of 10 characters fits a
        // mangled name of 11 that repeats it from position 1.
        const bool fromId = decl.mangledName.size() == decl.exportId.size() + 1 &&
            decl.mangledName.compare(1, std::string::npos, decl.exportId) == 0;
        // Otherwise the mangled name, taken after.
        if (fromId && decl.mangledName != Quorvel::BaseMangler(Quorvel::MANGLE_DOLLAR_PREFIX).Mangle(decl)) {
            return true;
        }
    }
    return false;
}

// Must follow KeyedBeforeEmptied, which reads both this list and the texts. These clearings are
// not journalled, so a later Undo does not bring the texts back.
void RangeJournal::EmptyLeftTexts()
{
    for (const auto& entry : left) {
        if (!entry.target->exportId.empty()) {
            entry.target->exportId.clear();
        }
    }
    left.clear();
}

void RangeJournal::Undo()
{
    // Goes backwards so that a slot saved twice ends with its oldest value: saved as 0 and then as
    // 7, it is set to 7 first and to 0 last.
    for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot) {
        *slot->first = slot->second;
    }
    for (auto text = emptied.rbegin(); text != emptied.rend(); ++text) {
        text->first->exportId = std::move(text->second);
    }
    for (Decl* decl : keyed) {
        decl->mangledName.clear();
    }
    slots.clear();
    emptied.clear();
    keyed.clear();
    left.clear();
}
