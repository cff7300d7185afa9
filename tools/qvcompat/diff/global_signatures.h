// What the rules on kept top-level declarations read of a pair: the declaration heads
// (attributes, const flag, annotations) and, of functions and variables, parameters, return and
// variable types, bodies, initial values. The Diff answers it once per modified pair
// (PairUnchanged::DECLARATION, PairUnchanged::SIGNATURE) while both declarations are in the cache.
#pragma once

#include "quorvel/ast/decl.h"

// The same kind, const flag, attribute set, @Frozen and @Deprecated (deprecated, strict); the
// annotations are read only where one side has any.
bool SameDeclarationHead(const Quorvel::AST::Decl& a, const Quorvel::AST::Decl& b);

// For two declarations of one key, whether every signature check of the top-level rules passes
// on them whatever it reads:
//   functions  SameMemberSignature as for an interface's function (parameters, return type,
//              body hash)
//   variables  SameVariableValue, with a semantic type on both sides
//   others     false
bool SameGlobalSignature(const Quorvel::AST::Decl& a, const Quorvel::AST::Decl& b);

// Two variables with the same var flag, the very same semantic type object and the same initial
// value: none on both sides, or literals of the same text (what Dsl::IsSameInitValue takes for the
// same whatever the types, given types on both sides).
bool SameVariableValue(const Quorvel::AST::VarDecl& a, const Quorvel::AST::VarDecl& b);
