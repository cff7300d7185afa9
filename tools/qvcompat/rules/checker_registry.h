// The checker registry (one row per rule function, in registration order) and the priority runner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "quorvel/ast/node.h"
#include "tools/qvcompat/rules/checker.h"
#include "tools/qvcompat/rules/rule_infos.h"

// One row of the registration table. `rule` is null while the rule function is not part of the
// build; such a row is not registered.
struct CheckerTableRow {
    std::string_view name;
    RuleFunction rule;
    std::uint64_t priority;
    std::vector<std::uint64_t> ruleIds;
};

// The numbers of a row's rules, named by symbol (a bare number does not convert).
inline std::vector<std::uint64_t> RuleNumbers(std::initializer_list<RuleId> ids)
{
    std::vector<std::uint64_t> numbers;
    numbers.reserve(ids.size());
    for (RuleId id : ids) {
        numbers.push_back(RuleNumber(id));
    }
    return numbers;
}

struct PendingRuleFunction;

// A table row of a declared rule function: its name from the token, the function, its priority
// and its rules as RuleId symbols.
#define QV_CHECKER(Function, priority, ...)                        \
    CheckerTableRow                                                \
    {                                                              \
#Function, &Function, priority, RuleNumbers({__VA_ARGS__}) \
    }
// A row whose function has not landed: no function, so not registered. It declares a variable of
// an incomplete type under the function's name, so when the function is already declared (its
// family's header is included) the row fails to compile instead of staying pending by mistake.
#define QV_CHECKER_PENDING(Function, priority, ...)                                  \
    CheckerTableRow                                                                  \
    {                                                                                \
#Function,                                                                         \
        [] {                                                                                           \
            [[maybe_unused]] extern const PendingRuleFunction Function;                                \
            return RuleFunction{nullptr};                                                              \
        }(),                                                                                           \
        priority, RuleNumbers({__VA_ARGS__}) \
    }

inline constexpr std::size_t CHECKER_TABLE_SIZE = 92;

// The 92 rows in registration order: the one source of the order of the registry.
const std::vector<CheckerTableRow>& CheckerTable();

// The registry: a Checker for every row of `table` that holds a rule function, in row order.
std::vector<Checker> CreateCheckersFrom(const std::vector<CheckerTableRow>& table);
// CreateCheckersFrom(CheckerTable()).
std::vector<Checker> CreateCheckers();

// Stable-sorts `registry` by priority, then runs the entries in order; after a failure no entry of
// a higher priority runs. The AND of the results that ran (true for an empty registry). On a diff
// of at least CONCURRENT_RULES_FROM declarations, the entries of one priority run on as many
// threads as the cores, with the same result and report.
bool RunCheckers(std::vector<Checker>& registry, Dsl& dsl, const Diff& diff, Logger& logger);
// The same on up to `threads` threads (the calling thread included) whatever the diff's size; one
// thread runs the entries in turn.
bool RunCheckers(std::vector<Checker>& registry, Dsl& dsl, const Diff& diff, Logger& logger, unsigned threads);

inline constexpr std::size_t CONCURRENT_RULES_FROM = 2048;

// Whether `node` is (by identity) an element of `list`.
bool ContainsNode(const std::vector<Quorvel::Ptr<Quorvel::AST::Node>>& list, Quorvel::Ptr<Quorvel::AST::Node> node);
