// The argument record of the shared comparers: an old-package declaration, its new-package
// counterpart and, for comparers that look up members, the diff the two come from.
#pragma once

#include "quorvel/ast/decl.h"

class Diff;

struct DeclPair {
    Quorvel::Ptr<Quorvel::AST::Decl> oldDecl;
    Quorvel::Ptr<Quorvel::AST::Decl> newDecl;
    // Null where the comparer reads only the two declarations (the parameter, return-type and
    // accessor comparers; the top-level rules always pass null).
    const Diff* diff = nullptr;
};
