// Thrown wherever a null AST pointer would be followed.
#pragma once

#include <stdexcept>
#include <string>

namespace Quorvel {

class NullPointerException : public std::runtime_error {
public:
    NullPointerException() : std::runtime_error("null pointer") {}
    explicit NullPointerException(const std::string& what) : std::runtime_error(what) {}
};

} // namespace Quorvel
