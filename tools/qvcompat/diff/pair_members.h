// The member tables the diff compares: one declaration's members by key, and one side's
// declarations of the modified pairs collected in pair order, so that the two sides can be
// collected at the same time (each side's nodes only) and compared afterwards.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/diff/keyed_decls.h"

// Keys the members of `decl` into `keys` (enum constructors after the members; the first member
// of each key gets its body hash when const or @Frozen); `members` gets its member list.
void CollectMembers(Quorvel::AST::Decl& decl, KeyedDecls& keys, std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>& members);

// One side's declarations of the pairs, their members collected in order by one thread while
// another reads those collected already.
class SideMembers {
public:
    // CollectMembers on each of `decls` in order, each published when done. Stops at the first
    // exception, which is kept.
    void Collect(std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> decls) noexcept;
    // Waits until the i-th declaration is collected: true, or false when collection stopped
    // before it (`error` holds why).
    bool WaitFor(std::size_t i) const;
    // Loads what CollectMembers left for the i-th declaration (collected: WaitFor returned true).
    void Load(std::size_t i, KeyedDecls& keys, std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>& members) const;

    // Set before collection stops.
    std::exception_ptr error;

private:
    struct Ranges {
        std::uint32_t tableBegin, tableEnd;
        std::uint32_t listBegin, listEnd;
        // The size its table was reset for.
        std::uint32_t expected;
    };
    // Sized before the first declaration is published, then only their elements are written.
    std::vector<std::pair<std::uint64_t, Quorvel::Ptr<Quorvel::AST::Decl>>> tables;
    std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> lists;
    std::vector<Ranges> ranges;
    std::atomic<std::size_t> collected{0};
    std::atomic<bool> stopped{false};
};
