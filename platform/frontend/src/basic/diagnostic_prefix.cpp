// The prefix of the front end's error lines.
#include "quorvel/basic/diagnostic_prefix.h"

namespace Quorvel {

std::string DiagnosticErrorPrefix() { return "error: "; }

} // namespace Quorvel
