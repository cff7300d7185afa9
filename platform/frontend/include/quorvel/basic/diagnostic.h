// Error reporting of the front end: "error: path:line:column: message" lines on standard error.
#pragma once

#include <string>
#include <vector>

#include "quorvel/basic/position.h"

namespace Quorvel {

class SourceManager;

class DiagnosticEngine {
public:
    DiagnosticEngine() = default;
    void SetSourceManager(SourceManager* manager) { sourceManager = manager; }
    SourceManager* GetSourceManager() const { return sourceManager; }

    // Reports an error at a position; the path comes from the source manager (file id 0 when the
    // id is unknown, "<unknown>" without any source).
    void Error(const Position& pos, const std::string& message);
    // Reports an error that has no position.
    void Error(const std::string& message);

    std::size_t GetErrorCount() const { return errors.size(); }
    // The reported lines without prefix, in report order.
    const std::vector<std::string>& GetErrors() const { return errors; }
    // When false, nothing is written to standard error (tests, fuzzing, a load on another
    // thread); errors are still kept.
    void SetEcho(bool on) { echo = on; }
    // Writes every kept error to standard error as the echo writes it.
    void EchoKept() const;

private:
    void Emit(const std::string& line);
    static void Echo(const std::string& line);

    SourceManager* sourceManager = nullptr;
    std::vector<std::string> errors;
    bool echo = true;
};

} // namespace Quorvel
