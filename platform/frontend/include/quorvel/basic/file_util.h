// Path helpers of the front end: real-path resolution and splitting of search-path variables.
#pragma once

#include <string>
#include <vector>

namespace Quorvel::FileUtil {

// The canonical absolute path of `path` with every symbolic link resolved; the empty string
// when the path does not exist or cannot be resolved.
std::string GetAbsPath(const std::string& path);

// The entries of a search-path variable's value, split at ':' in order; empty entries are dropped.
std::vector<std::string> SplitEnvironmentPaths(const std::string& value);

} // namespace Quorvel::FileUtil
