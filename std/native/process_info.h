// QV_OS_GetProcessInfoByPid with the start-time reader as a parameter: tests stand in for the
// process ending or its id being reused between the two reads that bracket the others.
#pragma once

#include <cstdint>

#include "std/native/process_impl_linux.h"

namespace Quorvel::Native {

using StartTimeReader = int64_t (*)(int32_t pid);

ProcessInfo* ReadProcessInfo(int32_t pid, StartTimeReader startTime);

} // namespace Quorvel::Native
