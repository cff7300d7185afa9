// The rule functions on top-level declarations: deleted, hidden or moved declarations, imports,
// type aliases, and the package rule that gates every other rule.
#pragma once

#include "tools/qvcompat/rules/checker.h"

bool CheckPackage(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

bool CheckVarDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckFuncDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckExtendDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

bool CheckImportSpecsChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckTypeAliasDeclsChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
