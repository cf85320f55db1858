#pragma once
// Group membership of geometry: (group, entity) -> value and the mirror
// (entity, group) for points, curves, surfaces, solids, planes and vectors.
#include <cstdint>

#define F7_GEOM_GROUP_ADD(E) int32_t mDbAdd##E##ToGroup(int32_t groupId, int32_t id, int32_t value);
#define F7_GEOM_GROUP_LINKS(E)                                                                                       \
    int32_t mDbDelete##E##FromGroup(int32_t groupId, int32_t id);                                                    \
    int32_t mDbGet##E##Group(int32_t id, int32_t* groupId);

F7_GEOM_GROUP_ADD(Point)
F7_GEOM_GROUP_ADD(Curve)
F7_GEOM_GROUP_ADD(Surface)
F7_GEOM_GROUP_ADD(Solid)
F7_GEOM_GROUP_ADD(Plane)
F7_GEOM_GROUP_ADD(Vector)
F7_GEOM_GROUP_LINKS(Point)
F7_GEOM_GROUP_LINKS(Curve)
F7_GEOM_GROUP_LINKS(Surface)
F7_GEOM_GROUP_LINKS(Solid)

// An entity reference (kind, id, value) of kind 179 names a connector, which
// joins the group through the connector table.
int32_t mDbAddConnectorToGroup(const int32_t reference[3], int32_t groupId);

namespace geom {
// Removes the entity of a class (0 to 3) from every group it is in; the
// first failure other than "in no group" (13000008) is returned.
int32_t removeFromAllGroups(int32_t classNumber, int32_t id);
} // namespace geom
