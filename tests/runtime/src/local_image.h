// Test helper: an ELF-form package image header inside the test program itself, its words
// filled as a link would (link-time addresses of this program), with a counting initialiser.
#pragma once

#include "runtime/src/package_metadata_header.h"

namespace VorneRuntime {

struct LocalImage {
    PackageMetadataHeader header{};
    const char* sdkVersion = nullptr;
    void (*init)() = nullptr;
};

extern LocalImage g_local;
extern int g_initRuns; // calls of the local image's initialiser

// Refills g_local with the given SDK version text, resets g_initRuns and returns the header.
void* PrepareLocalImage(const char* version);

} // namespace VorneRuntime
