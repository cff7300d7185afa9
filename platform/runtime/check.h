// Invariant checks of the runtime core, reported through the runtime log.
//   VRT_CHECK(cond): when cond is false, "Check failed: <cond as written>" at level 7.
//   VRT_CHECK_DETAIL(cond, format, ...): "Check failed: <cond>" at level 6, then the given
//   fatal line at level 7.
#pragma once

#include "platform/runtime/logger.h"

#define VRT_CHECK(cond)                                                                                          \
    do {                                                                                                         \
        if (__builtin_expect(!(cond), 0)) {                                                                      \
            ::VorneRuntime::Logger::GetLogger().FormatLog(::VorneRuntime::RTLOG_FATAL, true, "Check failed: %s", \
                                                          #cond);                                                \
            __builtin_unreachable();                                                                             \
        }                                                                                                        \
    } while (0)

#define VRT_CHECK_DETAIL(cond, ...)                                                                             \
    do {                                                                                                        \
        if (__builtin_expect(!(cond), 0)) {                                                                     \
            ::VorneRuntime::Logger::GetLogger().FormatLog(::VorneRuntime::RTLOG_FAIL, true, "Check failed: %s", \
                                                          #cond);                                               \
            ::VorneRuntime::Logger::GetLogger().FormatLog(::VorneRuntime::RTLOG_FATAL, true, __VA_ARGS__);      \
            __builtin_unreachable();                                                                            \
        }                                                                                                       \
    } while (0)
