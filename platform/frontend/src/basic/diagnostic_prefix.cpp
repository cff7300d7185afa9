// The prefix of the front end's error lines.
#include "quorvel/basic/diagnostic_prefix.h"

#include "quorvel/basic/color.h"

namespace Quorvel {

std::string DiagnosticErrorPrefix()
{
    const auto& colors = ColorSingleton::getInstance();
    return colors.Get(ColorSingleton::RED) + "error" + colors.Get(ColorSingleton::RESET) + ": ";
}

} // namespace Quorvel
