// The option table and the options of a front-end run.
#include "quorvel/load/compiler_invocation.h"

namespace Quorvel {

// Holds the command-line options as a list of records that is searched by exact name, and builds
// that list either for the front end alone or with optimisation and target options added. A
// CompilerInvocation starts with the front-end list.
OptionTable::OptionTable(std::vector<Option> options) : options(std::move(options)) {}

// The result points into the table's own vector, so it must not outlive the table; null means no
// option has that name.
const Option* OptionTable::Find(const std::string& name) const
{
    for (const auto& o : options) {
        if (o.name == name) {
            return &o;
        }
    }
    return nullptr;
}

std::unique_ptr<OptionTable> CreateOptionTable(bool frontendOnly)
{
    std::vector<Option> options = {
        {"--import-path", true, "Add .qvo search path"},
        {"--module-name", true, "Name of the module being compiled"},
        {"--output-type", true, "Kind of output"},
    };
    if (!frontendOnly) {
        options.push_back({"--optimize", true, "Optimisation level"});
        options.push_back({"--target", true, "Target triple"});
    }
    return std::make_unique<OptionTable>(std::move(options));
}

// A variable that is not set and one set to empty text give the same result.
std::string GlobalOptions::Environment::Get(const std::string& name) const
{
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
}

CompilerInvocation::CompilerInvocation() : optionTable(CreateOptionTable(true)) {}

CompilerInvocation::~CompilerInvocation() = default;

} // namespace Quorvel
