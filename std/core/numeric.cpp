// Number natives: float text, integer powers, float hashes, byte swaps.
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "std/core/float_text.h"
#include "std/core/natives.h"
#include "std/core/natives_test_control.h"

namespace {

std::atomic<int64_t> g_failingFloatTexts{0};

// Takes one of the injected failures, if any is left.
bool TakeFloatTextFailure()
{
    int64_t left = g_failingFloatTexts.load(std::memory_order_relaxed);
    while (left > 0 && !g_failingFloatTexts.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    return left > 0;
}

} // namespace

void QvStandIn_FailNextFloatTexts(int64_t count)
{
    g_failingFloatTexts.store(count, std::memory_order_relaxed);
}

char* QV_CORE_Float64ToCPointer(double value)
{
    if (TakeFloatTextFailure()) {
        return nullptr;
    }
    char text[Quorvel::Core::FLOAT64_TEXT_MAX + 1];
    size_t length = Quorvel::Core::FormatFloat64(value, text);
    auto* block = static_cast<char*>(std::malloc(length + 1));
    if (block != nullptr) {
        std::memcpy(block, text, length + 1);
    }
    return block;
}

double QV_CORE_FastPowerDoubleInt64(double base, int64_t exponent)
{
    // The magnitude of a negative exponent is taken in unsigned arithmetic (Int64.Min included);
    // a negative power squares the reciprocal, so powers of two stay exact down to the subnormals.
    uint64_t magnitude = exponent < 0 ? 0 - static_cast<uint64_t>(exponent) : static_cast<uint64_t>(exponent);
    double factor = exponent < 0 ? 1.0 / base : base;
    double result = 1.0;
    while (magnitude != 0) {
        if ((magnitude & 1) != 0) {
            result *= factor;
        }
        magnitude >>= 1;
        if (magnitude != 0) {
            factor *= factor;
        }
    }
    return result;
}

int64_t QV_CORE_Float32ToHash(float value)
{
    return static_cast<int64_t>(std::bit_cast<uint32_t>(value));
}

int64_t QV_CORE_Float64ToHash(double value)
{
    return std::bit_cast<int64_t>(value);
}

uint16_t QV_Bswap16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t QV_Bswap32(uint32_t value)
{
    return __builtin_bswap32(value);
}

uint64_t QV_Bswap64(uint64_t value)
{
    return __builtin_bswap64(value);
}
