// The linkage of std.core's natives: C names exported from libquorvel-std-core.so, called by
// package code with the platform calling convention.
#pragma once

#include "quorvel/export.h"

#define QV_CORE_NATIVE extern "C" QV_DLL_EXPORT
