// Semantic versions of package images and the check that a package built with one SDK version
// may run on this runtime.
#pragma once

#include <cstdint>

#include "platform/runtime/cstring.h"

namespace VorneRuntime {

inline constexpr const char* kRuntimeSDKVersion = "1.3.0-alpha.06";
extern const char* const g_stableVersion; // "0.59.6"

struct SemanticVersionInfo {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    CString preRelease; // the text after '-'
    CString build;      // the text after '+'

    SemanticVersionInfo() = default;
    // "major.minor.patch[-preRelease][+build]". A malformed text logs "The version %s is
    // incorrect." at level 5 and leaves every field 0 and empty; the empty text does so silently.
    explicit SemanticVersionInfo(const CString& text);

    // Order by major, then minor, then patch; pre-release and build never count.
    static bool AtLeast(const SemanticVersionInfo& v, const SemanticVersionInfo& floor);
    static bool SameRelease(const SemanticVersionInfo& a, const SemanticVersionInfo& b);
};

class QvSemanticVersion {
public:
    QvSemanticVersion();

    static const char* GetRuntimeSDKVersion() { return kRuntimeSDKVersion; }

    // The package name is not used.
    bool CheckPackageCompatibility(const CString& packageName, const CString& packageVersion) const;
    // Both at or above the stable version: compatible when the majors are equal or both below
    // 2. Otherwise only the same major, minor and patch are compatible.
    bool IsCompatible(const CString& version) const;
    // Below the stable version.
    bool IsUnstableVersion(const SemanticVersionInfo& v) const;

    const SemanticVersionInfo& RuntimeVersion() const { return runtimeVersion; }
    const SemanticVersionInfo& StableVersion() const { return stableVersion; }

private:
    SemanticVersionInfo runtimeVersion;
    SemanticVersionInfo stableVersion;
};

} // namespace VorneRuntime
