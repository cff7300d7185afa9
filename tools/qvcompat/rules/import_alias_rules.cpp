// Imports and type aliases: imports paired by path, public type aliases deleted or aliasing
// another type.
#include <vector>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/checker_registry.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/rule_check.h"
#include "tools/qvcompat/rules/toplevel_rules.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

bool CheckImportSpecsChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    // New imports already matched, so that each serves one old import at most. If two deleted
    // imports share a path and one added import has it, the first takes it and the second is
    // reported as deleted.
    std::vector<Ptr<Node>> paired;
    // The sets are read in place, not copied.
    for (const Ptr<Decl>& oldImport : diff.deletedDecls) {
        if (!IsImportSpec(oldImport)) {
            continue;
        }
        bool found = false;
        for (const Ptr<Decl>& newImport : diff.addedDecls) {
            if (IsImportSpec(newImport) && !ContainsNode(paired, newImport) && IsSameImportPath(oldImport, newImport)) {
                paired.emplace_back(newImport);
                // A public import found on both sides is still reported, once for each side. The
                // check after the loop then passes, since found is true, and adds no second report
                // of the deletion.
                if (IsPublicDecl(oldImport)) {
                    checks.Check(RuleId::ImportDeleted, {oldImport}, false);
                    checks.Check(RuleId::ImportAdded, {newImport}, false);
                }
                found = true;
                break;
            }
        }
        checks.Check(IsPublicDecl(oldImport) ? RuleId::ImportDeleted : RuleId::NonPublicImportDeleted, {oldImport},
                     found);
    }
    for (const Ptr<Decl>& newImport : diff.addedDecls) {
        // What is left matched no deleted import, so it is new; this applies to public and
        // non-public imports alike.
        if (IsImportSpec(newImport) && !ContainsNode(paired, newImport)) {
            checks.Check(RuleId::ImportAdded, {newImport}, false);
        }
    }
    // The import pairs in the order of their old declarations, without reading the other pairs.
    for (const auto& [oldImport, newImport] : diff.ModifiedPairs(ASTKind::IMPORT_SPEC)) {
        // A kept import that turns public counts as added. The opposite change is not reported by
        // this loop.
        if (!IsPublicDecl(oldImport) && IsPublicDecl(newImport)) {
            checks.Check(RuleId::ImportAdded, {newImport}, false);
        }
    }
    return checks.Result();
}

bool CheckTypeAliasDeclsChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    // Deletions are handled before the gate below, which belongs to another rule and must not hold
    // them back.
    for (const Ptr<Decl>& oldAlias : diff.deletedDecls) {
        if (IsTypeAliasDecl(oldAlias) && diff.IsVisibleOutsideModule(oldAlias)) {
            checks.Check(RuleId::TypeAliasDeleted, {oldAlias}, false);
        }
    }
    // Returns the gathered outcome rather than true, because a deletion may already have failed.
    if (!checks.IsOpen(RuleId::TypeAliasChanged)) {
        return checks.Result();
    }
    // The alias pairs in the order of their old declarations, without reading the other pairs.
    ForEachModifiedPair(diff, ASTKind::TYPE_ALIAS_DECL, SIDE_VISIBLE, SIDE_ANY,
                        [&](Ptr<Decl> oldAlias, Ptr<Decl> newAlias) {
                            // The aliased types are compared, not their spelling, and a difference
                            // is reported on the old alias.
                            checks.Check(RuleId::TypeAliasChanged, {oldAlias},
                                         dsl.IsSameType(GetAliasedTy(oldAlias), GetAliasedTy(newAlias)));
                        });
    return checks.Result();
}
