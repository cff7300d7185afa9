// The failure log of one comparison run and the report printed from it.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "quorvel/ast/node.h"
#include "quorvel/basic/source_manager.h"

class PackageLoader;

struct ReportEntry {
    // Index into RULE_INFOS.
    std::uint64_t ruleId = 0;
    // The nodes concerned, old node first; never null.
    std::vector<Quorvel::Ptr<Quorvel::AST::Node>> decls;
};

// What the report needs of the two loaded sides: the old package's tag (a node with this tag is
// printed as [BEFORE]) and the source table of each side.
struct ReportSides {
    int oldPackageTag = 0;
    const Quorvel::SourceManager& oldSources;
    const Quorvel::SourceManager& newSources;
};

// The path printed for a file id whose source table has no usable path.
inline constexpr const char* UNKNOWN_FILE_PATH = "<unknown file>";

class Logger {
public:
    Logger(bool api, bool abi) : api(api), abi(abi) {}

    // Records a failed check; a passed one is dropped and `decls` stays with the caller.
    void Report(std::uint64_t ruleId, std::vector<Quorvel::Ptr<Quorvel::AST::Node>>&& decls, bool passed);

    // The report on standard output, sides taken from the two loaders.
    void Print(PackageLoader& oldLoader, PackageLoader& newLoader) const;
    // The report written to `out`, one flushed line at a time.
    void Write(std::ostream& out, const ReportSides& sides) const;

    const std::vector<ReportEntry>& GetReports() const { return reports; }
    // The failures `other` recorded, after this one's.
    void Append(Logger&& other);

    bool api;
    bool abi;

private:
    std::vector<ReportEntry> reports;
};

// "API/ABI", "API" or "ABI" for a rule in a run with the given modes.
const char* RuleTagWord(std::uint64_t ruleId, bool api, bool abi);

// The path of a file id: the source registered under it, else that under id 0; a missing or
// empty path gives UNKNOWN_FILE_PATH.
std::string ReportFilePath(const Quorvel::SourceManager& sources, unsigned int fileID);
