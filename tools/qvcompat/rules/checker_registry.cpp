// Building the registry from the table and running it by priority.
#include "tools/qvcompat/rules/checker_registry.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "quorvel/basic/work_threads.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/report/logger.h"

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

namespace {

// What running one entry gave: its result, its failures, or the exception it raised.
struct EntryRun {
    bool result = true;
    std::optional<Logger> failures;
    std::exception_ptr error;
};

// Runs entries [begin, end) of one priority, each into a Logger of its own, taking the next one
// not yet taken, on `threads` threads; then adds their failures to `logger` in registry order.
// An exception comes out where running them in turn meets it first: the failures of the entries
// before it and its own are added, those of the entries after it dropped.
bool RunPriority(const std::vector<Checker>& registry, std::size_t begin, std::size_t end, Dsl& dsl, const Diff& diff,
                 Logger& logger, unsigned threads)
{
    std::vector<EntryRun> runs(end - begin);
    Quorvel::ForEachOnThreads(end - begin, threads, [&](std::size_t k) {
        EntryRun& run = runs[k];
        run.failures.emplace(logger.api, logger.abi);
        try {
            Checker self = registry[begin + k];
            run.result = self.rule(dsl, diff, *run.failures, self);
        } catch (...) {
            run.error = std::current_exception();
        }
    });
    bool result = true;
    for (EntryRun& run : runs) {
        logger.Append(std::move(*run.failures));
        if (run.error) {
            std::rethrow_exception(run.error);
        }
        result = run.result && result;
    }
    return result;
}

// Every member of every modified class pair has its mangled name, the one thing a rule would
// fill (Dsl::GetMangledName): the diff keys the members of every pair it compares. Then the rules
// only read what they share.
bool MangledNamesComplete(const Diff& diff)
{
    for (const auto& [oldClass, newClass] : diff.ModifiedPairs(Quorvel::AST::ASTKind::CLASS_DECL)) {
        for (const Quorvel::AST::Decl* decl : {oldClass.get(), newClass.get()}) {
            for (const auto& member : MemberDecls(*decl)) {
                if (!member || member->mangledName.empty()) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

bool RunCheckers(std::vector<Checker>& registry, Dsl& dsl, const Diff& diff, Logger& logger)
{
    const std::size_t size = diff.modifiedDecls.size() + diff.deletedDecls.size() + diff.addedDecls.size();
    const unsigned threads = size >= CONCURRENT_RULES_FROM ? static_cast<unsigned>(Quorvel::UsableCores()) : 1;
    return RunCheckers(registry, dsl, diff, logger, threads);
}

bool RunCheckers(std::vector<Checker>& registry, Dsl& dsl, const Diff& diff, Logger& logger, unsigned threads)
{
    std::stable_sort(registry.begin(), registry.end(),
                     [](const Checker& a, const Checker& b) { return a.priority < b.priority; });
    if (threads > 1 && !MangledNamesComplete(diff)) {
        threads = 1;
    }
    // Entries of one priority all run, whatever their results; a false result stops the run
    // before the first entry of a higher priority.
    bool result = true;
    for (std::size_t begin = 0; begin < registry.size() && result;) {
        std::size_t end = begin + 1;
        while (end < registry.size() && registry[end].priority == registry[begin].priority) {
            ++end;
        }
        if (threads > 1 && end - begin > 1) {
            result = RunPriority(registry, begin, end, dsl, diff, logger, threads) && result;
        } else {
            for (std::size_t i = begin; i < end; ++i) {
                Checker self = registry[i];
                result = self.rule(dsl, diff, logger, self) && result;
            }
        }
        begin = end;
    }
    return result;
}

bool ContainsNode(const std::vector<Quorvel::Ptr<Quorvel::AST::Node>>& list, Quorvel::Ptr<Quorvel::AST::Node> node)
{
    return std::find(list.begin(), list.end(), node) != list.end();
}
