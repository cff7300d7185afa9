// Runs std.core's literal and package initialisers once before the tests of a binary.
#pragma once

#include <gtest/gtest.h>

extern "C" void _QGPatilHv();
extern "C" void _QGPatiiHv();

namespace StdCoreTest {

class PackageEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        _QGPatilHv();
        _QGPatiiHv();
    }
};

inline const ::testing::Environment* const kPackageEnvironment =
    ::testing::AddGlobalTestEnvironment(new PackageEnvironment);

} // namespace StdCoreTest
