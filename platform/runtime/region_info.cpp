// The unit statics, set once when the process heap reserves its units.
#include "platform/runtime/region_info.h"

namespace VorneRuntime {

uintptr_t RegionInfo::UnitInfo::heapStartAddress = 0;
size_t RegionInfo::UnitInfo::totalUnitCount = 0;

} // namespace VorneRuntime
