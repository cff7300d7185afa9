// The deletion family: a top-level declaration visible outside the module that the new package
// no longer has under its key, paired by name (extends: by extended type) with the visible
// declarations the new package added.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/rule_check.h"
#include "tools/qvcompat/rules/toplevel_rules.h"

using Quorvel::Ptr;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

namespace {

constexpr std::uint64_t NO_RULE = UINT64_MAX;

struct DeletionRule {
    bool (*isKind)(Ptr<const Node>);
    // Changed location of a private declaration; NO_RULE when the family member has none.
    std::uint64_t moved;
    // Deleted or made private.
    std::uint64_t deleted;
    // The deletion check applies only to an old declaration that carries PUBLIC.
    bool deletionNeedsPublic;
    // Rule 230 on a public interface whose successor lost PUBLIC.
    bool checksLostPublic;
    // Paired by extended type instead of by name.
    bool byExtendedType;
};

constexpr std::uint64_t RULE_INTERFACE_LOST_PUBLIC = 230;

// The text pairing looks up: the raw name, or the extended-type text of an extend (empty when
// the extend can pair with nothing).
std::string PairingKey(const DeletionRule& rule, Decl& decl)
{
    if (!rule.byExtendedType) {
        return decl.identifier.GetRawText();
    }
    auto* extend = dynamic_cast<Quorvel::AST::ExtendDecl*>(&decl);
    return extend != nullptr ? GetExtendTypeString(*extend) : std::string();
}

bool Pairs(const DeletionRule& rule, Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    return rule.byExtendedType ? Diff::IsSameExtendedType(oldDecl, newDecl) : IsSameIdentifier(oldDecl, newDecl);
}

bool RunDeletionRule(const DeletionRule& rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    RuleChecks checks(dsl, logger);
    // The visible added declarations of the kind by pairing key, each list in set order: the
    // same candidates, in the same order, as a scan of the whole added set.
    std::unordered_map<std::string, std::vector<Ptr<Decl>>> candidates;
    for (const Ptr<Decl>& added : diff.GetAddedDecls()) {
        if (rule.isKind(added) && diff.IsVisibleOutsideModule(added)) {
            std::string key = PairingKey(rule, *added);
            if (!rule.byExtendedType || !key.empty()) {
                candidates[std::move(key)].push_back(added);
            }
        }
    }
    for (const Ptr<Decl>& oldDecl : diff.GetDeletedDecls()) {
        if (!rule.isKind(oldDecl) || !diff.IsVisibleOutsideModule(oldDecl)) {
            continue;
        }
        bool found = false;
        auto bucket = candidates.find(PairingKey(rule, *oldDecl));
        if (bucket != candidates.end()) {
            for (const Ptr<Decl>& newDecl : bucket->second) {
                if (!Pairs(rule, oldDecl, newDecl)) {
                    continue;
                }
                found = true;
                if (rule.moved != NO_RULE && oldDecl->TestAttr(Attribute::PRIVATE)) {
                    checks.Check(rule.moved, {oldDecl}, false);
                }
                if (rule.checksLostPublic) {
                    checks.Check(RULE_INTERFACE_LOST_PUBLIC, {oldDecl, newDecl},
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

} // namespace

bool CheckVarDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule({IsVarDecl, 1, 0, false, false, false}, dsl, diff, logger);
}

bool CheckFuncDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule({IsFuncDecl, 3, 2, true, false, false}, dsl, diff, logger);
}

bool CheckStructDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule({IsStructDecl, 6, 5, true, false, false}, dsl, diff, logger);
}

bool CheckEnumDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule({IsEnumDecl, 8, 7, true, false, false}, dsl, diff, logger);
}

bool CheckClassDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule({IsClassDecl, 10, 9, true, false, false}, dsl, diff, logger);
}

bool CheckInterfaceDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule({IsInterfaceDecl, 12, 11, true, true, false}, dsl, diff, logger);
}

bool CheckExtendDeclDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeletionRule({IsExtendDecl, NO_RULE, 13, false, false, true}, dsl, diff, logger);
}
