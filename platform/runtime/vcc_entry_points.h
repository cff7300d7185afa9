// The compiled-code entry points that package code calls, as this stand-in provides them
// (allocation, field access, pinning, types and dispatch, exceptions, stack traces). No
// collector: objects live until the process ends. Allocation never returns null: when memory
// cannot be had, the registered raiser is called with kind 0 (it throws); without one the
// process ends with a fatal line. The test controls: platform/runtime/vcc_test_control.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/vcc_records.h"
#include "quorvel/export.h"
#include "runtime/src/entry_points.h"

// The stand-in's own functions (not part of the system's surface).
#define QV_STANDIN_API extern "C" QV_DLL_EXPORT

// Registers an instance type info built by package code (a C++ template instantiation) under its
// template and type arguments; returns the instance already registered for them, if any, after
// completing it in place from `instance` when the runtime made it and no package described it
// yet. A record registered without a name gets "<template><<arguments>>", as made instances have.
QV_STANDIN_API TypeInfo* QvStandIn_InternTypeInfo(TypeInfo* instance);
