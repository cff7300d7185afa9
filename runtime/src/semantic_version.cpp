// Parsing and ordering of semantic versions, and the package compatibility rule.
#include "runtime/src/semantic_version.h"

#include <tuple>
#include <vector>

#include "platform/runtime/logger.h"

namespace VorneRuntime {

// Parses version text into three numbers and two suffixes, and decides by the numbers alone
// whether a package may run here. Parsing has no error result: text that fails a check leaves a
// SemanticVersionInfo at 0.0.0, which ranks below the stable version held in QvSemanticVersion, so
// IsCompatible then falls back to its exact-match rule.
const char* const g_stableVersion = "0.59.6";

namespace {

void LogIncorrect(const CString& text)
{
    Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "The version %s is incorrect.", text.Str());
}

} // namespace

SemanticVersionInfo::SemanticVersionInfo(const CString& text)
{
    if (text.IsEmpty()) {
        return;
    }
    const int64_t last = static_cast<int64_t>(text.Length()) - 1;
    const int64_t dash = text.Find('-');
    const int64_t plus = text.Find('+');
    // The text is not empty here, so last is at least 0 and the -1 of an absent separator cannot
    // equal it.
    if (dash == last || plus == last || (dash >= 0 && plus >= 0 && plus < dash)) {
        LogIncorrect(text);
        return;
    }
    CString core = text;
    CString pre;
    CString bld;
    if (dash >= 0 && plus >= 0) {
        core = text.SubStr(0, static_cast<size_t>(dash));
        // In "1.3.0-alpha.06+b7" dash is 5 and plus is 14, so pre gets the 8 characters
        // "alpha.06".
        pre = text.SubStr(static_cast<size_t>(dash + 1), static_cast<size_t>(plus - dash - 1));
        bld = text.SubStr(static_cast<size_t>(plus + 1));
    } else if (dash >= 0) {
        core = text.SubStr(0, static_cast<size_t>(dash));
        pre = text.SubStr(static_cast<size_t>(dash + 1));
    } else if (plus >= 0) {
        core = text.SubStr(0, static_cast<size_t>(plus));
        bld = text.SubStr(static_cast<size_t>(plus + 1));
    }
    // Split only after the suffixes are cut off: the dot in "alpha.06" would otherwise make a
    // fourth part.
    const std::vector<CString> parts = core.Split('.');
    if (parts.size() != 3) {
        LogIncorrect(text);
        return;
    }
    // A part that is not a plain decimal number would otherwise read as 0 and pass for a
    // real version.
    for (const CString& part : parts) {
        if (!CString::IsPosNumber(part)) {
            LogIncorrect(text);
            return;
        }
    }
    // Fields are assigned only past the last check, so no rejected text leaves a half-filled
    // version.
    major = CString::ParsePosNumFromEnv(parts[0]);
    minor = CString::ParsePosNumFromEnv(parts[1]);
    patch = CString::ParsePosNumFromEnv(parts[2]);
    preRelease = pre;
    build = bld;
}

bool SemanticVersionInfo::AtLeast(const SemanticVersionInfo& v, const SemanticVersionInfo& floor)
{
    return std::tie(v.major, v.minor, v.patch) >= std::tie(floor.major, floor.minor, floor.patch);
}

bool SemanticVersionInfo::SameRelease(const SemanticVersionInfo& a, const SemanticVersionInfo& b)
{
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
}

QvSemanticVersion::QvSemanticVersion()
    : runtimeVersion(CString(kRuntimeSDKVersion)), stableVersion(CString(g_stableVersion))
{
}

bool QvSemanticVersion::CheckPackageCompatibility(const CString& /*packageName*/, const CString& packageVersion) const
{
    return IsCompatible(packageVersion);
}

bool QvSemanticVersion::IsCompatible(const CString& version) const
{
    const SemanticVersionInfo p(version);
    if (SemanticVersionInfo::AtLeast(p, stableVersion) && SemanticVersionInfo::AtLeast(runtimeVersion, stableVersion)) {
        // With runtime 1.3.0, package 0.60.0 passes because both majors are below 2, while 2.0.0
        // fails.
        return p.major == runtimeVersion.major || (p.major < 2 && runtimeVersion.major < 2);
    }
    // Package 0.58.0 is below 0.59.6, so only a runtime of exactly 0.58.0 would take it.
    return SemanticVersionInfo::SameRelease(p, runtimeVersion);
}

bool QvSemanticVersion::IsUnstableVersion(const SemanticVersionInfo& v) const
{
    return !SemanticVersionInfo::AtLeast(v, stableVersion);
}

} // namespace VorneRuntime
