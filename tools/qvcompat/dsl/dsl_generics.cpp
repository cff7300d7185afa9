// The generic comparers of the Dsl and the comparison of generic parts they share.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/dsl/generic_compare.h"
#include "tools/qvcompat/rules/decl_pair.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

// Compares the generic parts of an old and a new declaration and reports differences under the
// rule ids of that declaration's kind. The per-kind methods of Dsl differ only in the id set they
// hand to CompareGenerics, which checks the counts first and then asks IsGenericParamReordered and
// CompareGenericConstraints for the finer differences. Both of these look only at parts of equal,
// non-zero size, so a difference in number is left to the count checks. Bounds are compared
// through text keys, not by node, because the two sides come from separate compiler instances.
constexpr bool FollowsBase(const GenericRules& rules)
{
    const std::uint64_t base = RuleNumber(rules.paramAdded);
    // With a base of 56 the other six ids have to be 57 to 62, in field order.
    return RuleNumber(rules.paramDeleted) == base + 1 && RuleNumber(rules.paramReordered) == base + 2 &&
        RuleNumber(rules.constraintAdded) == base + 3 && RuleNumber(rules.constraintDeleted) == base + 4 &&
        RuleNumber(rules.constraintChanged) == base + 5 && RuleNumber(rules.constraintNotParent) == base + 6;
}

// The initializers are positional, so their order must stay that of the fields of GenericRules;
// two swapped ids stop the build at the assertion below.
constexpr GenericRules FUNC_RULES{RuleId::FuncGenericParamAdded,
                                  RuleId::FuncGenericParamDeleted,
                                  RuleId::FuncGenericParamChanged,
                                  RuleId::FuncGenericConstraintAdded,
                                  RuleId::FuncGenericConstraintDeleted,
                                  RuleId::FuncGenericConstraintChanged,
                                  RuleId::FuncGenericConstraintChangedNotParentType};
constexpr GenericRules STRUCT_RULES{RuleId::StructGenericParamAdded,
                                    RuleId::StructGenericParamDeleted,
                                    RuleId::StructGenericParamChanged,
                                    RuleId::StructGenericConstraintAdded,
                                    RuleId::StructGenericConstraintDeleted,
                                    RuleId::StructGenericConstraintChanged,
                                    RuleId::StructGenericConstraintChangedNotParentType};
constexpr GenericRules ENUM_RULES{RuleId::EnumGenericParamAdded,
                                  RuleId::EnumGenericParamDeleted,
                                  RuleId::EnumGenericParamChanged,
                                  RuleId::EnumGenericConstraintAdded,
                                  RuleId::EnumGenericConstraintDeleted,
                                  RuleId::EnumGenericConstraintChanged,
                                  RuleId::EnumGenericConstraintChangedNotParentType};
constexpr GenericRules CLASS_RULES{RuleId::ClassGenericParamAdded,
                                   RuleId::ClassGenericParamDeleted,
                                   RuleId::ClassGenericParamChanged,
                                   RuleId::ClassGenericConstraintAdded,
                                   RuleId::ClassGenericConstraintDeleted,
                                   RuleId::ClassGenericConstraintChanged,
                                   RuleId::ClassGenericConstraintChangedNotParentType};
constexpr GenericRules INTERFACE_RULES{RuleId::InterfaceGenericParamAdded,
                                       RuleId::InterfaceGenericParamDeleted,
                                       RuleId::InterfaceGenericParamChanged,
                                       RuleId::InterfaceGenericConstraintAdded,
                                       RuleId::InterfaceGenericConstraintDeleted,
                                       RuleId::InterfaceGenericConstraintChanged,
                                       RuleId::InterfaceGenericConstraintChangedNotParentType};
// Extends: B+5 and B+6 carry the same text, B+5 for ABI only.
constexpr GenericRules EXTEND_RULES{
    RuleId::ExtendGenericParamAdded,        RuleId::ExtendGenericParamDeleted,
    RuleId::ExtendGenericParamChanged,      RuleId::ExtendGenericConstraintAdded,
    RuleId::ExtendGenericConstraintDeleted, RuleId::ExtendGenericConstraintChangedAbiOnly,
    RuleId::ExtendGenericConstraintChanged};

// Evaluated at compile time, so renumbering a rule id or misplacing one in a set fails the build
// instead of reporting under the wrong number.
static_assert(FollowsBase(FUNC_RULES) && FollowsBase(STRUCT_RULES) && FollowsBase(ENUM_RULES) &&
                  FollowsBase(CLASS_RULES) && FollowsBase(INTERFACE_RULES) && FollowsBase(EXTEND_RULES),
              "each comparer's rules are its base id and the six after it");

// What a bound is compared by: the name of a named type (`A`, without its type arguments), the
// text of any other type node (`a.b.C`, `?T`, `(A) -> B`). Never equal across the two groups.
using BoundKey = std::pair<bool, std::string>;

// Since type arguments are left out for a named type, a bound going from `A<X>` to `A<Y>` keeps
// its key and counts as unchanged. A null bound gets the key of an unnamed type with empty text.
BoundKey KeyOf(Ptr<const Type> bound)
{
    if (const auto* named = dynamic_cast<const RefType*>(bound.get())) {
        return {true, named->ref.GetRawText()};
    }
    return {false, bound ? bound->ToString() : std::string()};
}

