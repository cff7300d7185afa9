// Logger: recording failed checks and printing the report.
#include "tools/qvcompat/report/logger.h"

#include <iterator>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/consts/ast_kind_names.h"
#include "tools/qvcompat/rules/rule_infos.h"

using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

// Collects failed checks and prints them in the order they were recorded: a line for the rule,
// then one for each node with its side and source range. An empty log is what makes a run
// compatible. The rule id must be a valid index into RULE_INFOS, and the nodes must still be
// loaded when Write runs, since it reads their tags, names and positions.
void Logger::Report(std::uint64_t ruleId, std::vector<Quorvel::Ptr<Node>>&& decls, bool passed)
{
    if (passed) {
        return;
    }
    reports.push_back(ReportEntry{ruleId, std::move(decls)});
}

void Logger::Append(Logger&& other)
{
    if (reports.empty()) {
        reports = std::move(other.reports);
    } else {
        reports.insert(reports.end(), std::make_move_iterator(other.reports.begin()),
                       std::make_move_iterator(other.reports.end()));
    }
    // Moving the elements one by one leaves entries with moved-from lists in `other`; clearing
    // drops them, so it ends empty on both paths.
    other.reports.clear();
}

// A rule with both flags gives "API/ABI" when both modes are on, "API" with only `api` and "ABI"
// with only `abi`. "ABI" is also the result for whatever the first test does not accept.
const char* RuleTagWord(std::uint64_t ruleId, bool api, bool abi)
{
    const RuleInfo& rule = RULE_INFOS[ruleId];
    if (rule.api && api) {
        return rule.abi && abi ? "API/ABI" : "API";
    }
    return "ABI";
}

std::string ReportFilePath(const Quorvel::SourceManager& sources, unsigned int fileID)
{
    std::string path;
    // Id 0 is tried only when `fileID` is not registered; a registered file with an empty path
    // goes straight to UNKNOWN_FILE_PATH.
    if (sources.HasFile(fileID)) {
        path = sources.GetSource(fileID).path;
    } else if (sources.HasFile(0)) {
        path = sources.GetSource(0).path;
    }
    return path.empty() ? std::string(UNKNOWN_FILE_PATH) : path;
}

namespace {

// "kind name: " for a declaration, the empty text for any other node.
std::string HeadText(const Node& node)
{
    const auto* decl = dynamic_cast<const Decl*>(&node);
    if (decl == nullptr) {
        return {};
    }
    std::string kindWord;
    if (decl->TestAttr(Attribute::ENUM_CONSTRUCTOR)) {
        kindWord = "enum_constructor_decl";
    } else {
        auto word = Quorvel::AST::ASTKIND_NAMES.find(static_cast<Quorvel::AST::ASTKindNumber>(decl->astKind));
        if (word != Quorvel::AST::ASTKIND_NAMES.end()) {
            kindWord = word->second;
        }
    }
    // A kind without a table entry leaves the word empty, so the text for `foo` is then " foo: "
    // with a leading space.
    return kindWord + " " + decl->identifier.GetRawText() + ": ";
}

} // namespace

void Logger::Write(std::ostream& out, const ReportSides& sides) const
{
    if (reports.empty()) {
        out << "Compatible!" << std::endl;
        return;
    }
    out << "Incompatible!" << std::endl;
    out << std::endl;
    for (const ReportEntry& entry : reports) {
        out << "[" << RuleTagWord(entry.ruleId, api, abi) << "] " << RULE_INFOS[entry.ruleId].message << std::endl;
        for (const auto& nodePtr : entry.decls) {
            const Node& node = *nodePtr;
            // The tag picks the label and the source table together, because a file id has to be
            // looked up on the side its node came from.
            bool before = node.tag == sides.oldPackageTag;
            const Quorvel::SourceManager& sources = before ? sides.oldSources : sides.newSources;
            out << "  " << HeadText(node) << (before ? "[BEFORE]" : "[AFTER]") << " "
                << ReportFilePath(sources, node.begin.fileID) << ":" << node.begin.line << ":" << node.begin.column
                << "-" << node.end.line << ":" << node.end.column << std::endl;
        }
    }
}
