#pragma once
#include <cstdint>

// Integer handles for pointers, so that by-reference code and the command
// language can hold them. Handles start at 101 and are never given out again.
using Handle = int32_t;

// The new handle, or 0 when the registry cannot grow.
Handle utlhandleadd(void* pointer);
// Null for a handle below 101, beyond the last slot or released.
void* utlhandleget(Handle handle);
// 0 the slot was cleared; 1 the handle is below 101 or beyond the last slot.
int32_t utlhandlefree(Handle handle);
