// The split of demangled function names into scope and function.
#include <gtest/gtest.h>

#include "platform/runtime/native_frames.h"

namespace {

using VorneRuntime::NativeFrames::DecodedAddress;
using VorneRuntime::NativeFrames::SplitQualifiedName;

struct SplitCase {
    const char* demangled;
    const char* scope;
    const char* function;
};

const SplitCase kSplits[] = {
    {"main", "", "main"},
    {"main(int, char**)", "", "main"},
    {"a::B::method(int) const", "a::B", "method"},
    {"Quorvel::Core::Exception::init(Quorvel::Core::String)", "Quorvel::Core::Exception", "init"},
    {"(anonymous namespace)::Worker::run()", "(anonymous namespace)::Worker", "run"},
    {"(anonymous namespace)::main()", "(anonymous namespace)", "main"},
    // A function template's return type is no part of the scope.
    {"Quorvel::Core::RawArray<unsigned long>* ns::make<unsigned long>(long)", "ns", "make<unsigned long>"},
    {"void ns::C<int, std::pair<int, int> >::apply<(anonymous namespace)::F>(F&&)", "ns::C<int, std::pair<int, int> >",
     "apply<(anonymous namespace)::F>"},
    // Operators keep their whole name and lose their parameters.
    {"a::B::operator()(int) const", "a::B", "operator()"},
    {"a::B::operator<<(std::ostream&)", "a::B", "operator<<"},
    {"a::B::operator<(a::B const&) const", "a::B", "operator<"},
    {"bool a::operator< <int>(a::V<int> const&, a::V<int> const&)", "a", "operator< <int>"},
    {"a::B::operator->() const", "a::B", "operator->"},
    {"a::B::operator new[](unsigned long)", "a::B", "operator new[]"},
    {"a::B::operator unsigned long() const", "a::B", "operator unsigned long"},
    {"operator==(a::B const&, a::B const&)", "", "operator=="},
    // A lambda's frame reads as the function it is written in.
    {"a::B::run()::{lambda(int)#1}::operator()(int) const", "a::B", "run"},
    // A name that only starts like an operator is an ordinary one.
    {"a::operatorTable(int)", "a", "operatorTable"},
    {"std::__cxx11::basic_string<char>::_M_create[abi:cxx11](unsigned long&)", "std::__cxx11::basic_string<char>",
     "_M_create[abi:cxx11]"},
};

TEST(NativeFrames, DemangledNamesSplitIntoScopeAndFunction)
{
    for (const SplitCase& c : kSplits) {
        DecodedAddress frame;
        SplitQualifiedName(c.demangled, frame);
        EXPECT_EQ(frame.className, c.scope) << c.demangled;
        EXPECT_EQ(frame.methodName, c.function) << c.demangled;
    }
}

} // namespace
