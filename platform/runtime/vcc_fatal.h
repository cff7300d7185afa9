// The fatal end of the entry-point stand-in: one line in the runtime log, then the process ends.
#pragma once

namespace VorneRuntime::StandIn {

[[noreturn]] void Fatal(const char* message);

} // namespace VorneRuntime::StandIn
