// What the member rules compare of a kept member beyond the member lists' entries: parameters,
// return and property types, bodies of const and @Frozen members. The Diff answers it once per
// modified pair (PairUnchanged::MEMBER_SIGNATURES) while the members are in the cache.
#pragma once

#include <cstddef>

#include "quorvel/ast/decl.h"

// For two members of one kind, key, attribute set, const flag, @Frozen and @Deprecated (the
// MEMBERS comparison), whether every check of a kept member pair passes on them whatever it reads:
//   functions   a first parameter list on both sides of the same length, per position the same
//               name (and raw flag), named flag, member-variable flag, default value present or
//               not (with equal body hashes), a type that IsSameTypeObject takes for the same; the
//               return types likewise (not compared for constructors outside interfaces); equal
//               body hashes
//   properties  the types likewise; equal body hashes of the first getters and first setters
//   others      nothing read: true
// `inInterface`: the members belong to an interface, whose rules compare every function's return type.
bool SameMemberSignature(const Quorvel::AST::Decl& a, const Quorvel::AST::Decl& b, bool inInterface);

// SameMemberSignature of the members at each position of two lists of one length (of Ptr or
// OwnedPtr).
template <typename List>
bool SameMemberSignatures(const List& before, const List& after, bool inInterface)
{
    if (before.size() != after.size()) {
        return false;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!SameMemberSignature(*before[i], *after[i], inInterface)) {
            return false;
        }
    }
    return true;
}
