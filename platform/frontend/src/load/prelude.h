// The built-in package std.core, which needs no interface file.
#pragma once

#include <string_view>

namespace Quorvel {

inline constexpr const char* PRELUDE_PACKAGE = "std.core";
inline constexpr const char* PRELUDE_PATH = "<builtin>/std.core.qvo";

// The interface text of the built-in package.
std::string_view PreludeText();

} // namespace Quorvel
