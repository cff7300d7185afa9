// Interface texts of the declaration rule and comparer tests: declarations in a package p, and
// public types to widen and narrow to.
#pragma once

#include <string>

namespace QvCompatTest {

inline std::string Package(const std::string& body)
{
    return "public package p\n" + body;
}

// A class and its subclass, an interface with a class and a struct implementing it, two
// unrelated structs.
inline const std::string SUBTYPES = "public open class Base {}\n"
                                    "public class Derived <: Base {}\n"
                                    "public interface Shape {}\n"
                                    "public class Circle <: Shape {}\n"
                                    "public struct Square <: Shape {}\n"
                                    "public struct Point {}\n"
                                    "public struct Line {}\n";

inline std::string WithTypes(const std::string& body)
{
    return Package(SUBTYPES + body);
}

} // namespace QvCompatTest
