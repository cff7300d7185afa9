// Body hashes of const and @Frozen declarations, stored in their body-hash slots.
#pragma once

#include <cstdint>

#include "quorvel/ast/decl.h"

// What hashing writes outside the hashed declarations' results, handed to a caller that hashes
// several declarations at the same time: it empties the identification texts when it can and
// remembers the slots it overwrites.
class HashJournal {
public:
    virtual ~HashJournal() = default;
    // In place of emptying the identification text of `target`.
    virtual void EmptyIdOf(Quorvel::AST::Decl& target) = 0;
    // Before `slot` is overwritten.
    virtual void BeforeSlot(std::uint64_t& slot) = 0;
};

// For a const or @Frozen declaration: its slot (and for a property those of its accessors)
// receive HashBody; other declarations are left alone. Without a journal, referenced
// declarations lose their identification texts at once.
void HashConstOrFrozenDecl(Quorvel::AST::Decl& decl, HashJournal* journal = nullptr);

// The hash of a function's body block (rewritten: referenced declarations lose their
// identification texts, unnamed arguments in named positions get the joined names), with each
// default value hashed into its parameter's slot. A declaration that is no function, or a
// function without a block, is hashed whole.
std::uint64_t HashBody(Quorvel::AST::Decl& decl, HashJournal* journal = nullptr);

// Const, or carries @Frozen.
bool IsConstOrFrozen(const Quorvel::AST::Decl& decl);
