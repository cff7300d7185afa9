// The inheritance rules. The type declarations of the modified pairs are compared by how many
// inherited types pass a predicate and by the texts of those types; deleted extends against the
// added extends of the same extended type by the interface texts they list.
#include "tools/qvcompat/rules/inheritance_rules.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/added_index.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;
using Quorvel::AST::InheritableDecl;

namespace {

// Structs, enums, classes, interfaces and extends are inheritable declarations; the pairs come
// by kind, so no dynamic cast is needed.
const InheritableDecl& Inheritable(Ptr<Decl> decl)
{
    // The cast is unchecked: a declaration of another kind would be undefined behaviour, so
    // callers must select pairs by an inheritable kind first.
    return static_cast<const InheritableDecl&>(*decl);
}

std::int64_t Count(Ptr<Decl> decl, InheritedTypePredicate::Function predicate)
{
    return CountInheritedTypes(&Inheritable(decl), InheritedTypePredicate(predicate));
}

// One rule of the count and text families: the declaration kind, the predicate and the rule.
struct InheritedTypeRule {
    // Has to be one of the inheritable kinds, because the runners pass the selected declarations
    // to Inheritable.
    ASTKind kind;
    // Decides which inherited types take part. Types it rejects affect neither the counts nor the
    // compared texts.
    InheritedTypePredicate::Function predicate;
    RuleId id;
};

// Fewer inherited types of the predicate's sort than before: [old].
bool RunDeletedByCount(const InheritedTypeRule& rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    RuleChecks checks(dsl, logger);
    // A closed rule cannot fail, so the answer is true without walking any pair.
    if (!checks.IsOpen(rule.id)) {
        return true;
    }
    ForEachSelectedPair(diff, rule.kind, PairTest::GLOBAL_BOTH, PairUnchanged::INHERITED_TYPES,
                        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
                            // Only the numbers matter here. Going from A, B to A gives 1 >= 2 and
                            // fails; going from A, B to A, C gives 2 >= 2 and passes, leaving the
                            // replaced B to RunChangedByText.
                            checks.Check(rule.id, {oldDecl},
                                         Count(newDecl, rule.predicate) >= Count(oldDecl, rule.predicate));
                        });
    return checks.Result();
}

// Each old text the new declaration no longer lists: [old, new]. A pair with fewer such types
// than before is left to the count rules.
bool RunChangedByText(const InheritedTypeRule& rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    RuleChecks checks(dsl, logger);
    if (!checks.IsOpen(rule.id)) {
        return true;
    }
    ForEachSelectedPair(
        diff, rule.kind, PairTest::GLOBAL_BOTH, PairUnchanged::INHERITED_TYPES,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
            const std::int64_t oldCount = Count(oldDecl, rule.predicate);
            // With no old types there is nothing to lose. With 2 before and 1 after, the count
            // rule already fails, and comparing texts too would report the same loss twice.
            if (oldCount == 0 || oldCount > Count(newDecl, rule.predicate)) {
                return;
            }
            const InheritedTypePredicate predicate(rule.predicate);
            // Built once per pair, so that each old text needs only a lookup.
            const std::unordered_set<std::string> newTexts = CollectInheritedTypeNames(&Inheritable(newDecl),
                                                                                       predicate);
            for (const std::string& text : CollectInheritedTypeNames(&Inheritable(oldDecl), predicate)) {
                // Each old text is its own check. With A, B before and A, C after, A passes and B
                // fails; the new C is not reported, as only old texts are walked.
                checks.Check(rule.id, {oldDecl, newDecl}, newTexts.count(text) != 0);
            }
        });
    return checks.Result();
}

// An interface inherited anew that brings an abstract member nothing implements: [old, new].
// Kind and visibility only, no GLOBAL test; nothing is examined behind a closed gate.
bool RunUnimplementedAdded(ASTKind kind, RuleId id, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    RuleChecks checks(dsl, logger);
    // Tested before the walk because the search for unimplemented members would otherwise run for
    // every selected pair of a rule that is closed.
    if (!checks.IsOpen(id)) {
        return true;
    }
    ForEachSelectedPair(
        diff, kind, PairTest::VISIBLE, PairUnchanged::INHERITED_TYPES, [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
            checks.Check(id, {oldDecl, newDecl}, !dsl.HasUnimplementedInheritedMember(oldDecl, newDecl));
        });
    return checks.Result();
}

