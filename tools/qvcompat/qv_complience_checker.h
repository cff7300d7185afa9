// The options of one qvcompat run and the driver of the comparison.
#pragma once

#include <string>
#include <vector>

struct QvComplienceChecker {
    // Path of the new version's .qvo file, as given on the command line.
    std::string newPath;
    // Path of the old version's .qvo file, as given on the command line.
    std::string oldPath;
    // Modules directory found under QUORVEL_HOME; empty when none was found.
    std::string modulesDir;
    // Entries of QUORVEL_PATH; empty unless a modules directory was found.
    std::vector<std::string> searchPaths;
    // Values of --import-path, in command-line order.
    std::vector<std::string> importPaths;
    bool abi = false;
    bool api = false;

    // Loads both interface files and runs the comparison; the program's exit status.
    int Run();
};
