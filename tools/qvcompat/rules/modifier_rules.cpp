// Modifiers of kept top-level declarations: let, var and const of variables, and access, unsafe,
// const, sealed, abstract and open where each kind has them. Rules 220 and 227 (a class or an
// interface made protected or internal) are registered but never reported: the PUBLIC and SEALED
// checks stand for them.
#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/rules/declaration_rules.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::NodeAs;
using Quorvel::AST::VarDecl;

namespace {

// The one check of the struct and enum rules: a declaration visible outside the module stayed so.
bool CheckAccess(ASTKind kind, RuleId rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    // One RuleChecks spans the whole walk, so a single failing pair makes the result false while
    // the remaining pairs are still judged and reported.
    RuleChecks checks(dsl, logger);
    // SIDE_GLOBAL tests kind and GLOBAL but not visibility, so a pair hidden in the old version
    // reaches the visitor too. The check itself has to let it through.
    ForEachModifiedPair(
        diff, kind, SIDE_GLOBAL, SIDE_GLOBAL,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl, PairFacts facts) {
            // This is an implication: hidden before passes whatever the new side is, visible
            // before needs visible now. Hidden to visible passes, visible to hidden fails.
            checks.Check(rule, {oldDecl, newDecl}, !facts.visible.oldVisible || facts.visible.newVisible);
        },
        UNCHANGED_DECLARATION);
    return checks.Result();
}

} // namespace

bool CheckGlobalVarModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    // A pair is passed over only when both bits of the mask are set. Both are needed because the
    // checks read the const flag and visibility, which belong to the declaration part, and the var
    // flag, which belongs to the signature part. With one bit alone, a let turned into a const or
    // a var turned into a let could be skipped unread.
    ForEachModifiedPair(
        diff, ASTKind::VAR_DECL, SIDE_GLOBAL_VISIBLE, SIDE_GLOBAL,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl, PairFacts facts) {
            // Both casts rely on the walk: the old side comes from the VAR_DECL pairs, and
            // SIDE_GLOBAL keeps the default kind test for the new side.
            const VarDecl* oldVar = NodeAs<VarDecl>(oldDecl.get());
            const VarDecl* newVar = NodeAs<VarDecl>(newDecl.get());
            // A var or a const that lost its var or const (a let is never reported here).
            checks.Check(RuleId::GlobalVarNonAccessModifierChanged, {oldDecl, newDecl},
                         IsLetVar(oldVar) || (IsDeclaredVar(oldVar) && IsDeclaredVar(newVar)) ||
                             (IsConstDecl(oldVar) && IsConstDecl(newVar)));
            // A let that became a const passes the check above through its first operand and fails
            // here. A var that became a const fails above and passes here, so neither change is
            // reported twice.
            checks.Check(RuleId::GlobalVarLetToConst, {oldDecl, newDecl}, !(IsLetVar(oldVar) && IsConstDecl(newVar)));
            // The old one is visible (the walk's test).
            checks.Check(RuleId::GlobalVarMadeProtectedOrInternal, {oldDecl, newDecl}, facts.visible.newVisible);
        },
        UNCHANGED_DECLARATION | UNCHANGED_SIGNATURE);
    return checks.Result();
}

bool CheckGlobalFuncModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachModifiedPair(
        diff, ASTKind::FUNC_DECL, SIDE_GLOBAL, SIDE_GLOBAL,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl, PairFacts facts) {
            // The old side is not filtered by visibility in the walk, so the check starts with
            // that case.
            checks.Check(RuleId::GlobalFuncMadeProtectedOrInternal, {oldDecl, newDecl},
                         !facts.visible.oldVisible || facts.visible.newVisible);
            // The modifiers below count only for a function visible in both versions. One that was
            // made internal gets the access report alone, even if it also became unsafe.
            if (!facts.visible.oldVisible || !facts.visible.newVisible) {
                return;
            }
            // Just the gain of unsafe fails; dropping it passes.
            checks.Check(RuleId::GlobalFuncUnsafeAdded, {oldDecl, newDecl},
                         HasAttribute(oldDecl, Attribute::UNSAFE) || !HasAttribute(newDecl, Attribute::UNSAFE));
            // Likewise one-way: losing const fails, gaining it passes.
            checks.Check(RuleId::GlobalFuncConstDeleted, {oldDecl, newDecl},
                         !IsConstDecl(oldDecl) || IsConstDecl(newDecl));
        },
        UNCHANGED_DECLARATION);
    return checks.Result();
}

