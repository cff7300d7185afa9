// Slot states of the standard library's array-based blocking queue: a malloc'd byte per slot,
// read, written and compared-and-swapped with sequentially consistent ordering. The package
// keeps every index within the size it created and frees the array with free.
#pragma once

#include <cstdint>

#include "std/native/native_api.h"

// size zero bytes; null when size < 1 or out of memory.
QV_STD_NATIVE_API uint8_t* QvStdSyncStateInit(int64_t size);
// state[index], then a full fence.
QV_STD_NATIVE_API uint8_t QvStdSyncStateLoad(uint8_t* state, int64_t index);
// A full fence, then state[index] = value.
QV_STD_NATIVE_API void QvStdSyncStateStore(uint8_t* state, int64_t index, uint8_t value);
// True when state[index] was expected and is now desired; a full fence follows either way.
QV_STD_NATIVE_API bool QvStdSyncStateCas(uint8_t* state, int64_t index, uint8_t expected, uint8_t desired);
