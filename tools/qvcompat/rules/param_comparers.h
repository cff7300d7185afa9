// The comparers the function rules share: parameter order, parameters position by position,
// return types, and the accessor bodies of @Frozen properties. Each compares pair.oldDecl with
// pair.newDecl (pair.diff is not read), reports every failed check under the gate of its rule and
// clears `result` for it; none ever sets `result` to true. They keep no state.
#pragma once

#include "tools/qvcompat/rules/decl_pair.h"

class Dsl;
class Logger;
struct Checker;

// Whether the named or the unnamed parameters were only moved (the same names and types at other
// positions of the first list): reports 31 (named) and/or 30 (unnamed) and returns true, also
// when a closed gate kept it from reporting. False, reporting nothing, when the first lists differ
// in length. A caller comparing one function pair runs CheckParams only when this gave false.
// `checker` is the calling rule's registration, handed on and not read.
bool CheckParamOrder(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair);

// The parameter count (14), then per position of the first lists: named or unnamed, name and
// default value (20 to 23), default values of const or @Frozen functions and constructors (24, 25)
// and types (26 to 29).
void CheckParams(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair);

// The return types (16 and 17, or 18 alone for an open instance function of a class); nothing for
// constructors and enum constructors.
void CheckReturnType(Dsl& dsl, Logger& logger, bool& result, const DeclPair& pair);

// The first getter and the first setter of two @Frozen properties: their bodies (19).
void CheckFrozenPropAccessors(Dsl& dsl, Logger& logger, bool& result, const DeclPair& pair);