bool CheckStructAccess(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return CheckAccess(ASTKind::STRUCT_DECL, RuleId::StructMadeProtectedOrInternal, dsl, diff, logger);
}

bool CheckEnumAccess(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return CheckAccess(ASTKind::ENUM_DECL, RuleId::EnumMadeProtectedOrInternal, dsl, diff, logger);
}

bool CheckClassModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    // The visitor takes no PairFacts: the old class is known to be visible, and a loss of access
    // is judged by the PUBLIC and SEALED flags instead.
    ForEachModifiedPair(
        diff, ASTKind::CLASS_DECL, SIDE_GLOBAL_VISIBLE, SIDE_GLOBAL,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
            // The flags are read once because the checks below combine them. A pair can fail
            // several: an open, public, unsealed class that becomes neither open nor public fails
            // both ClassPublicDeleted and ClassOpenDeleted.
            const bool oldSealed = HasAttribute(oldDecl, Attribute::SEALED);
            const bool newSealed = HasAttribute(newDecl, Attribute::SEALED);
            const bool oldOpen = IsOpenDecl(oldDecl);
            const bool newOpen = IsOpenDecl(newDecl);
            const bool oldAbstract = HasAttribute(oldDecl, Attribute::ABSTRACT);
            const bool newAbstract = HasAttribute(newDecl, Attribute::ABSTRACT);
            const bool newPublic = IsPublicDecl(newDecl);
            // Sealed to public passes, since the class became more open; sealed to neither fails.
            checks.Check(RuleId::ClassSealedDeleted, {oldDecl, newDecl}, !(oldSealed && !newSealed && !newPublic));
            // An old class that was also sealed is left out here, so losing both modifiers is
            // reported once, by the check above.
            checks.Check(RuleId::ClassPublicDeleted, {oldDecl, newDecl},
                         !(IsPublicDecl(oldDecl) && !oldSealed && !newPublic));
            // Abstract may change in neither direction. The two directions have their own rules
            // and therefore their own mode gates.
            checks.Check(RuleId::ClassAbstractAdded, {oldDecl, newDecl}, !(!oldAbstract && newAbstract));
            checks.Check(RuleId::ClassAbstractDeleted, {oldDecl, newDecl}, !(oldAbstract && !newAbstract));
            // This fails only if neither side is open. A plain class made sealed fails here; an
            // open one made sealed and no longer open is left to ClassOpenDeleted.
            checks.Check(RuleId::ClassSealedAdded, {oldDecl, newDecl},
                         !(!oldSealed && !oldOpen && newSealed && !newOpen));
            checks.Check(RuleId::ClassOpenDeleted, {oldDecl, newDecl}, !(oldOpen && !oldSealed && !newOpen));
        },
        UNCHANGED_DECLARATION);
    return checks.Result();
}

bool CheckInterfaceModifiers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    ForEachModifiedPair(
        diff, ASTKind::INTERFACE_DECL, SIDE_GLOBAL_VISIBLE, SIDE_GLOBAL,
        [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
            const bool oldSealed = HasAttribute(oldDecl, Attribute::SEALED);
            const bool newSealed = HasAttribute(newDecl, Attribute::SEALED);
            const bool newPublic = IsPublicDecl(newDecl);
            // Unlike for classes, an open modifier makes no exception: an interface that gains
            // sealed fails.
            checks.Check(RuleId::InterfaceSealedAdded, {oldDecl, newDecl}, !(!oldSealed && newSealed));
            // As for classes, sealed may be dropped in favour of public, and the old sealed flag
            // keeps this check and the next from both failing on one pair.
            checks.Check(RuleId::NonPublicInterfaceSealedDeleted, {oldDecl, newDecl},
                         !(oldSealed && !newSealed && !newPublic));
            checks.Check(RuleId::InterfacePublicDeleted, {oldDecl, newDecl},
                         !(IsPublicDecl(oldDecl) && !oldSealed && !newPublic));
        },
        UNCHANGED_DECLARATION);
    return checks.Result();
}
