#pragma once
// Services of neighbouring subsystems that the geometry deletions call and
// that are not built yet. Each has a weak stand-in that does nothing; the
// owning subsystem's definition replaces it at link time.
#include <cstdint>

// Adds a connector to a group.
int32_t DbConnectorAddToGroup(int32_t id, int32_t groupId);
// The CAD model that carries the marker model name; 0 when none.
int32_t EdsPsMarkerModelId();
