// The package heap of the entry-point stand-in: zero-filled blocks carved from chunks that stay
// reachable (and allocated) until the process ends, so that nothing is ever freed or moved.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VorneRuntime::StandIn {

// A zero-filled, 16-byte aligned block of size bytes, or null when memory cannot be had (also
// when an injected failure is pending).
void* HeapAllocate(size_t size);
int64_t HeapAllocatedBytes();
void HeapFailNext(int64_t count);

// Ends the process with a fatal line in the runtime log.
[[noreturn]] void Fatal(const char* message);

} // namespace VorneRuntime::StandIn
