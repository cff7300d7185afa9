// The check step every rule function shares: behind the mode gate of the rule, report the
// verdict to the Logger and fold it into the function's result. Rule functions report through it
// only, naming each rule by its RuleId.
#pragma once

#include <initializer_list>
#include <vector>

#include "quorvel/ast/node.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/rule_infos.h"

class RuleChecks {
public:
    RuleChecks(const Dsl& dsl, Logger& logger) : dsl(dsl), logger(logger) {}

    // The gate of rule `id` is open for this run's modes.
    bool IsOpen(RuleId id) const { return IsRuleEnabled(id, dsl.api, dsl.abi); }

    // Through an open gate: report and AND the verdict into the result; a closed gate does nothing.
    // The node list becomes a vector only for a check that fails (Logger::Report keeps no passed
    // one), so the checks that pass allocate nothing.
    void Check(RuleId id, std::initializer_list<Quorvel::Ptr<Quorvel::AST::Node>> nodes, bool passed)
    {
        if (!IsOpen(id)) {
            return;
        }
        if (!passed) {
            logger.Report(RuleNumber(id), std::vector<Quorvel::Ptr<Quorvel::AST::Node>>(nodes), passed);
        }
        result = result && passed;
    }
    // The same with a list the caller built.
    void Check(RuleId id, std::vector<Quorvel::Ptr<Quorvel::AST::Node>>&& nodes, bool passed)
    {
        if (!IsOpen(id)) {
            return;
        }
        logger.Report(RuleNumber(id), std::move(nodes), passed);
        result = result && passed;
    }

    bool Result() const { return result; }

private:
    const Dsl& dsl;
    Logger& logger;
    bool result = true;
};
