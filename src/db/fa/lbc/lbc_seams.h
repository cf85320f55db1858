#pragma once
// Calls this layer makes into neighbours that are not built yet. Each has a
// weak stand-in that the neighbour's own definition replaces.
#include <cstdint>

// The id of the current viewport's group; 13000014 no viewport, 13000008 no
// active group. Stand-in: 0, group 0.
int32_t DbGetCurrentGroupId(int32_t* id);
// The named integer setting; 12002001 when there is none, 12002002 for one
// of another type. Stand-in: the settings list is empty (12002001).
int32_t EnvPrefGetInt(const char* name, int32_t* value);
