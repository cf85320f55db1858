// Weak stand-ins for services of subsystems not built yet: the element and
// node tables, the load regions, the field clean-up and the solid-kernel
// link. A strong definition elsewhere takes their place.
#include "db/fem/geometry_detach.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/neighbour_seams.h"

namespace {
constexpr int32_t kNoElements = 13000041;
}

__attribute__((weak)) int32_t mDbDetachElementsFromGeometry(int32_t, int32_t)
{
    return 0;
}

__attribute__((weak)) int32_t mDbDetachNodesFromGeometry(int32_t, int32_t)
{
    return 0;
}

__attribute__((weak)) int32_t DbFCountElemsForGeometry(int32_t, int32_t, int32_t* count)
{
    *count = 0;
    return kNoElements;
}

__attribute__((weak)) int32_t DbRegionRemoveGeometry(int32_t, int32_t)
{
    return 0;
}

__attribute__((weak)) int32_t DbFieldsDetachCurve(int32_t id)
{
    mDbDetachElementsFromGeometry(2, id);
    mDbDetachNodesFromGeometry(2, id);
    return 0;
}

__attribute__((weak)) int32_t DbFieldsDetachSurface(int32_t id)
{
    mDbDetachElementsFromGeometry(3, id);
    mDbDetachNodesFromGeometry(3, id);
    return 0;
}

__attribute__((weak)) int32_t EdsPsMarkerModelId()
{
    return 0;
}
