// Formatted output into byte strings: vsnprintf_s, vsnprintf_truncated_s, vsprintf_s and
// their variadic twins.
#include "edgeguard/edgeguard.h"
#include "platform/edgeguard/brindle_engines.h"

namespace {

// A capacity of zero leaves no room even for the terminator, and one above the limit is refused;
// in both cases dest is never written.
bool CapacityValid(size_t destMax)
{
    return destMax != 0 && destMax <= BRINDLE_MEM_MAX_LEN;
}

// The argument failure: dest gets an empty string when it can hold one.
int RefuseArguments(char* dest, size_t destMax)
{
    if (dest != nullptr && CapacityValid(destMax))
        dest[0] = '\0';
    return -1;
}

// Formats from a copy of argList, so the caller's list is not consumed here. The capacity includes
// the terminator.
int CallEngine(char* dest, size_t capacity, const char* format, va_list argList)
{
    va_list ap;
    va_copy(ap, argList);
    int result = BrindleVsnprintfImpl(dest, capacity, format, ap);
    va_end(ap);
    return result;
}

} // namespace

extern "C" int vsnprintf_s(char* dest, size_t destMax, size_t count, const char* format, va_list argList)
{
    // A count over the limit is refused even when dest itself is usable, and dest is then emptied.
    if (count > BRINDLE_MAX_COUNT || !CapacityValid(destMax) || dest == nullptr || format == nullptr)
        return RefuseArguments(dest, destMax);
    // Here count is the tighter bound: with destMax 10 and count 3, the engine gets capacity 4,
    // and "hello" leaves "hel" and returns -1. Since count is below destMax, count + 1 cannot
    // overflow or pass the end of dest.
    if (count < destMax) {
        int result = CallEngine(dest, count + 1, format, argList);
        // Tested ahead of the general failure, which would erase the shortened text.
        if (result == BRINDLE_PRINT_TRUNCATED)
            return -1; // dest keeps the first count characters
        if (result < 0) {
            dest[0] = '\0';
            return -1;
        }
        return result;
    }
    int result = CallEngine(dest, destMax, format, argList);
    if (result < 0) {
        dest[0] = '\0';
        return -1;
    }
    return result;
}

extern "C" int snprintf_s(char* dest, size_t destMax, size_t count, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int result = vsnprintf_s(dest, destMax, count, format, ap);
    va_end(ap);
    return result;
}

extern "C" int vsnprintf_truncated_s(char* dest, size_t destMax, const char* format, va_list argList)
{
    if (!CapacityValid(destMax) || dest == nullptr || format == nullptr)
        return RefuseArguments(dest, destMax);
    int result = CallEngine(dest, destMax, format, argList);
    // Truncation counts as success here: the result is the number of characters that fit beside
    // the terminator, so destMax 8 gives 7.
    if (result == BRINDLE_PRINT_TRUNCATED)
        return static_cast<int>(destMax - 1);
    if (result < 0) {
        dest[0] = '\0';
        return -1;
    }
    return result;
}

extern "C" int snprintf_truncated_s(char* dest, size_t destMax, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int result = vsnprintf_truncated_s(dest, destMax, format, ap);
    va_end(ap);
    return result;
}

extern "C" int vsprintf_s(char* dest, size_t destMax, const char* format, va_list argList)
{
    if (!CapacityValid(destMax) || dest == nullptr || format == nullptr)
        return RefuseArguments(dest, destMax);
    int result = CallEngine(dest, destMax, format, argList);
    // No shortened text is kept on a negative result, unlike in vsnprintf_truncated_s.
    if (result < 0) {
        dest[0] = '\0';
        return -1;
    }
    return result;
}
