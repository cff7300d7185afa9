// Misuses of rule ids that must not compile, one per PROBE_ case; PROBE_NONE is the well-formed
// control that shows the others fail for their misuse alone.
#include "tools/qvcompat/rules/checker_registry.h"
#include "tools/qvcompat/rules/rule_check.h"

bool ProbeRule(Dsl& dsl, const Diff&, Logger& logger, const Checker&)
{
    RuleChecks checks(dsl, logger);
#if defined(PROBE_BARE_NUMBER_CHECK)
    checks.Check(231, {}, false);
#else
    checks.Check(RuleId::PackageChanged, {}, false);
#endif
    return checks.Result();
}

std::vector<CheckerTableRow> ProbeTable()
{
    return
    {
#if defined(PROBE_BARE_NUMBER_ROW)
        QV_CHECKER(ProbeRule, 100, 231),
#elif defined(PROBE_UNKNOWN_SYMBOL)
        QV_CHECKER(ProbeRule, 100, RuleId::PackageRenamed),
#elif defined(PROBE_DECLARED_BUT_PENDING)
        QV_CHECKER_PENDING(ProbeRule, 100, RuleId::PackageChanged),
#else
        QV_CHECKER(ProbeRule, 100, RuleId::PackageChanged),
            QV_CHECKER_PENDING(ProbeRuleStillMissing, 100, RuleId::PackageChanged),
#endif
    };
}
