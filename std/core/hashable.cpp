// wyhash, the float hashes and the Hashable and Hasher interface records.
#include "std/core/hashable.h"

#include "std/core/natives.h"

namespace Quorvel::Core {

// Hashes inputs of over 16 bytes block by block, strings through the inline wyhash and floats
// through wyrand, and defines the two interface records.
QV_DEFINE_INTERFACE(Hashable);
QV_DEFINE_INTERFACE(Hasher);

Int64 wyhashLong(const UInt8* p, UInt64 n, UInt64 seed)
{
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
    // i is now 1 to 16, so these reads may reach back into mixed bytes: n = 20 leaves i = 4 and
    // reads bytes 4 to 19.
    return Detail::WyhashFinish(r8(p + i - 16), r8(p + i - 8), seed, n);
}

Int64 String::hashCode() const
{
    return wyhash(myData, start, length, 0);
}

Int64 floatHashCode(Float64 value)
{
    // -0.0 equals 0.0 but differs in its bits, so both are hashed as 0.
    return wyrand(value == 0.0 ? 0 : QV_CORE_Float64ToHash(value));
}

Int64 floatHashCode(Float32 value)
{
    return wyrand(value == 0.0f ? 0 : QV_CORE_Float32ToHash(value));
}

} // namespace Quorvel::Core
