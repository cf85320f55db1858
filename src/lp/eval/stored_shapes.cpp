// Record lookups of stored geometry and the topology lists below a surface
// or a solid, for the item evaluators.
#include "lp/eval/stored_shapes.h"

#include "db/geometry/geometry_by_label.h"
#include "db/geometry/geometry_queries.h"
#include "lp/main/entity_lookups.h"
#include "lp/main/lp_state.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/topology_lists.h"
#include "utilities/memory/tracked_alloc.h"

namespace lpeval {

// The caller puts the key into record first, the id in word 0 or the label in word 1, and the
// answer overwrites it. record must have room for the whole entity, for example 17 words for a
// curve read by id and 10 for a point.
int32_t lookupStored(Shape shape, bool byId, int32_t* record)
{
    switch (shape) {
    case Shape::Point:
        return byId ? LpGetEntityRecord(record) : LpGetLabelRecord(record);
    case Shape::Curve:
        return byId ? LpGetCurveRecord(record) : DbGetCurveByLabel(record);
    case Shape::Surface:
        return byId ? DbGetSurfaceById(record) : DbGetSrfByLabel(record);
    case Shape::Solid:
        return byId ? DbGetSolidById(record) : DbGetSolidByLabel(record);
    case Shape::Vector:
        return byId ? DbGetVectorById(record) : DbGetVectorByLabel(record);
    case Shape::Plane:
        return byId ? DbGetPlaneById(record) : DbGetPlaneByLabel(record);
    }
    return 0;
}

SubEntityList::~SubEntityList()
{
    for (int32_t* block : blocks_)
        MemFree(LpApplication, block, __FILE__, __LINE__);
}

// Shapes other than Surface are counted as solids, so callers pass only these two.
int32_t SubEntityList::count(Shape shape, int32_t id, int32_t* count)
{
    return shape == Shape::Surface ? mDbGetSurfaceAttr(id, count) : DbGetNumberFacesOnBody(id, count);
}

// Meant for one call per object: the requests below use the first blocks, while a further call
// would add its own behind them.
int32_t SubEntityList::read(Shape shape, int32_t id, int32_t count, int32_t noMemory)
{
    const bool surface = shape == Shape::Surface;
    // A surface request fills three parallel arrays and a solid request two. With count 5 each
    // array takes 20 bytes.
    for (int32_t i = 0; i < (surface ? 3 : 2); ++i) {
        auto* block =
            static_cast<int32_t*>(MemAlloc(LpApplication, static_cast<uint64_t>(count) * 4, __FILE__, __LINE__));
        if (!block)
            return noMemory;
        // Recorded at once, so that the destructor also frees the first arrays when a later one
        // cannot be taken.
        blocks_.push_back(block);
    }
    if (surface) {
        // The first array receives the ids, which is why id() reads blocks_[0].
        DbFaceEdgeIds request{id, count, blocks_[0], blocks_[1], blocks_[2]};
        return DbGetFaceEdge(&request);
    }
    DbBodyFaceIds request{id, count, blocks_[0], blocks_[1], nullptr};
    return DbGetBodyFace(&request);
}

} // namespace lpeval
