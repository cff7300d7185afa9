// The deletion family: a top-level declaration visible outside the module that the new package
// no longer has under its key, paired by name (extends: by extended type) with the visible
// declarations the new package added.
#include <optional>
#include <string>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/rules/added_index.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/rule_check.h"
#include "tools/qvcompat/rules/toplevel_rules.h"

using Quorvel::Ptr;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

namespace {

struct DeletionRule {
    bool (*isKind)(Ptr<const Node>);
    // Deleted or made private.
    RuleId deleted;
    // Changed location of a private declaration, for the kinds that have such a rule.
    std::optional<RuleId> moved = std::nullopt;
    // The deletion check applies only to an old declaration that carries PUBLIC.
    bool deletionNeedsPublic = false;
    // A public interface whose successor lost PUBLIC.
    bool checksLostPublic = false;
    // Paired by extended type instead of by name.
    bool byExtendedType = false;
};

// The text pairing looks up: the raw name, or the extended-type text of an extend (empty when
// the extend can pair with nothing).
PairingText PairingKey(const DeletionRule& rule)
{
    return rule.byExtendedType ? ExtendedTypeKey : RawNameKey;
}

bool Pairs(const DeletionRule& rule, Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    return rule.byExtendedType ? Diff::IsSameExtendedType(oldDecl, newDecl) : IsSameIdentifier(oldDecl, newDecl);
}

bool RunDeletionRule(const DeletionRule& rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    RuleChecks checks(dsl, logger);
    // The candidates of a deleted declaration are those of its pairing key.
    const AddedIndex candidates = IndexVisibleAdded(diff, rule.isKind, PairingKey(rule), !rule.byExtendedType);
    for (const Ptr<Decl>& oldDecl : diff.GetDeletedDecls()) {
        if (!rule.isKind(oldDecl) || !diff.IsVisibleOutsideModule(oldDecl)) {
            continue;
        }
        bool found = false;
        if (const auto* bucket = candidates.Find(PairingKey(rule)(*oldDecl))) {
            for (const Ptr<Decl>& newDecl : *bucket) {
                if (!Pairs(rule, oldDecl, newDecl)) {
                    continue;
                }
                found = true;
                if (rule.moved && oldDecl->TestAttr(Attribute::PRIVATE)) {
                    checks.Check(*rule.moved, {oldDecl}, false);
                }
                if (rule.checksLostPublic) {
                    checks.Check(RuleId::InterfacePublicDeleted, {oldDecl, newDecl},
                                 !(IsPublicDecl(oldDecl) && !IsPublicDecl(newDecl)));
                }
            }
        }
        if (!rule.deletionNeedsPublic || IsPublicDecl(oldDecl)) {
            checks.Check(rule.deleted, {oldDecl}, found);
        }
    }
    return checks.Result();
}

// The rows of the family.
constexpr DeletionRule VAR_DELETION{
    .isKind = IsVarDecl, .deleted = RuleId::GlobalVarDeleted, .moved = RuleId::PrivateGlobalVarMoved};
constexpr DeletionRule FUNC_DELETION{.isKind = IsFuncDecl,
                                     .deleted = RuleId::GlobalFuncDeleted,
                                     .moved = RuleId::PrivateGlobalFuncMoved,
                                     .deletionNeedsPublic = true};
constexpr DeletionRule STRUCT_DELETION{.isKind = IsStructDecl,
                                       .deleted = RuleId::StructDeleted,
                                       .moved = RuleId::PrivateStructMoved,
                                       .deletionNeedsPublic = true};
constexpr DeletionRule ENUM_DELETION{.isKind = IsEnumDecl,
                                     .deleted = RuleId::EnumDeleted,
                                     .moved = RuleId::PrivateEnumMoved,
                                     .deletionNeedsPublic = true};
constexpr DeletionRule CLASS_DELETION{.isKind = IsClassDecl,
                                      .deleted = RuleId::ClassDeleted,
                                      .moved = RuleId::PrivateClassMoved,
                                      .deletionNeedsPublic = true};
constexpr DeletionRule INTERFACE_DELETION{.isKind = IsInterfaceDecl,
                                          .deleted = RuleId::InterfaceDeleted,
                                          .moved = RuleId::PrivateInterfaceMoved,
                                          .deletionNeedsPublic = true,
                                          .checksLostPublic = true};
constexpr DeletionRule EXTEND_DELETION{
    .isKind = IsExtendDecl, .deleted = RuleId::ExtendDeleted, .byExtendedType = true};

} // namespace

bool CheckVarDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule(VAR_DELETION, dsl, diff, logger);
}

bool CheckFuncDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule(FUNC_DELETION, dsl, diff, logger);
}

bool CheckStructDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule(STRUCT_DELETION, dsl, diff, logger);
}

bool CheckEnumDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule(ENUM_DELETION, dsl, diff, logger);
}

bool CheckClassDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule(CLASS_DELETION, dsl, diff, logger);
}

bool CheckInterfaceDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule(INTERFACE_DELETION, dsl, diff, logger);
}

bool CheckExtendDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule(EXTEND_DELETION, dsl, diff, logger);
}
