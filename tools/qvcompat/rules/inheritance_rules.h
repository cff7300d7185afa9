// The inheritance rules: interfaces and super classes that structs, enums, interfaces, classes and
// extends list, old against new, and interfaces newly inherited by an interface or an abstract
// class that bring members without a default implementation. Registration rows 46 to 59.
#pragma once

#include "tools/qvcompat/rules/checker.h"

bool CheckStructInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceAddsUnimplementedInterface(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceSuperInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceSuperInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckAbstractClassAddsUnimplementedInterface(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassSuperClassesDeletedOrAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassSuperClassesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckExtendInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckExtendInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
