// Content hashes of AST subtrees: what the checker compares for const and @Frozen bodies.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "quorvel/ast/node.h"

namespace Quorvel::AST {

class ASTHasher {
public:
    // The 64-bit hash of the canonical serialisation of the subtree under `node`: node kinds,
    // the roles that hold the children, literal texts, identifiers, operators, argument names and
    // type texts, in child order. Positions, addresses, attributes, semantic types and targets do
    // not take part, so re-indenting or moving a body keeps its hash. The two flags and the last
    // argument are accepted for the interface's sake and change nothing. A null node hashes the
    // empty serialisation.
    static std::uint64_t BodyHash(Ptr<const Node> node, std::pair<bool, bool> flags = {false, false},
                                  bool withPositions = false);

    // The serialisation itself (for tests and dumps).
    static std::string Serialise(Ptr<const Node> node);
};

} // namespace Quorvel::AST
