#pragma once
// Change events of the model: a record of int32 words whose first word is
// the event number, handed to every callback registered on that number.
#include <cstdint>

using DbEventCallback = void (*)(const int32_t* record, void* userData);

// Calls the callbacks of record[0], in the order they were added.
void DbEventNotify(const int32_t* record);
// A callback on an event number; the same callback and data twice are kept once.
void DbEventAddCallback(int32_t event, DbEventCallback callback, void* userData);
void DbEventRemoveCallback(int32_t event, DbEventCallback callback, void* userData);
