// File table of a compiler instance.
#include "quorvel/basic/source_manager.h"

namespace Quorvel {

// Keeps the sources in a list where a file's id is its index. Adding the same path twice gives two
// ids. An unknown id falls back to the first source's path, or to an empty string when there are
// no sources.
unsigned int SourceManager::AddSource(const std::string& path, const std::string& buffer)
{
    auto id = static_cast<unsigned int>(sources.size());
    sources.push_back(Source{id, path, buffer});
    return id;
}

std::string SourceManager::GetPathOrFallback(unsigned int fileID) const
{
    if (HasFile(fileID)) {
        return sources[fileID].path;
    }
    return sources.empty() ? std::string() : sources[0].path;
}

} // namespace Quorvel
