// The runtime's user-thread key.
#pragma once

#include <cstdint>

namespace VorneRuntime {

class Cki {
public:
    // Creates the key (no destructor): 0, or -1 when the scheduler has no key left.
    static int CreateCKI();
    static uint32_t qvthreadKeyItems;
};

} // namespace VorneRuntime
