// Annotations and attributes of kept top-level declarations: a @Deprecated made strict or added
// as strict, the C attribute added or removed, the calling convention changed, @Frozen removed.
// One table gives each rule function its kind, the tests of both sides and its checks.
#include "quorvel/ast/ast.h"
#include "tools/qvcompat/rules/declaration_rules.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;

namespace {

// Tests kept declarations for changes in their attributes and annotations, driven by constant
// rows. Each public function passes its row to RunAnnotationRule, which visits the modified pairs
// that the row's kind and side tests select, and CheckPair then picks the conditions by the row's
// `checks`. A condition states what must hold for the check to pass, so the forbidden changes
// appear negated. No state outlives a call apart from what goes to the logger.
enum class Checks {
    // `first`: a deprecation that stays and becomes strict; `second`: a strict one added.
    DEPRECATION,
    // `first`: C added without unsafe; `second`: C removed.
    FUNC_C_ATTRIBUTE,
    // `first`: C added; `second`: C removed.
    STRUCT_C_ATTRIBUTE,
    // `first`: attribute 47 or C changed.
    CALLING_CONVENTION,
    // `first`: @Frozen removed.
    FROZEN,
};

// The rows are filled by position, so the member order matters. `second` takes its default from
// `first` and has to be declared after it; rows with a single check leave it out, and CheckPair
// does not read it for them.
struct AnnotationRule {
    ASTKind kind;
    SideTest oldSide;
    SideTest newSide;
    Checks checks;
    RuleId first;
    // The second rule of the checks that have two.
    RuleId second = first;
};

// Top-level functions and variables are tested for GLOBAL and for visibility on both sides; the
// type declarations for visibility on the old side only.
constexpr AnnotationRule GLOBAL_VAR_DEPRECATED{ASTKind::VAR_DECL,
                                               SIDE_GLOBAL_VISIBLE,
                                               SIDE_GLOBAL_VISIBLE,
                                               Checks::DEPRECATION,
                                               RuleId::GlobalVarDeprecatedChanged,
                                               RuleId::GlobalVarDeprecatedAdded};
constexpr AnnotationRule GLOBAL_FUNC_DEPRECATED{ASTKind::FUNC_DECL,
                                                SIDE_GLOBAL_VISIBLE,
                                                SIDE_GLOBAL_VISIBLE,
                                                Checks::DEPRECATION,
                                                RuleId::GlobalFuncDeprecatedChanged,
                                                RuleId::GlobalFuncDeprecatedAdded};
// As the new side is not tested for visibility, a struct that was visible and is now hidden still
// reaches the checks.
constexpr AnnotationRule STRUCT_DEPRECATED{
    ASTKind::STRUCT_DECL,         SIDE_VISIBLE, SIDE_OF_KIND, Checks::DEPRECATION, RuleId::StructDeprecatedChanged,
    RuleId::StructDeprecatedAdded};
constexpr AnnotationRule ENUM_DEPRECATED{
    ASTKind::ENUM_DECL,         SIDE_VISIBLE, SIDE_OF_KIND, Checks::DEPRECATION, RuleId::EnumDeprecatedChanged,
    RuleId::EnumDeprecatedAdded};
constexpr AnnotationRule CLASS_DEPRECATED{
    ASTKind::CLASS_DECL,         SIDE_VISIBLE, SIDE_OF_KIND, Checks::DEPRECATION, RuleId::ClassDeprecatedChanged,
    RuleId::ClassDeprecatedAdded};
constexpr AnnotationRule INTERFACE_DEPRECATED{ASTKind::INTERFACE_DECL,
                                              SIDE_VISIBLE,
                                              SIDE_OF_KIND,
                                              Checks::DEPRECATION,
                                              RuleId::InterfaceDeprecatedChanged,
                                              RuleId::InterfaceDeprecatedAdded};
constexpr AnnotationRule GLOBAL_FUNC_C_ATTRIBUTE{ASTKind::FUNC_DECL,
                                                 SIDE_GLOBAL_VISIBLE,
                                                 SIDE_GLOBAL_VISIBLE,
                                                 Checks::FUNC_C_ATTRIBUTE,
                                                 RuleId::GlobalFuncCAttributeAdded,
                                                 RuleId::GlobalFuncCAttributeDeleted};
constexpr AnnotationRule STRUCT_C_ATTRIBUTE{ASTKind::STRUCT_DECL,
                                            SIDE_VISIBLE,
                                            SIDE_OF_KIND,
                                            Checks::STRUCT_C_ATTRIBUTE,
                                            RuleId::StructCAttributeAdded,
                                            RuleId::StructCAttributeDeleted};
// This row has a side test of its own, so it can visit other pairs than the rest of the function
// rows.
constexpr AnnotationRule GLOBAL_FUNC_CALLING_CONV{ASTKind::FUNC_DECL, SIDE_GLOBAL_VISIBLE_OR_21,
                                                  SIDE_GLOBAL_VISIBLE_OR_21, Checks::CALLING_CONVENTION,
                                                  RuleId::GlobalFuncCallingConvChanged};
constexpr AnnotationRule GLOBAL_FUNC_FROZEN{ASTKind::FUNC_DECL, SIDE_GLOBAL_VISIBLE, SIDE_GLOBAL_VISIBLE,
                                            Checks::FROZEN, RuleId::GlobalFuncFrozenDeleted};

// The switch has no default: a new Checks value needs its own case here, or its rule would visit
// pairs and check nothing.
void CheckPair(const AnnotationRule& rule, RuleChecks& checks, Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    switch (rule.checks) {
        case Checks::DEPRECATION: {
            // Both calls give the strict flag first and the presence of the deprecation second;
            // swapping the names would still compile.
            const auto [oldStrict, oldDeprecated] = GetDeprecation(oldDecl);
            const auto [newStrict, newDeprecated] = GetDeprecation(newDecl);
            // Deprecated but not strict before and strict now fails this check and passes the next
            // one, which needs an old side without deprecation. So a pair can fail at most one of
            // the two.
            checks.Check(rule.first, {oldDecl, newDecl}, !(oldDeprecated && newDeprecated && !oldStrict && newStrict));
            // No deprecation before and a strict one now fails here. Adding a non-strict one, or
            // relaxing a strict one, passes both checks.
            checks.Check(rule.second, {oldDecl, newDecl}, !(!oldDeprecated && newDeprecated && newStrict));
            return;
        }
        case Checks::FUNC_C_ATTRIBUTE: {
            // Only the C flag matters on the old side; whether the old function was unsafe changes
            // neither check.
            const bool oldC = GetUnsafeAndCAttributes(oldDecl).second;
            const auto [newUnsafe, newC] = GetUnsafeAndCAttributes(newDecl);
            // Without C before, a new side with C and unsafe passes, while one with C alone fails.
            checks.Check(rule.first, {oldDecl, newDecl}, !(!oldC && newC && !newUnsafe));
            // Losing C fails whether or not the new function is unsafe: with C before and not
            // after, this is false || false.
            checks.Check(rule.second, {oldDecl, newDecl}, !oldC || newC);
            return;
        }
        case Checks::STRUCT_C_ATTRIBUTE: {
            const bool oldC = GetUnsafeAndCAttributes(oldDecl).second;
            const bool newC = GetUnsafeAndCAttributes(newDecl).second;
            // Unlike for functions, unsafe does not excuse the addition. No C before and C after
            // gives false || false here and true in the next check; equal flags pass both.
            checks.Check(rule.first, {oldDecl, newDecl}, oldC || !newC);
            checks.Check(rule.second, {oldDecl, newDecl}, newC || !oldC);
            return;
        }
        case Checks::CALLING_CONVENTION:
            // The results are compared whole, so a difference in either direction fails under the
            // one rule: attribute 47 gained counts just as attribute 47 lost.
            checks.Check(rule.first, {oldDecl, newDecl},
                         GetCallConvAttributes(oldDecl) == GetCallConvAttributes(newDecl));
            return;
        case Checks::FROZEN:
            // One-way: gaining @Frozen passes. The old declaration is looked at only when the new
            // one lacks the annotation.
            checks.Check(rule.first, {oldDecl, newDecl}, HasFrozenAnnotation(newDecl) || !HasFrozenAnnotation(oldDecl));
            return;
    }
}

// The callback returns nothing, so a failed pair does not end the walk and later pairs are still
// reported. The registry may run several rule functions at once, each with its own logger, so
// anything written here should stay local to the call.
bool RunAnnotationRule(const AnnotationRule& rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    // One object serves all pairs of the rule, which makes its result cover the whole walk and not
    // just the last pair.
    RuleChecks checks(dsl, logger);
    // Every check reads the attributes and annotations of the declarations only.
    ForEachModifiedPair(
        diff, rule.kind, rule.oldSide, rule.newSide,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) { CheckPair(rule, checks, oldDecl, newDecl); },
        UNCHANGED_DECLARATION);
    return checks.Result();
}

} // namespace

