// The check step every rule function shares: behind the mode gate of the rule, report the
// verdict to the Logger and fold it into the function's result.
#pragma once

#include <cstdint>
#include <vector>

#include "quorvel/ast/node.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/rule_infos.h"

class RuleChecks {
public:
    RuleChecks(const Dsl& dsl, Logger& logger) : dsl(dsl), logger(logger) {}

    // The gate of rule `id` is open for this run's modes.
    bool IsOpen(std::uint64_t id) const { return IsRuleEnabled(id, dsl.api, dsl.abi); }

    // Through an open gate: report and AND the verdict into the result; a closed gate does nothing.
    void Check(std::uint64_t id, std::vector<Quorvel::Ptr<Quorvel::AST::Node>>&& nodes, bool passed)
    {
        if (!IsOpen(id)) {
            return;
        }
        logger.Report(id, std::move(nodes), passed);
        result = result && passed;
    }

    bool Result() const { return result; }

private:
    const Dsl& dsl;
    Logger& logger;
    bool result = true;
};
