// Memory the program leaves to the process exit. When qvcompat runs as the program, freeing
// the front-end instances and the diff just before exit is work the system redoes anyway, so
// main turns retention on and ReleaseOrRetain keeps those objects (reachable, for leak checkers)
// instead of destroying them. In-process callers (tests, benchmarks) leave it off and every
// object is destroyed at once, as before.
#pragma once

#include <cstddef>
#include <memory>

// Turns retention on for the rest of the process; only main calls it.
void RetainReleasedObjectsUntilExit();
bool RetainsReleasedObjectsUntilExit();
// How many objects are kept so far.
std::size_t RetainedObjectCount();
// Memory outside the heap that retained objects point from (a node arena's mapping): a leak
// checker scans it for pointers like a global from now on. Does nothing without a leak checker.
void RetainMappedRange(const void* begin, std::size_t size);
// Gives the whole pages of the retained mapped ranges back to the system, on a few threads at
// once: the exit would free them on one thread, after the output is written, while the caller
// waits. The ranges read as zero afterwards, so only main calls it, after the run. Does nothing
// (false) with a leak checker, which scans the ranges at exit.
bool DropRetainedMappedRanges();

namespace ExitRetentionDetail {
// Keeps `object` reachable, and alive, until exit.
void Retain(void* object);
} // namespace ExitRetentionDetail

// Destroys `object` now, or keeps it until the process exits when retention is on.
template <typename T>
void ReleaseOrRetain(std::unique_ptr<T> object)
{
    if (object && RetainsReleasedObjectsUntilExit()) {
        ExitRetentionDetail::Retain(object.release());
    } else {
        object.reset();
    }
}
