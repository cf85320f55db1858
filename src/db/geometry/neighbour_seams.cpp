// Weak stand-ins for services of subsystems not built yet: the load
// regions, the field clean-up, the connector groups and the solid-kernel link. A strong definition
// elsewhere takes their place.
#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_queries.h"
#include "db/geometry/model_rows.h"
#include "db/geometry/neighbour_seams.h"

__attribute__((weak)) int32_t DbRegionRemoveGeometry(int32_t, int32_t)
{
    return 0;
}

__attribute__((weak)) int32_t DbFieldsDetachCurve(int32_t id)
{
    mDbDetachElementsFromGeometry(2, id);
    mDbDetachNodesFromGeometry(2, id);
    DbRegionRemoveGeometry(2, id);
    mDbReleaseCurve(id);
    dbFieldsClearEntity(2, id);
    return 0;
}

__attribute__((weak)) int32_t DbFieldsDetachSurface(int32_t id)
{
    mDbDetachElementsFromGeometry(3, id);
    mDbDetachNodesFromGeometry(3, id);
    DbRegionRemoveGeometry(3, id);
    dbFieldsClearEntity(3, id);
    return 0;
}

__attribute__((weak)) int32_t DbConnectorAddToGroup(int32_t, int32_t)
{
    return 0;
}

__attribute__((weak)) int32_t EdsPsMarkerModelId()
{
    return 0;
}
