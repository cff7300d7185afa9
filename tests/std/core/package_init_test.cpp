// std.core's initialisers: the runtime runs the package initialiser when the library loads; it
// runs its file initialisers once per arming, and the re-arm entry makes it run again.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unwind.h>

#include <cstring>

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
bool g_firstRunThroughN2CStub;

// Whether a caller of this function returns into QV_VCC_N2CStub.
bool CalledThroughTheN2CStub()
{
    bool found = false;
    _Unwind_Backtrace(
        [](_Unwind_Context* context, void* argument) {
            Dl_info info{};
            if (dladdr(reinterpret_cast<void*>(_Unwind_GetIP(context) - 1), &info) != 0 && info.dli_sname != nullptr &&
                std::strcmp(info.dli_sname, "QV_VCC_N2CStub") == 0) {
                *static_cast<bool*>(argument) = true;
                return _URC_END_OF_STACK;
            }
            return _URC_NO_REASON;
        },
        &found);
    return found;
}
} // namespace

// Stands for the duration file's initialiser, which std.core reaches by its linkage name.
extern "C" __attribute__((visibility("default"))) void DurationFileInitialiser() __asm__("_QGFatUduration$iiHv");
void DurationFileInitialiser()
{
    if (++g_durationFileRuns == 1) {
        g_firstRunThroughN2CStub = CalledThroughTheN2CStub();
    }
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

TEST(PackageInit, TheInitialiserRanAsManagedCodeThroughTheN2CStub)
{
#if defined(__x86_64__)
    EXPECT_TRUE(g_firstRunThroughN2CStub);
#else
    EXPECT_FALSE(g_firstRunThroughN2CStub) << "the stub is x86-64 only: the initialiser is called directly";
#endif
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
