// The generic rules: the generic parameters and constraints of top-level declarations and of the
// member functions of kept structs, enums, classes, extends and interfaces, all visible outside
// the module, compared by the Dsl's generic comparers.
#pragma once

#include "tools/qvcompat/rules/checker.h"

// Top-level declarations of one kind: each deleted one with every added one of the same name
// (extends: of the same extended type), then each kept one with its counterpart.
bool CheckGlobalFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckExtendGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

// Member functions of kept owners of one kind that stay visible: each deleted one with every
// added one of the same name, then each kept one with its counterpart (the function rules).
bool CheckStructMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckExtendMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