// Calls visit(old, new, old interface texts, new interface texts) for every visible deleted
// extend and every visible added extend of the same extended type, deleted-major, both in set order.
template <typename Visit>
void ForEachExtendPair(const Diff& diff, Visit visit)
{
    // Indexing the added extends once lets each deleted extend look only at candidates with its
    // own key instead of scanning the whole added set.
    const AddedIndex candidates = IndexVisibleAdded(diff, IsExtendDecl, ExtendedTypeKey, false);
    for (const Ptr<Decl>& oldDecl : diff.deletedDecls) {
        if (!IsExtendDecl(oldDecl) || !diff.IsVisibleOutsideModule(oldDecl)) {
            continue;
        }
        const std::vector<Ptr<Decl>>* bucket = candidates.Find(ExtendedTypeKey(*oldDecl));
        // A deleted extend with no added candidate is never visited, so neither of the interface
        // rules built on this walk reports it.
        if (bucket == nullptr) {
            continue;
        }
        // Collected after the bucket test and outside the inner loop: once per deleted extend that
        // has candidates, then shared by all of them.
        const std::unordered_set<std::string> oldTexts = CollectInterfaceNames(oldDecl);
        for (const Ptr<Decl>& newDecl : *bucket) {
            // The key only narrows the choice; this comparison decides whether the two extends
            // really belong together.
            if (Diff::IsSameExtendedType(oldDecl, newDecl)) {
                // The new texts are a temporary that lives until visit returns, so a visitor must
                // not keep a reference to them.
                visit(oldDecl, newDecl, oldTexts, CollectInterfaceNames(newDecl));
            }
        }
    }
}

// Structs, enums, interfaces and classes each have two entries with the same kind and predicate:
// one for RunDeletedByCount, one for RunChangedByText. The predicates must stay equal, since the
// text runner relies on the count rule to cover pairs that lost types.
constexpr InheritedTypeRule STRUCT_INTERFACES{ASTKind::STRUCT_DECL, IsInterfaceType, RuleId::StructInterfacesDeleted};
constexpr InheritedTypeRule STRUCT_INTERFACE_TEXTS{ASTKind::STRUCT_DECL, IsInterfaceType,
                                                   RuleId::StructInterfacesChanged};
constexpr InheritedTypeRule ENUM_INTERFACES{ASTKind::ENUM_DECL, IsInterfaceType, RuleId::EnumInterfacesDeleted};
constexpr InheritedTypeRule ENUM_INTERFACE_TEXTS{ASTKind::ENUM_DECL, IsInterfaceType, RuleId::EnumInterfacesChanged};
constexpr InheritedTypeRule SUPER_INTERFACES{ASTKind::INTERFACE_DECL, IsInterfaceType,
                                             RuleId::InterfaceSuperInterfacesDeleted};
constexpr InheritedTypeRule SUPER_INTERFACE_TEXTS{ASTKind::INTERFACE_DECL, IsInterfaceType,
                                                  RuleId::InterfaceSuperInterfacesChanged};
constexpr InheritedTypeRule CLASS_INTERFACES{ASTKind::CLASS_DECL, IsInterfaceType, RuleId::ClassInterfacesDeleted};
constexpr InheritedTypeRule CLASS_INTERFACE_TEXTS{ASTKind::CLASS_DECL, IsInterfaceType, RuleId::ClassInterfacesChanged};
// Superclasses have a text entry only. Their counts are handled by
// CheckClassSuperClassesDeletedOrAdded, which looks in both directions.
constexpr InheritedTypeRule SUPER_CLASS_TEXTS{ASTKind::CLASS_DECL, IsNonRootClassType, RuleId::ClassSuperClassChanged};

} // namespace

bool CheckStructInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletedByCount(STRUCT_INTERFACES, dsl, diff, logger);
}

