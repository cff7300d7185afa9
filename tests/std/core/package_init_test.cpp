// std.core's initialisers: the runtime runs the package initialiser when the library loads; it
// runs its file initialisers once per arming, and the re-arm entry makes it run again.
#include <gtest/gtest.h>

#include "std/core/builtin_type_infos.h"

extern "C" void _QGPatilHv();
extern "C" void _QGPatiiHv();
extern "C" void _QGPatifHv();
struct InitCallback {
    void (*function)(void* argument);
    void* argument;
};
extern "C" void _QGPatirHv(const InitCallback* callback);

namespace {
int g_durationFileRuns;
int g_callbackRuns;
} // namespace

// Stands for the duration file's initialiser, which std.core reaches by its linkage name.
extern "C" __attribute__((visibility("default"))) void DurationFileInitialiser() __asm__("_QGFatUduration$iiHv");
void DurationFileInitialiser()
{
    ++g_durationFileRuns;
}

namespace {
// Taken after the libraries' load hooks ran, before any test.
const int g_runsAtStartup = g_durationFileRuns;
} // namespace

namespace {

using namespace Quorvel::Core;

TEST(PackageInit, TheRuntimeRanThePackageInitialiserAtLoad)
{
    EXPECT_EQ(g_runsAtStartup, 1);
    TypeInfo* uint8 = TypeInfoOf<UInt8>();
    EXPECT_EQ(QV_VCC_GetOrCreateTypeInfo(&RawArray_qvTemplate, 1, &uint8), &RawArrayOfUInt8_qvInstance);
}

TEST(PackageInit, ASecondCallChangesNothing)
{
    const int before = g_durationFileRuns;
    _QGPatilHv();
    _QGPatiiHv();
    _QGPatiiHv();
    EXPECT_EQ(g_durationFileRuns, before);
}

TEST(PackageInit, RearmingRunsTheWholeSequenceAgain)
{
    const int before = g_durationFileRuns;
    _QGPatifHv();
    _QGPatiiHv();
    EXPECT_EQ(g_durationFileRuns, before + 1);
    _QGPatiiHv();
    EXPECT_EQ(g_durationFileRuns, before + 1);
}

TEST(PackageInit, ResetRearmsInitialisesAndCallsTheFunction)
{
    static int before;
    before = g_durationFileRuns;
    InitCallback callback{[](void* argument) {
                              EXPECT_EQ(g_durationFileRuns, before + 1); // the package is initialised first
                              ++*static_cast<int*>(argument);
                          },
                          &g_callbackRuns};
    const int callbacksBefore = g_callbackRuns;
    _QGPatirHv(&callback);
    EXPECT_EQ(g_callbackRuns, callbacksBefore + 1);
    EXPECT_EQ(g_durationFileRuns, before + 1);
}

} // namespace
