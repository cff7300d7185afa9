// The table of source files of one compiler instance: file id to path (and text where known).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Quorvel {

struct Source {
    unsigned int fileID = 0;
    std::string path;
    std::string buffer;
};

class SourceManager {
public:
    // Registers a source and returns its id; ids are given out from 0 upwards in call order.
    unsigned int AddSource(const std::string& path, const std::string& buffer = {});
    // Keeps `buffer` as the text of a registered source (moved in, not copied).
    void SetBuffer(unsigned int fileID, std::string buffer) { sources.at(fileID).buffer = std::move(buffer); }
    bool HasFile(unsigned int fileID) const { return fileID < sources.size(); }
    // Throws std::out_of_range for an unknown id.
    const Source& GetSource(unsigned int fileID) const { return sources.at(fileID); }
    // The path of a file id, else that of id 0, else the empty text.
    std::string GetPathOrFallback(unsigned int fileID) const;
    std::size_t GetNumberOfFiles() const { return sources.size(); }

private:
    std::vector<Source> sources;
};

} // namespace Quorvel
