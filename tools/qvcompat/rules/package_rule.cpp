// The package rule: the two versions must be the same package with the same access level. It
// runs before every other rule, and its failure stops them.
#include "quorvel/ast/package.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/rules/rule_check.h"
#include "tools/qvcompat/rules/toplevel_rules.h"

bool CheckPackage(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
    if (!checks.IsOpen(RuleId::PackageChanged)) {
        return true;
    }
    const bool passed = diff.oldPackage->accessible == diff.newPackage->accessible &&
        diff.oldPackage->fullPackageName == diff.newPackage->fullPackageName;
    checks.Check(RuleId::PackageChanged, {}, passed);
    return checks.Result();
}
