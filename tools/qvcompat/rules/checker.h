// One entry of the checker registry and the type of the rule functions it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

class Dsl;
class Diff;
class Logger;
struct Checker;

// A rule function: reports each failed check to the Logger and returns false when one failed.
using RuleFunction = bool (*)(Dsl&, const Diff&, Logger&, const Checker&);

struct Checker {
    Checker(std::function<bool(Dsl&, const Diff&, Logger&, const Checker&)> rule, std::uint64_t priority,
            std::set<std::uint64_t> ruleIds)
        : rule(std::move(rule)), ruleIds(std::move(ruleIds)), priority(priority)
    {
    }

    std::function<bool(Dsl&, const Diff&, Logger&, const Checker&)> rule;
    // The rule ids the function may report; documentation only, nothing reads it.
    std::set<std::uint64_t> ruleIds;
    // Lower runs first: the package rule has 50, every other entry 100.
    std::uint64_t priority;
};
