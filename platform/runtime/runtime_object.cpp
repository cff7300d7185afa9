// The process's runtime object: parameters from the environment, read once.
#include "platform/runtime/runtime_object.h"

#include <cstdint>
#include <cstdlib>

#include "platform/runtime/cstring.h"
#include "platform/runtime/logger.h"

namespace VorneRuntime {
namespace {

} // namespace

bool ParseSizeSetting(const char* text, size_t& size)
{
    CString value(text);
    unsigned shift = 0;
    if (!value.IsEmpty()) {
        // Only these capitals are suffixes; any other last character stays in the text that must
        // pass the digit check.
        switch (value[value.Length() - 1]) {
            case 'K': shift = 10; break;
            case 'M': shift = 20; break;
            case 'G': shift = 30; break;
            default: break;
        }
    }
    CString digits = shift == 0 ? value : value.SubStr(0, value.Length() - 1);
    if (!CString::IsPosNumber(digits)) {
        return false;
    }
    const size_t number = CString::ParsePosNumFromEnv(digits);
    // The bound is checked before shifting, since bits shifted out would be lost silently: with a
    // 64-bit size_t and G, 2^34 is refused because 2^34 << 30 would be 2^64. "20M" passes and
    // gives 20 << 20 = 20971520.
    if (number == 0 || number > (SIZE_MAX >> shift)) {
        return false;
    }
    size = number << shift;
    return true;
}

namespace {

size_t SizeSetting(const char* name, size_t fallback)
{
    const char* text = std::getenv(name);
    size_t size = fallback;
    // An unset variable takes the fallback silently; only a set but unusable one is logged.
    if (text != nullptr && !ParseSizeSetting(text, size)) {
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true,
                                      "%s: \"%s\" is not a size (digits, optionally followed by K, M or G); "
                                      "the default %zu is used",
                                      name, text, fallback);
        size = fallback;
    }
    return size;
}

class ProcessRuntime final : public Runtime {
public:
    constexpr ProcessRuntime() = default;

    const RuntimeParam& GetRuntimeParam() const override
    {
        // Read on the first call and then kept, so later changes to the environment have no effect
        // and a bad value is reported once through this path.
        static const RuntimeParam param = ReadRuntimeParamFromEnvironment();
        return param;
    }
};

// Constant initialisation means the object, and the pointer to it below, are ready before any
// dynamic initialiser of another source file runs.
constinit ProcessRuntime g_processRuntime;

} // namespace

Runtime* Runtime::runtime = &g_processRuntime;

RuntimeParam ReadRuntimeParamFromEnvironment()
{
    RuntimeParam param;
    param.heapParam.maxCapacity = SizeSetting("VRT_HEAP_SIZE", HeapParam::DEFAULT_MAX_CAPACITY);
    param.gcParam.gcThreshold = SizeSetting("VRT_GC_THRESHOLD", GCParam{}.gcThreshold);
    const char* markPass = std::getenv("VRT_GC_MARK_PASS");
    // The null test comes first, so no CString is built from an unset variable.
    param.gcParam.markPass = markPass != nullptr && CString::ParseFlagFromEnv(CString(markPass));
    return param;
}

} // namespace VorneRuntime
