// Weak stand-ins for services of subsystems not built yet: the connector
// groups and the solid-kernel link. A strong definition elsewhere takes
// their place.
#include "db/geometry/neighbour_seams.h"

__attribute__((weak)) int32_t DbConnectorAddToGroup(int32_t, int32_t)
{
    return 0;
}

__attribute__((weak)) int32_t EdsPsMarkerModelId()
{
    return 0;
}
