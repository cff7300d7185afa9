// Fatal: a level-7 line of the runtime log.
#include "platform/runtime/vcc_fatal.h"

#include <cstdlib>

#include "platform/runtime/logger.h"

namespace VorneRuntime::StandIn {

void Fatal(const char* message)
{
    Logger::GetLogger().FormatLog(RTLOG_FATAL, true, "%s", message);
    std::abort(); // the fatal level ends the process already
}

} // namespace VorneRuntime::StandIn
