// Error reporting of the front end.
#include "quorvel/basic/diagnostic.h"

#include <iostream>

#include "quorvel/basic/diagnostic_prefix.h"
#include "quorvel/basic/source_manager.h"

namespace Quorvel {

// Collects error lines and can print them to standard error. Both Error overloads end in Emit,
// which keeps the line and prints it at once if echo is set. EchoKept prints the kept lines later
// and does not clear them, so lines already echoed appear again.
void DiagnosticEngine::Error(const Position& pos, const std::string& message)
{
    std::string path = sourceManager ? sourceManager->GetPathOrFallback(pos.fileID) : std::string();
    if (path.empty()) {
        path = "<unknown>";
    }
    Emit(path + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column) + ": " + message);
}

void DiagnosticEngine::Error(const std::string& message)
{
    Emit(message);
}

void DiagnosticEngine::Emit(const std::string& line)
{
    // Kept without the error prefix, which Echo adds on printing.
    errors.push_back(line);
    if (echo) {
        Echo(line);
    }
}

void DiagnosticEngine::EchoKept() const
{
    for (const std::string& line : errors) {
        Echo(line);
    }
}

void DiagnosticEngine::Echo(const std::string& line)
{
    std::cerr << DiagnosticErrorPrefix() << line << std::endl;
}

} // namespace Quorvel
