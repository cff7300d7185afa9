// Whether a test runs under an emulator (qemu-user, wine), where generated samples shrink.
#pragma once

namespace QvTest {

#if defined(QV_TEST_UNDER_EMULATOR)
inline constexpr bool UNDER_EMULATOR = true;
#else
inline constexpr bool UNDER_EMULATOR = false;
#endif

// The sample size for the host, or the smaller one under an emulator.
constexpr int SampleSize(int host, int emulated)
{
    return UNDER_EMULATOR ? emulated : host;
}

} // namespace QvTest
