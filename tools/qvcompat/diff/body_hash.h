// Body hashes of const and @Frozen declarations, stored in their body-hash slots.
#pragma once

#include <cstdint>

#include "quorvel/ast/decl.h"

// For a const or @Frozen declaration: its slot (and for a property those of its accessors)
// receive HashBody; other declarations are left alone.
void HashConstOrFrozenDecl(Quorvel::AST::Decl& decl);

// The hash of a function's body block (rewritten: referenced declarations lose their
// identification texts, unnamed arguments in named positions get the joined names), with each
// default value hashed into its parameter's slot. A declaration that is no function, or a
// function without a block, is hashed whole.
std::uint64_t HashBody(Quorvel::AST::Decl& decl);

// Const, or carries @Frozen.
bool IsConstOrFrozen(const Quorvel::AST::Decl& decl);
