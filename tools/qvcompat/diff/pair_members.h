// The member tables the diff compares: one declaration's members by key, and what comparing one
// range of the pairs changes on the trees while other ranges are compared on other threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/diff/body_hash.h"
#include "tools/qvcompat/diff/keyed_decls.h"

class RangeJournal;

// Keys the members of `decl` into `keys` (enum constructors after the members; the first member
// of each key gets its body hash when const or @Frozen); `members` gets its member list. With a
// journal, what it changes on the trees is journalled (RangeJournal).
void CollectMembers(Quorvel::AST::Decl& decl, KeyedDecls& keys, std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>& members,
                    RangeJournal* journal = nullptr);

// The pair of which a declaration is one side, by address. The table is built by the first
// look-up (most runs hash no body that refers to anything), once whatever the thread.
class PairOwners {
public:
    static constexpr std::uint32_t NONE = 0xffffffffU;

    PairOwners(std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedOld,
               std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedNew)
        : pairedOld(pairedOld), pairedNew(pairedNew)
    {
    }
    // The index of the pair `decl` belongs to, or NONE.
    std::uint32_t PairOf(const Quorvel::AST::Decl* decl) const;

private:
    void Build() const;

    std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedOld;
    std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> pairedNew;
    mutable std::once_flag built;
    mutable std::vector<std::pair<const Quorvel::AST::Decl*, std::uint32_t>> byAddress;
};

// What comparing the pairs [begin, end) of a run split into ranges changes on the trees, kept so
// that it can be undone. Collecting a pair writes the key texts and body hashes of that pair's
// members only; a body hash also empties the identification texts of the declarations it refers
// to, which key texts read: that is done at once for members of this range's pairs up to the
// current one (what the one-thread order does), and left for later for every other declaration,
// since another range may be reading it.
class RangeJournal final : public HashJournal {
public:
    RangeJournal(const PairOwners& owners, std::size_t begin) : owners(owners), begin(begin) {}

    // The range moves on to pair i.
    void AtPair(std::size_t i) { current = i; }
    // CollectMembers moves on to the members of `decl`.
    void AtSide(const Quorvel::AST::Decl& decl, const std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>& members);
    // Before the key text of `member` is taken.
    void BeforeKey(Quorvel::AST::Decl& member);
    void EmptyIdOf(Quorvel::AST::Decl& target) override;
    void BeforeSlot(std::uint64_t& slot) override;

    // Once no range runs: whether a text left for later was read by a key text that the one-thread
    // order takes after emptying it, with a different result. `oldKeys` and `newKeys` are the
    // sides' top-level tables (keyed before the pairs).
    bool KeyedBeforeEmptied(const KeyedDecls& oldKeys, const KeyedDecls& newKeys) const;
    // Once no range runs: empties the texts left for later.
    void EmptyLeftTexts();
    // Once no range runs: puts back what the range changed.
    void Undo();

private:
    struct Left {
        Quorvel::AST::Decl* target;
        // Its key may be taken after the one-thread order empties it.
        bool keyedLater;
    };
    bool InCurrentSide(const Quorvel::AST::Decl& decl) const;

    const PairOwners& owners;
    std::size_t begin;
    std::size_t current = 0;
    const Quorvel::AST::Decl* sideDecl = nullptr;
    const std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>* sideMembers = nullptr;
    std::vector<Left> left;
    std::vector<Quorvel::AST::Decl*> keyed;
    std::vector<std::pair<Quorvel::AST::Decl*, std::string>> emptied;
    std::vector<std::pair<std::uint64_t*, std::uint64_t>> slots;
};
