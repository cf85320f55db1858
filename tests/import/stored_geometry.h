#pragma once
// What the open database holds under an imported curve's or surface's
// label: the stored blob's type (0 when nothing is stored under it) and a
// surface's boundary edge entries.
#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "sgm/db/stored_blobs.h"

#include <cstdint>
#include <vector>

namespace storedgeo {

inline int32_t CurveType(int label)
{
    int32_t id = 0;
    const int32_t* blob = nullptr;
    if (mDbGetCurveIdByLabel(label, &id) != 0 || SgmUGetCurveBlobById(id, &blob) != 0)
        return 0;
    return blob[0];
}

inline int32_t SurfaceType(int label)
{
    int32_t id = 0;
    const int32_t* blob = nullptr;
    if (mDbGetSurfaceIdByLabel(label, &id) != 0 || SgmUGetSurfaceBlobById(id, &blob) != 0)
        return 0;
    return blob[0];
}

inline std::vector<int32_t> Edges(int label)
{
    int32_t id = 0;
    std::vector<int32_t> e;
    if (mDbGetSurfaceIdByLabel(label, &id) == 0)
        geomrec::storedListWords(geom::kSurface, id, geomrec::kSurfaceEdgeCount,
                                 geomrec::kSurfaceEdges, geomrec::kEdgeEntrySize, e);
    return e;
}

} // namespace storedgeo
