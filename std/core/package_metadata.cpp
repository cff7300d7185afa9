// std.core's image metadata that C++ can state: the SDK version and the package initialiser.
// Type infos and templates go to their sections where they are defined; per-function method
// infos, stack maps and string pools of compiled code are absent (start and size 0).
extern "C" void _QGPatiiHv();

namespace {

constexpr char kSdkVersion[] = "1.3.0-alpha.06";

__attribute__((section(".qvmetadata.sdk.version"), used)) const char* sdkVersion = kSdkVersion;
__attribute__((section(".qvmetadata.globalInitFunc"), used)) void (*globalInitFunc)() = _QGPatiiHv;

} // namespace
