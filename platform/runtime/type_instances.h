// The type infos the runtime made or registered at run time (instances of templates).
#pragma once

#include <vector>

#include "runtime/src/type_info.h"

namespace VorneRuntime::StandIn {

std::vector<const TypeInfo*> RuntimeTypeInstances();

} // namespace VorneRuntime::StandIn
