// The prefix of the front end's error lines.
#pragma once

#include <string>

namespace Quorvel {

// "error: " framed by the front end's colour strings.
std::string DiagnosticErrorPrefix();

} // namespace Quorvel
