// Path helpers of the front end.
#include "quorvel/basic/file_util.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace Quorvel::FileUtil {

// Resolves a path to its absolute form and splits colon-separated path lists. An empty path, or
// one realpath cannot resolve, such as a file that does not exist, gives an empty string.
std::string GetAbsPath(const std::string& path)
{
    if (path.empty()) {
        return {};
    }
    // With a null buffer realpath allocates the result with malloc, hence the free deleter.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        return {};
    }
    return std::string(resolved.get());
}

std::vector<std::string> SplitEnvironmentPaths(const std::string& value)
{
    constexpr char separator = ':';
    std::vector<std::string> paths;
    std::string::size_type begin = 0;
    while (begin <= value.size()) {
        auto end = value.find(separator, begin);
        if (end == std::string::npos) {
            end = value.size();
        }
        // Empty pieces are dropped: a::b gives a and b.
        if (end > begin) {
            paths.emplace_back(value, begin, end - begin);
        }
        begin = end + 1;
    }
    return paths;
}

} // namespace Quorvel::FileUtil
