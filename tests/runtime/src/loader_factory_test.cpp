// ILoader::CreateLoader and the Os::Loader file hooks it installs.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/runtime/os_loader.h"
#include "platform/runtime/qv_file_loader.h"
#include "runtime/src/loader.h"

namespace VorneRuntime {
namespace {

// Checks that CreateLoader returns a loader with the four Os::Loader functions as its hooks and no
// files loaded, and that a failed allocation ends the process. The hooks are then called directly,
// with the address of a loaded function and with null or missing input.
TEST(LoaderFactory, CreatesALoaderOverTheOsHooks)
{
    QVFileLoader* loader = ILoader::CreateLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->Hooks().loadBinaryFile, &Os::Loader::LoadBinaryFile);
    EXPECT_EQ(loader->Hooks().unloadBinaryFile, &Os::Loader::UnloadBinaryFile);
    EXPECT_EQ(loader->Hooks().getBinaryInfoFromAddress, &Os::Loader::GetBinaryInfoFromAddress);
    EXPECT_EQ(loader->Hooks().findSymbol, &Os::Loader::FindSymbol);
    EXPECT_EQ(loader->LoadedFileCount(), 0u);
    EXPECT_STREQ(QvSemanticVersion::GetRuntimeSDKVersion(), "1.3.0-alpha.06");
    EXPECT_EQ(loader->Version().RuntimeVersion().minor, 3u);
    // The caller owns the loader that CreateLoader returns.
    delete loader;
}

TEST(LoaderFactoryDeathTest, AllocationFailureIsFatal)
{
    // The failure is armed inside the statement, hence in the child process, and does not carry
    // over to later tests.
    EXPECT_DEATH(
        {
            QVFileLoader::FailNextAllocations(1);
            (void)ILoader::CreateLoader();
        },
        "Check failed: loader != nullptr.*new loader fail");
}

TEST(OsLoader, DescribesTheModuleOfAnAddress)
{
    Os::BinaryInfo info;
    // The address of dlopen certainly lies in a loaded module.
    ASSERT_TRUE(Os::Loader::GetBinaryInfoFromAddress(reinterpret_cast<const void*>(&dlopen), info));
    EXPECT_FALSE(info.path.IsEmpty());
    EXPECT_NE(info.mapStart, 0u);
    EXPECT_FALSE(Os::Loader::GetBinaryInfoFromAddress(nullptr, info));
}

TEST(OsLoader, RefusesWhatItCannotLoad)
{
    EXPECT_EQ(Os::Loader::LoadBinaryFile("/nonexistent/libnothing.so"), nullptr);
    EXPECT_EQ(Os::Loader::LoadBinaryFile(nullptr), nullptr);
    // Refusal here is -1, while the hooks that return pointers answer null.
    EXPECT_EQ(Os::Loader::UnloadBinaryFile(nullptr), -1);
    EXPECT_EQ(Os::Loader::FindSymbol(nullptr, "x"), nullptr);
}

} // namespace
} // namespace VorneRuntime
