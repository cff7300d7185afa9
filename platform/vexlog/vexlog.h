// The operating-system log of the scheduler pieces: VexlogWrite formats one line and writes it
// to standard error; tests capture the lines instead.
#pragma once

#include <string>
#include <vector>

#include "quorvel/export.h"
#include "quorvel/line_capture.h"

extern "C" {
// Writes one line at `level` (7 fatal, 5 error, 2 info); returns the number of bytes formatted.
QV_DLL_EXPORT int VexlogWrite(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
}

namespace Quorvel::Vexlog {

struct Line {
    int level;
    std::string text;
};

// Test control: while alive, the lines written (by any thread) are kept here instead of being
// printed. Captures nest; the innermost one receives the lines.
class LogCapture : public Quorvel::LineCapture<Line> {
public:
    LogCapture();
};

} // namespace Quorvel::Vexlog
