// wyhash, the float hashes and the Hashable and Hasher interface records.
#include "std/core/hashable.h"

#include "platform/natives/natives.h"

namespace Quorvel::Core {

QV_DEFINE_INTERFACE(Hashable);
QV_DEFINE_INTERFACE(Hasher);

Int64 wyhash(const UInt8* p, Int64 length, UInt64 seed)
{
    const auto n = static_cast<UInt64>(length);
    // Seed 0 (every String hash) starts from the constant this step gives it.
    constexpr UInt64 kZeroSeedStart = mix(SECRET0, SECRET1);
    seed = seed == 0 ? kZeroSeedStart : seed ^ mix(seed ^ SECRET0, SECRET1);
    if (n == 0) {
        return static_cast<Int64>(seed);
    }
    UInt64 a;
    UInt64 b;
    if (n <= 3) {
        a = (UInt64{p[0]} << 16) | (UInt64{p[n >> 1]} << 8) | p[n - 1];
        b = 0;
    } else if (n == 4) {
        a = b = r4(p);
    } else if (n <= 7) {
        a = r4(p);
        b = r4(p + n - 4);
    } else if (n <= 16) {
        a = r8(p);
        b = r8(p + n - 8);
    } else {
        UInt64 i = n;
        if (i > 48) {
            UInt64 see1 = seed;
            UInt64 see2 = seed;
            do {
                seed = mix(r8(p) ^ SECRET1, r8(p + 8) ^ seed);
                see1 = mix(r8(p + 16) ^ SECRET2, r8(p + 24) ^ see1);
                see2 = mix(r8(p + 32) ^ SECRET3, r8(p + 40) ^ see2);
                p += 48;
                i -= 48;
            } while (i > 48);
            seed ^= see1 ^ see2;
        }
        while (i > 16) {
            seed = mix(r8(p) ^ SECRET1, r8(p + 8) ^ seed);
            i -= 16;
            p += 16;
        }
        a = r8(p + i - 16);
        b = r8(p + i - 8);
    }
    a ^= SECRET1;
    b ^= seed;
    return static_cast<Int64>(mix(a ^ SECRET0 ^ n, b ^ SECRET1));
}

Int64 String::hashCode() const
{
    return wyhash(myData, start, length, 0);
}

Int64 floatHashCode(Float64 value)
{
    return wyrand(value == 0.0 ? 0 : QV_CORE_Float64ToHash(value));
}

Int64 floatHashCode(Float32 value)
{
    return wyrand(value == 0.0f ? 0 : QV_CORE_Float32ToHash(value));
}

} // namespace Quorvel::Core
