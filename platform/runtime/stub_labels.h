// The return-address labels of the runtime's stubs that this system does not carry (the C2R,
// exclusive and full exclusive stubs), and on x86-64 the small carriers that make them real
// return addresses: each calls function (argument) from a frame of its own whose pc is the label
// (for the C2R stub, strictly between its two labels).
#pragma once

#include <cstdint>

extern "C" {

extern const uint32_t unwindPCForExclusiveStub[];
extern const uint32_t unwindPCForExclusiveStubFull[];
extern const uint32_t unwindPCForC2RStubStart[];
extern const uint32_t unwindPCForC2RStubEnd[];

#if defined(__x86_64__)
void ExclusiveStubCarrier(void (*function)(void*), void* argument);
void ExclusiveStubFullCarrier(void (*function)(void*), void* argument);
void C2RStubCarrier(void (*function)(void*), void* argument);
#endif

} // extern "C"
