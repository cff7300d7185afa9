// The front end's record of a source location in the intermediate representation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::QHIR {

struct DebugLocation {
    explicit DebugLocation(const std::string& fileName) : fileName(&fileName) {}
    DebugLocation(const DebugLocation&) = default;
    DebugLocation& operator=(const DebugLocation&) = default;
    // Releases the scope list; nothing else is owned.
    ~DebugLocation() = default;

    const std::string* fileName;
    std::uint32_t fileId = 0;
    std::uint32_t beginLine = 0;
    std::uint32_t beginColumn = 0;
    std::uint32_t endLine = 0;
    std::uint32_t endColumn = 0;
    std::vector<int> scopeInfo;
};

} // namespace Quorvel::QHIR
