// The comparison of two generic parts behind the Dsl's generic comparers: whether the type
// parameters were only reordered, and how the constraints changed.
#pragma once

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/rules/rule_infos.h"

class Dsl;
class Logger;
struct DeclPair;

// What CompareGenericConstraints found.
struct GenericConstraintDiff {
    // A bound changed to one that is not a super type of the old bound.
    bool notParent = false;
    // No change found.
    bool unchanged = true;
};

// Whether both parts have the same type parameter names, in another order. Parameters renamed
// or added or deleted are not a reordering. Either part may be null.
bool IsGenericParamReordered(Quorvel::Ptr<const Quorvel::AST::Generic> oldGeneric,
                             Quorvel::Ptr<const Quorvel::AST::Generic> newGeneric);

// The first change of a bound among the constraints on the same constrained type, when both
// parts have the same non-zero number of constraints (other counts: unchanged, the count checks
// report them). A constraint on a type that the new part also constrains with the same bounds is
// unchanged. One bound on each side: the names of two named bounds, the texts of two bounds of
// other kinds, compared; a named bound and one of another kind differ; a changed bound is
// notParent unless the new one is a super type of the old. Several bounds: the sets of bounds,
// compared the same way; a change is never notParent. A different number of bounds ends the
// comparison unchanged. Either part may be null.
GenericConstraintDiff CompareGenericConstraints(Quorvel::Ptr<const Quorvel::AST::Generic> oldGeneric,
                                                Quorvel::Ptr<const Quorvel::AST::Generic> newGeneric, const Dsl& dsl);

// The seven rules of one generic comparer, at offsets 0 to 6 from its base id.
struct GenericRules {
    RuleId paramAdded;
    RuleId paramDeleted;
    RuleId paramReordered;
    RuleId constraintAdded;
    RuleId constraintDeleted;
    RuleId constraintChanged;
    RuleId constraintNotParent;
};

// Whether either declaration has a generic part; without one on both sides every check of the
// generic comparers passes.
bool HasGenerics(const DeclPair& pair);

// The comparer with base `rules`: the checks of the Dsl's Compare*Generics.
void CompareGenerics(const Dsl& dsl, Logger& logger, bool& result, const DeclPair& pair, const GenericRules& rules);
