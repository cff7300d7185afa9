// The front end's type manager. So far it carries the fixed type objects shared by the whole
// program; the type-building operations join this class.
#pragma once

#include <vector>

#include "quorvel/ast/ty_basic.h"

namespace Quorvel {

// Builds the list of the 19 primitive types in kind order.
std::vector<AST::PrimitiveTy> BuildPrimitiveTys();

// The fixed objects are inline variables: one instance in the program, built at start-up by the
// first unit that includes this header.
class TypeManager {
public:
    inline static AST::InvalidTy theInvalidTy;
    inline static AST::AnyTy theAnyTy;
    inline static AST::QuestTy theQuestTy;
    inline static AST::CStringTy theCStringTy;
    // The 19 primitive types, kinds 1 to 19 at indexes 0 to 18 (all of class PrimitiveTy).
    inline static std::vector<AST::PrimitiveTy> primitiveTys = BuildPrimitiveTys();

    // The primitive type of a kind from 1 to 19; null for any other kind.
    static AST::PrimitiveTy* GetPrimitiveTy(AST::TypeKind kind);
};

} // namespace Quorvel
