// Source positions: file id, 1-based line and 1-based byte column.
#pragma once

#include <cstdint>
#include <tuple>

namespace Quorvel {

struct Position {
    unsigned int fileID = 0;
    int line = 0;
    int column = 0;

    Position() = default;
    Position(unsigned int file, int l, int c) : fileID(file), line(l), column(c) {}

    bool IsZero() const { return line == 0 && column == 0; }
    friend bool operator==(const Position& a, const Position& b)
    {
        return a.fileID == b.fileID && a.line == b.line && a.column == b.column;
    }
    friend bool operator!=(const Position& a, const Position& b) { return !(a == b); }
    friend bool operator<(const Position& a, const Position& b)
    {
        return std::tie(a.fileID, a.line, a.column) < std::tie(b.fileID, b.line, b.column);
    }
};

// The position of nodes made outside a source file.
inline const Position INVALID_POSITION{0, 0, 0};

} // namespace Quorvel
