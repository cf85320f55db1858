/*
 * Keeps group membership in two indexes per class, one keyed (group, entity) and one keyed
 * (entity, group). Adding and deleting change both, while the question which group an entity is in
 * reads only the second. Removing an entity from all groups repeats that question and a deletion
 * until no group is left.
 */
#include "db/geometry/geometry_groups.h"

#include "db/geometry/geometry_table.h"
#include "db/geometry/index_pair.h"
#include "db/fem/connector_access.h"
#include "db/util/store_status.h"

namespace {

constexpr int32_t kNoGroup = 13000008;

struct GroupIndexes {
    const GeomTable* table;
    const char* groupToEntity;
    const char* entityToGroup;
};

// The order is fixed: the macros below and removeFromAllGroups pick entries by position, 0 to 3
// being points, curves, surfaces and solids.
const GroupIndexes kGroups[] = {
    {&geom::kPoint, "group_point", "point_group"},       {&geom::kCurve, "group_curve", "curve_group"},
    {&geom::kSurface, "group_surface", "surface_group"}, {&geom::kSolid, "group_solid", "solid_group"},
    {&geom::kPlane, "group_plane", "plane_group"},       {&geom::kVector, "group_vector", "vector_group"},
};

int32_t addToGroup(const GroupIndexes& g, int32_t groupId, int32_t id, int32_t value)
{
    const int32_t forward[2] = {groupId, id};
    const int32_t mirror[2] = {id, groupId};
    // The value is stored with the forward entry only; the mirror carries none.
    return dbIndexPairInsert(dbClassIndex(g.table->classNumber, g.groupToEntity), forward, &value,
                             dbClassIndex(g.table->classNumber, g.entityToGroup), mirror, nullptr);
}

int32_t deleteFromGroup(const GroupIndexes& g, int32_t groupId, int32_t id)
{
    const int32_t forward[2] = {groupId, id};
    if (const int32_t st = dbIndexDelete(dbClassIndex(g.table->classNumber, g.groupToEntity), forward); st != 0) {
        // A missing forward entry becomes the class's own code, and the mirror is then not
        // touched.
        return st == kDbNotFound ? g.table->notFound : st;
    }
    const int32_t mirror[2] = {id, groupId};
    return dbIndexDelete(dbClassIndex(g.table->classNumber, g.entityToGroup), mirror);
}

int32_t groupOf(const GroupIndexes& g, int32_t id, int32_t* groupId)
{
    // The search starts at the lowest possible pair of the entity. With entity 7 in groups 3 and 5
    // it finds (7, 3); with 7 in no group it may land on (8, 2), whose first word shows that it
    // belongs to another entity.
    const int32_t probe[2] = {id, 0};
    int32_t key[2] = {0, 0};
    const int32_t st =
        dbIndexSearch(dbClassIndex(g.table->classNumber, g.entityToGroup), kDbIndexFirstAtOrAbove, probe, key, nullptr);
    if (st == kDbNotFound || (st == 0 && key[0] != id)) {
        return kNoGroup;
    }
    if (st == 0) {
        *groupId = key[1];
    }
    return st;
}

} // namespace

#define F7_GEOM_GROUP_ADD_BODY(E, I)                                                                                 \
    int32_t mDbAdd##E##ToGroup(int32_t groupId, int32_t id, int32_t value)                                           \
    {                                                                                                                \
        return addToGroup(kGroups[I], groupId, id, value);                                                           \
    }
#define F7_GEOM_GROUP_LINK_BODIES(E, I)                                                                              \
    int32_t mDbDelete##E##FromGroup(int32_t groupId, int32_t id) { return deleteFromGroup(kGroups[I], groupId, id); } \
    int32_t mDbGet##E##Group(int32_t id, int32_t* groupId) { return groupOf(kGroups[I], id, groupId); }

F7_GEOM_GROUP_ADD_BODY(Point, 0)
F7_GEOM_GROUP_ADD_BODY(Curve, 1)
F7_GEOM_GROUP_ADD_BODY(Surface, 2)
F7_GEOM_GROUP_ADD_BODY(Solid, 3)
F7_GEOM_GROUP_ADD_BODY(Plane, 4)
F7_GEOM_GROUP_ADD_BODY(Vector, 5)
F7_GEOM_GROUP_LINK_BODIES(Point, 0)
F7_GEOM_GROUP_LINK_BODIES(Curve, 1)
F7_GEOM_GROUP_LINK_BODIES(Surface, 2)
F7_GEOM_GROUP_LINK_BODIES(Solid, 3)

int32_t mDbAddConnectorToGroup(const int32_t reference[3], int32_t groupId)
{
    constexpr int32_t kConnectorKind = 179;
    return reference[0] == kConnectorKind ? DbConnectorAddToGroup(reference[1], groupId) : 0;
}

namespace geom {

int32_t removeFromAllGroups(int32_t classNumber, int32_t id)
{
    // Planes and vectors, at positions 4 and 5, are not handled here and give 0.
    if (classNumber < 0 || classNumber > 3) {
        return 0;
    }
    const GroupIndexes& g = kGroups[classNumber];
    // Each round deletes the pair just found, so the next search yields the next group. A failed
    // deletion must return, or the same pair could be found again without end.
    for (;;) {
        int32_t groupId = 0;
        const int32_t st = groupOf(g, id, &groupId);
        if (st == kNoGroup) {
            return 0;
        }
        if (st != 0) {
            return st;
        }
        if (const int32_t del = deleteFromGroup(g, groupId, id); del != 0) {
            return del;
        }
    }
}

} // namespace geom
