// The package image header inside the test program.
#include "local_image.h"

#include <atomic>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/runtime/os_loader.h"
#include "runtime/src/package_sections.h"

namespace VorneRuntime {

// Builds a package image header inside the test program itself: PrepareLocalImage finds the load
// bias of the module holding g_local, fills the header words with link-time addresses and sizes,
// and restarts the counter that the image's initialiser advances.
LocalImage g_local;
int g_initRuns = 0;

namespace {
void CountingInitializer()
{
    std::atomic_ref<int>(g_initRuns).fetch_add(1);
}
} // namespace

void* PrepareLocalImage(const char* version)
{
    Os::BinaryInfo module;
    EXPECT_TRUE(Os::Loader::GetBinaryInfoFromAddress(&g_local, module));
    const auto link = [&](const void* p) {
        // Subtracting the load bias turns a run-time address into the link-time one that a header
        // word holds; the cast keeps its low 32 bits.
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - module.loadBias);
    };
    g_local.header = PackageMetadataHeader{};
    g_local.header.magic = kPackageHeaderMagic;
    g_local.header.secondWord = kPackageHeaderSecondWord;
    g_local.header.words[0] = sizeof(LocalImage);
    g_local.header.words[StartWordOf(MetadataSection::SdkVersion)] = link(&g_local.sdkVersion);
    g_local.header.words[StartWordOf(MetadataSection::GlobalInitFunc)] = link(&g_local.init);
    g_local.header.words[SizeWordOf(MetadataSection::GlobalInitFunc)] = sizeof(g_local.init);
    g_local.sdkVersion = version;
    g_local.init = &CountingInitializer;
    g_initRuns = 0;
    return &g_local.header;
}

} // namespace VorneRuntime
