// The member-variable rules of kept structs and classes: modifiers, types, order, visibility,
// deprecation and initial values of their variables, and variables added or deleted.
#pragma once

#include "tools/qvcompat/rules/checker.h"

// Structs (struct_member_var_rules.cpp).
bool CheckStructMemberVars(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructMemberVarDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructMemberVarsAddedOrDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructMemberVarModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

// Classes (class_member_var_rules.cpp).
bool CheckClassMemberVarsAddedOrDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberVars(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassStaticMemberVars(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
