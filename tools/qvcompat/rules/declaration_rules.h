// The rule functions on top-level declarations kept in the new package (or, for functions,
// re-added under the same name): signatures, modifiers, annotations and attributes, variable
// types and const values, const bodies, and enum constructors.
#pragma once

#include <vector>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/rules/checker.h"

// Signatures (signature_rules.cpp).
bool CheckGlobalFuncParams(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckGlobalFuncReturnType(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
// Whether `decl` is (by identity) an element of `list`; a linear search from the front.
bool ContainsDecl(const std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>& list, Quorvel::Ptr<Quorvel::AST::Decl> decl);

// Modifiers and access (modifier_rules.cpp).
bool CheckGlobalVarModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckGlobalFuncModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructAccess(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumAccess(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

// Annotations and attributes (annotation_rules.cpp).
bool CheckGlobalVarDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckGlobalFuncDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckGlobalFuncCAttribute(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructCAttribute(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckGlobalFuncCallingConv(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckGlobalFuncFrozen(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

// Variable types, const values and const bodies (variable_rules.cpp).
bool CheckGlobalVarType(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckGlobalVarConstValue(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckConstFuncBody(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

// Enum constructors (enum_ctor_rules.cpp).
bool CheckEnumCtorDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumCtorOrder(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumCtorAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
