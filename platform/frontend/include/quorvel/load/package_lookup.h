// Where the interface file of an imported package is looked for.
#pragma once

#include <string>
#include <vector>

namespace Quorvel {

// The directories in lookup order: the import paths, then the search paths, then the modules
// directory (when not empty). Empty entries are dropped, repeats kept.
std::vector<std::string> LookupDirectories(const std::vector<std::string>& importPaths,
                                           const std::vector<std::string>& searchPaths, const std::string& modulesDir);

// The first existing regular file among, for each directory D in order, D/<name>.qvo and then
// D/<first component of name>/<name>.qvo; the empty text when there is none.
std::string FindInterfaceFile(const std::string& fullPackageName, const std::vector<std::string>& dirs);

} // namespace Quorvel