// Order and repetition are lost in the set, so callers that care about the number of bounds must
// compare it themselves.
std::set<BoundKey> KeysOf(const GenericConstraint& constraint)
{
    std::set<BoundKey> keys;
    for (const auto& bound : constraint.upperBounds) {
        keys.insert(KeyOf(bound.get()));
    }
    return keys;
}

// The display text of the constrained type; empty when it has none.
std::string ConstrainedText(const GenericConstraint& constraint)
{
    const Ty* ty = constraint.type ? constraint.type->ty.get() : nullptr;
    return ty != nullptr ? ty->String() : std::string();
}

// Whether two constraints carry the same bounds in whatever order; the constrained types are not
// looked at here.
bool SameBounds(const GenericConstraint& a, const GenericConstraint& b)
{
    const std::size_t count = a.upperBounds.size();
    // The count has to be checked before the sets, which fold duplicates: `A & A` and `A` would
    // otherwise both become {A} and pass as equal.
    if (count != b.upperBounds.size()) {
        return false;
    }
    // Mostly the same bounds in the same order: the sets only for another order.
    bool inOrder = true;
    for (std::size_t i = 0; i < count && inOrder; ++i) {
        inOrder = KeyOf(a.upperBounds[i].get()) == KeyOf(b.upperBounds[i].get());
    }
    // For `A & B` against `B & A` the loop stops at index 0, and the two equal sets then give
    // true.
    return inOrder || KeysOf(a) == KeysOf(b);
}

} // namespace

bool IsGenericParamReordered(Ptr<const Generic> oldGeneric, Ptr<const Generic> newGeneric)
{
    const std::size_t count = oldGeneric ? oldGeneric->typeParameters.size() : 0;
    const std::size_t newCount = newGeneric ? newGeneric->typeParameters.size() : 0;
    // A null part counts as zero parameters, so this also guards the dereferences below.
    if (count == 0 || newCount != count) {
        return false;
    }
    // A reordering needs at least one position whose name differs; identical lists leave here
    // without building the sets.
    bool moved = false;
    for (std::size_t i = 0; i < count && !moved; ++i) {
        moved = !IsSameRawText(Ptr<const GenericParamDecl>(oldGeneric->typeParameters[i])->identifier,
                               Ptr<const GenericParamDecl>(newGeneric->typeParameters[i])->identifier);
    }
    if (!moved) {
        return false;
    }
    // From `<T, U>` to `<U, T>` both sets are {T, U}, so it is a reordering; from `<T, U>` to `<T,
    // V>` the sets differ and it is a rename.
    std::set<std::string> oldNames;
    std::set<std::string> newNames;
    for (std::size_t i = 0; i < count; ++i) {
        std::string oldName = Ptr<const GenericParamDecl>(oldGeneric->typeParameters[i])->identifier.GetRawText();
        std::string newName = Ptr<const GenericParamDecl>(newGeneric->typeParameters[i])->identifier.GetRawText();
        oldNames.insert(std::move(oldName));
        newNames.insert(std::move(newName));
    }
    return oldNames == newNames;
}

GenericConstraintDiff CompareGenericConstraints(Ptr<const Generic> oldGeneric, Ptr<const Generic> newGeneric,
                                                const Dsl& dsl)
{
    const std::size_t count = oldGeneric ? oldGeneric->genericConstraints.size() : 0;
    const std::size_t newCount = newGeneric ? newGeneric->genericConstraints.size() : 0;
    // The default result means no change, and a null part lands here with a count of zero.
    if (count == 0 || newCount != count) {
        return {};
    }
    // The texts of the new side are built once, since the loops below go through them again for
    // every old constraint.
    std::vector<std::string> newTexts;
    for (const auto& constraint : newGeneric->genericConstraints) {
        newTexts.push_back(ConstrainedText(*Ptr<const GenericConstraint>(constraint)));
    }
    for (const auto& oldEntry : oldGeneric->genericConstraints) {
        const GenericConstraint& old = *Ptr<const GenericConstraint>(oldEntry);
        const std::string text = ConstrainedText(old);
        // A type may carry several constraints: one the new part repeats is kept, whichever
        // other constraints that type has.
        bool repeated = false;
        // Without this search, `T <: A, T <: B` rewritten as `T <: B, T <: A` would pair the old
        // `A` with the new `B` by their common text `T` and report a change.
        for (std::size_t j = 0; j < count && !repeated; ++j) {
            repeated = newTexts[j] == text && SameBounds(old, *newGeneric->genericConstraints[j]);
        }
        if (repeated) {
            continue;
        }
        // No new constraint repeats the old one, so it is held against those with the same
        // constrained text, in order. An old constraint without such a partner adds no change.
        for (std::size_t j = 0; j < count; ++j) {
            const GenericConstraint& now = *newGeneric->genericConstraints[j];
            if (newTexts[j] != text) {
                continue;
            }
            const std::size_t bounds = old.upperBounds.size();
            // This ends the whole comparison, not just this pair: later constraints are not
            // examined.
            if (bounds != now.upperBounds.size()) {
                return {};
            }
            if (bounds == 1) {
                Ptr<const Type> oldBound = old.upperBounds.front().get();
                Ptr<const Type> newBound = now.upperBounds.front().get();
                if (KeyOf(oldBound) == KeyOf(newBound)) {
                    continue;
                }
                // A null bound on either side can't be shown to be a super type, so it counts as
                // not a parent.
                const bool parent = oldBound && newBound && dsl.IsSuperTypeOf(newBound->ty, oldBound->ty);
                // If `Animal` is a super type of `Dog`, going from `Dog` to `Animal` gives {false,
                // false}, a plain change, and going from `Animal` to `Dog` gives {true, false}.
                // The first change found decides the result.
                return {!parent, false};
            }
            // With several bounds no super type relation is tested, so the change is reported
            // under constraintChanged.
            if (bounds > 1 && KeysOf(old) != KeysOf(now)) {
                return {false, false};
            }
        }
    }
    return {};
}

