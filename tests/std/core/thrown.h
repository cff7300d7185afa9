// What a call throws: the class name and message of the package exception, as texts.
#pragma once

#include <string>

#include "std/core/exception.h"

namespace StdCoreTests {

struct Thrown {
    std::string className; // empty when nothing was thrown
    std::string message;

    friend bool operator==(const Thrown&, const Thrown&) = default;
};

template <typename F>
Thrown ThrownBy(F&& call)
{
    try {
        call();
    } catch (Quorvel::Core::Exception* e) {
        return {std::string(e->getClassName().View()), std::string(e->message().View())};
    }
    return {};
}

inline std::ostream& operator<<(std::ostream& out, const Thrown& t)
{
    return out << (t.className.empty() ? "(nothing thrown)" : t.className) << " \"" << t.message << '"';
}

} // namespace StdCoreTests
