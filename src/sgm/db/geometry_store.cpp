/*
 * Passes a surface-solid removal on and returns its status unchanged.
 */
#include "sgm/db/geometry_store.h"

#include "db/geometry/geometry_references.h"

int32_t DbDeleteFromSurfaceBody(int32_t surfaceId, int32_t solidId)
{
    return dbRemoveSurfaceSolid(surfaceId, solidId);
}
