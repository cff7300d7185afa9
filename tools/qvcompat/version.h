// Version texts of qvcompat and of the front end it was built with.
#pragma once

#include <string_view>

inline constexpr std::string_view QVCOMPAT_VERSION = "1.3.0-alpha.06";
inline constexpr std::string_view QVCOMPAT_TARGET = "x86_64-unknown-linux-gnu";
