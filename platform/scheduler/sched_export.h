// Export macro of the scheduler core and the scheduler pieces: their names leave
// libquorvel-runtime.so under their plain C names.
#pragma once

#include "quorvel/export.h"

#define QV_SCHED_API extern "C" QV_DLL_EXPORT