// The signature is that of RuleFunction, which lets the registry hold it; the Checker argument
// stays unnamed because the row supplies everything the rule needs.
bool CheckGlobalVarDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(GLOBAL_VAR_DEPRECATED, dsl, diff, logger);
}

bool CheckGlobalFuncDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(GLOBAL_FUNC_DEPRECATED, dsl, diff, logger);
}

bool CheckStructDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(STRUCT_DEPRECATED, dsl, diff, logger);
}

bool CheckEnumDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(ENUM_DEPRECATED, dsl, diff, logger);
}

bool CheckClassDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(CLASS_DEPRECATED, dsl, diff, logger);
}

bool CheckInterfaceDeprecated(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(INTERFACE_DEPRECATED, dsl, diff, logger);
}

bool CheckGlobalFuncCAttribute(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(GLOBAL_FUNC_C_ATTRIBUTE, dsl, diff, logger);
}

bool CheckStructCAttribute(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(STRUCT_C_ATTRIBUTE, dsl, diff, logger);
}

bool CheckGlobalFuncCallingConv(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(GLOBAL_FUNC_CALLING_CONV, dsl, diff, logger);
}

// Both sides must be visible for a pair to be visited, so a function that loses its visibility
// together with @Frozen is not reported by this rule.
bool CheckGlobalFuncFrozen(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunAnnotationRule(GLOBAL_FUNC_FROZEN, dsl, diff, logger);
}
