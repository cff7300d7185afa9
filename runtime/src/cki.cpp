// The runtime's user-thread key.
#include "runtime/src/cki.h"

#include "platform/scheduler/scheduler.h"

namespace VorneRuntime {

uint32_t Cki::qvthreadKeyItems = 0;

int Cki::CreateCKI()
{
    return QVThreadKeyCreate(&qvthreadKeyItems, nullptr) == 0 ? 0 : -1;
}

} // namespace VorneRuntime
