// The options of one front-end run: the option table, the global options with the paths that
// imported packages are looked up in, and the front-end options.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvel {

struct Option {
    std::string name;
    bool takesValue = false;
    std::string help;
};

class OptionTable {
public:
    explicit OptionTable(std::vector<Option> options);
    // The option of that name; null when there is none.
    const Option* Find(const std::string& name) const;
    const std::vector<Option>& GetOptions() const { return options; }

private:
    std::vector<Option> options;
};

// The options the front end knows; with `frontendOnly` the options of the later compiler stages
// are left out.
std::unique_ptr<OptionTable> CreateOptionTable(bool frontendOnly);

struct GlobalOptions {
    // Values of the process environment that the front end reads.
    struct Environment {
        std::unordered_map<std::string, std::string> values;
        // The value of a variable; the empty text when unset.
        std::string Get(const std::string& name) const;
    };

    // Directories of the search path (the entries of QUORVEL_PATH, in order).
    std::vector<std::string> searchPaths;
    // Directories given with --import-path, in command-line order.
    std::vector<std::string> importPaths;
    Environment environment;
};

struct FrontendOptions {
    // Deepest nesting of types, expressions, blocks and declarations an interface file may have.
    std::size_t maxNestingDepth = 200;
    // Threads analysing one package (0: by the machine, 1: all on the calling thread), for a
    // package of at least `analysisThreadsFrom` top-level declarations.
    std::size_t analysisThreads = 0;
    std::size_t analysisThreadsFrom = 4096;
};

class CompilerInvocation {
public:
    CompilerInvocation();
    ~CompilerInvocation();
    CompilerInvocation(const CompilerInvocation&) = delete;
    CompilerInvocation& operator=(const CompilerInvocation&) = delete;

    GlobalOptions globalOptions;
    FrontendOptions frontendOptions;
    std::unique_ptr<OptionTable> optionTable;
};

} // namespace Quorvel