bool CheckStructInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunChangedByText(STRUCT_INTERFACE_TEXTS, dsl, diff, logger);
}

bool CheckEnumInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletedByCount(ENUM_INTERFACES, dsl, diff, logger);
}

bool CheckEnumInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunChangedByText(ENUM_INTERFACE_TEXTS, dsl, diff, logger);
}

bool CheckInterfaceAddsUnimplementedInterface(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunUnimplementedAdded(ASTKind::INTERFACE_DECL, RuleId::InterfaceUnimplementedInterfaceAdded, dsl, diff,
                                 logger);
}

bool CheckInterfaceSuperInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletedByCount(SUPER_INTERFACES, dsl, diff, logger);
}

bool CheckInterfaceSuperInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunChangedByText(SUPER_INTERFACE_TEXTS, dsl, diff, logger);
}

bool CheckAbstractClassAddsUnimplementedInterface(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunUnimplementedAdded(ASTKind::CLASS_DECL, RuleId::AbstractClassUnimplementedInterfaceAdded, dsl, diff,
                                 logger);
}

bool CheckClassInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletedByCount(CLASS_INTERFACES, dsl, diff, logger);
}

bool CheckClassInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunChangedByText(CLASS_INTERFACE_TEXTS, dsl, diff, logger);
}

bool CheckClassSuperClassesDeletedOrAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    // The two rules share one walk, so it can be skipped only when both are closed.
    if (!checks.IsOpen(RuleId::ClassSuperClassDeleted) && !checks.IsOpen(RuleId::ClassSuperClassAdded)) {
        return true;
    }
    ForEachSelectedPair(diff, ASTKind::CLASS_DECL, PairTest::GLOBAL_BOTH, PairUnchanged::INHERITED_TYPES,
                        [&](Ptr<Decl> oldClass, Ptr<Decl> newClass) {
                            const std::int64_t before = Count(oldClass, IsNonRootClassType);
                            const std::int64_t after = Count(newClass, IsNonRootClassType);
                            // From 1 to 0 superclasses, 0 >= 1 fails here and the next check
                            // passes; from 0 to 1 it is the other way round. Equal counts pass
                            // both and leave a replaced superclass to
                            // CheckClassSuperClassesChanged.
                            checks.Check(RuleId::ClassSuperClassDeleted, {oldClass}, after >= before);
                            checks.Check(RuleId::ClassSuperClassAdded, {oldClass}, before >= after);
                        });
    return checks.Result();
}

bool CheckClassSuperClassesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    // Acts on pairs that had a matching superclass and still have at least as many. A superclass
    // gained from none or lost is left to the count check above.
    return RunChangedByText(SUPER_CLASS_TEXTS, dsl, diff, logger);
}

bool CheckExtendInterfacesDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    if (!checks.IsOpen(RuleId::ExtendInterfacesDeleted)) {
        return true;
    }
    // Each visited pair is judged alone. An old extend with two interfaces fails against every
    // added extend that lists one, even if two added extends list both between them.
    ForEachExtendPair(diff, [&](Ptr<Decl> oldExtend, Ptr<Decl> newExtend, const auto& oldTexts, const auto& newTexts) {
        checks.Check(RuleId::ExtendInterfacesDeleted, {oldExtend, newExtend}, newTexts.size() >= oldTexts.size());
    });
    return checks.Result();
}

bool CheckExtendInterfacesChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    if (!checks.IsOpen(RuleId::ExtendInterfacesChanged)) {
        return true;
    }
    ForEachExtendPair(diff, [&](Ptr<Decl> oldExtend, Ptr<Decl> newExtend, const auto& oldTexts, const auto& newTexts) {
        // Pairs that lost interfaces belong to CheckExtendInterfacesDeleted, the same split as
        // between the count and text runners. The test uses the set sizes, so an old extend
        // without interfaces gets past it but has no text to check.
        if (oldTexts.size() > newTexts.size()) {
            return;
        }
        for (const std::string& text : oldTexts) {
            checks.Check(RuleId::ExtendInterfacesChanged, {oldExtend, newExtend}, newTexts.count(text) != 0);
        }
    });
    return checks.Result();
}