bool HasGenerics(const DeclPair& pair)
{
    return GetGeneric(pair.oldDecl) || GetGeneric(pair.newDecl);
}

void CompareGenerics(const Dsl& dsl, Logger& logger, bool& result, const DeclPair& pair, const GenericRules& rules)
{
    // Leaves `result` as the caller passed it.
    if (!HasGenerics(pair)) {
        return;
    }
    Ptr<const Generic> oldGeneric = GetGeneric(pair.oldDecl);
    Ptr<const Generic> newGeneric = GetGeneric(pair.newDecl);
    RuleChecks checks(dsl, logger);
    const std::uint64_t oldParams = GetGenericParamCount(pair.oldDecl);
    const std::uint64_t newParams = GetGenericParamCount(pair.newDecl);
    // Each check passes when its condition holds. Going from 1 parameter to 2, 1 >= 2 fails the
    // added rule while 2 >= 1 passes the deleted one, so at most one of the pair fails.
    checks.Check(rules.paramAdded, {pair.oldDecl, pair.newDecl}, oldParams >= newParams);
    checks.Check(rules.paramDeleted, {pair.oldDecl, pair.newDecl}, newParams >= oldParams);
    checks.Check(rules.paramReordered, {pair.oldDecl, pair.newDecl}, !IsGenericParamReordered(oldGeneric, newGeneric));
    std::uint64_t oldConstraints = GetGenericConstraintCount(pair.oldDecl);
    std::uint64_t newConstraints = GetGenericConstraintCount(pair.newDecl);
    // Equal constraint counts can hide a bound gained or lost inside a constraint, so the upper
    // bound counts decide then. With 1 constraint on each side but 1 bound against 2, the added
    // rule fails.
    if (oldConstraints == newConstraints) {
        oldConstraints = GetGenericUpperBoundCount(pair.oldDecl);
        newConstraints = GetGenericUpperBoundCount(pair.newDecl);
    }
    checks.Check(rules.constraintAdded, {pair.oldDecl, pair.newDecl}, oldConstraints >= newConstraints);
    checks.Check(rules.constraintDeleted, {pair.oldDecl, pair.newDecl}, newConstraints >= oldConstraints);
    const GenericConstraintDiff constraints = CompareGenericConstraints(oldGeneric, newGeneric, dsl);
    // Only one of the two changed-bound rules is checked per pair, so one changed bound is not
    // reported twice.
    if (constraints.notParent) {
        // The changed-constraint rule is left out even when this gate is closed.
        checks.Check(rules.constraintNotParent, {pair.oldDecl, pair.newDecl}, false);
    } else {
        checks.Check(rules.constraintChanged, {pair.oldDecl, pair.newDecl}, constraints.unchanged);
    }
    // Combined only after every check has run, so an earlier failure in `result` is kept without
    // suppressing any report here.
    result = result && checks.Result();
}

void Dsl::CompareFuncGenerics(Logger& logger, bool& result, const DeclPair& pair) const
{
    CompareGenerics(*this, logger, result, pair, FUNC_RULES);
}

void Dsl::CompareStructGenerics(Logger& logger, bool& result, const DeclPair& pair) const
{
    CompareGenerics(*this, logger, result, pair, STRUCT_RULES);
}

void Dsl::CompareEnumGenerics(Logger& logger, bool& result, const DeclPair& pair) const
{
    CompareGenerics(*this, logger, result, pair, ENUM_RULES);
}

void Dsl::CompareClassGenerics(Logger& logger, bool& result, const DeclPair& pair) const
{
    CompareGenerics(*this, logger, result, pair, CLASS_RULES);
}

void Dsl::CompareInterfaceGenerics(Logger& logger, bool& result, const DeclPair& pair) const
{
    CompareGenerics(*this, logger, result, pair, INTERFACE_RULES);
}

// With this set, a bound changed to a super type goes to the ABI-only id, and one changed to
// anything else to the last id.
void Dsl::CompareExtendGenerics(Logger& logger, bool& result, const DeclPair& pair) const
{
    CompareGenerics(*this, logger, result, pair, EXTEND_RULES);
}
