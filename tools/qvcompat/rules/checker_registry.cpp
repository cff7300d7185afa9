// Building the registry from the table and running it by priority.
#include "tools/qvcompat/rules/checker_registry.h"

#include <algorithm>

std::vector<Checker> CreateCheckersFrom(const std::vector<CheckerTableRow>& table)
{
    std::vector<Checker> registry;
    for (const CheckerTableRow& row : table) {
        if (row.rule != nullptr) {
            registry.emplace_back(row.rule, row.priority,
                                  std::set<std::uint64_t>(row.ruleIds.begin(), row.ruleIds.end()));
        }
    }
    return registry;
}

std::vector<Checker> CreateCheckers()
{
    return CreateCheckersFrom(CheckerTable());
}

bool RunCheckers(std::vector<Checker>& registry, Dsl& dsl, const Diff& diff, Logger& logger)
{
    std::stable_sort(registry.begin(), registry.end(),
                     [](const Checker& a, const Checker& b) { return a.priority < b.priority; });
    if (registry.empty()) {
        return true;
    }
    bool result = true;
    std::uint64_t lastPriority = registry.front().priority;
    for (const Checker& entry : registry) {
        Checker self = entry;
        if (!result && self.priority > lastPriority) {
            break;
        }
        result = self.rule(dsl, diff, logger, self) && result;
        lastPriority = self.priority;
    }
    return result;
}

bool ContainsNode(const std::vector<Quorvel::Ptr<Quorvel::AST::Node>>& list, Quorvel::Ptr<Quorvel::AST::Node> node)
{
    return std::find(list.begin(), list.end(), node) != list.end();
}
