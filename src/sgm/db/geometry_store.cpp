#include "sgm/db/geometry_store.h"

#include <algorithm>
#include <vector>

#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"

namespace {

using namespace geomrec;

// A solid without face topology reports the twelve edges of its parameter box.
constexpr int32_t kParametricSolidEdges = 12;

// Distinct ids in order of first occurrence.
void distinct(std::vector<int32_t>& ids)
{
    std::vector<int32_t> seen;
    for (const int32_t v : ids) {
        if (std::find(seen.begin(), seen.end(), v) == seen.end()) {
            seen.push_back(v);
        }
    }
    ids.swap(seen);
}

// The distinct users of an entity (kinds 0 point, 1 curve).
int32_t countDistinct(int32_t kind, int32_t id, int32_t* count)
{
    std::vector<int32_t> ids;
    const int32_t st = storedUsers(kind, id, ids);
    distinct(ids);
    *count = st == 0 ? static_cast<int32_t>(ids.size()) : 0;
    return st;
}

int32_t copyDistinct(int32_t kind, int32_t id, int32_t n, int32_t* out)
{
    std::vector<int32_t> ids;
    if (const int32_t st = storedUsers(kind, id, ids); st != 0) {
        return st;
    }
    distinct(ids);
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(ids.size()); ++i) {
        out[i] = ids[i];
    }
    return 0;
}

// The distinct edge curves of a solid's faces, in order of first occurrence.
int32_t solidEdges(int32_t solidId, std::vector<int32_t>& edges, bool& parametric)
{
    std::vector<int32_t> faces;
    if (const int32_t st = storedParts(3, solidId, faces); st != 0) {
        return st;
    }
    parametric = faces.empty();
    edges.clear();
    for (const int32_t face : faces) {
        std::vector<int32_t> curves;
        if (const int32_t st = storedParts(2, face, curves); st != 0) {
            return st;
        }
        edges.insert(edges.end(), curves.begin(), curves.end());
    }
    distinct(edges);
    return 0;
}

} // namespace

int32_t DbDeleteAllCadModels()
{
    for (;;) {
        int32_t id = 0;
        if (mDbGetFirstModelId(&id) != 0) {
            return 0;
        }
        DbPersistentPtr p{};
        if (const int32_t st = mDbLookupModelKeyId(id, &p); st != 0) {
            return st;
        }
        if (const int32_t st = dbDestroyRecord(geom::kCadModel.classNumber, &p); st != 0) {
            return st;
        }
    }
}

int32_t DbGetNumberEdgesOnSolid(int32_t solidId, int32_t* count)
{
    *count = 0;
    std::vector<int32_t> edges;
    bool parametric = false;
    if (const int32_t st = solidEdges(solidId, edges, parametric); st != 0) {
        return st;
    }
    *count = parametric ? kParametricSolidEdges : static_cast<int32_t>(edges.size());
    return 0;
}

int32_t DbGetBodyEdge(DbBodyEdgeRecord* record)
{
    std::vector<int32_t> edges;
    bool parametric = false;
    if (const int32_t st = solidEdges(record->solidId, edges, parametric); st != 0) {
        return st;
    }
    for (int32_t i = 0; i < record->count; ++i) {
        record->edges[i] = i < static_cast<int32_t>(edges.size()) ? edges[i] : 0;
        record->values[i] = 0;
    }
    return 0;
}

int32_t DbDeleteFromSurfaceBody(int32_t surfaceId, int32_t solidId)
{
    return dbRemoveSurfaceSolid(surfaceId, solidId);
}

int32_t DbCountSurfacesForEdge(int32_t curveId, int32_t* count)
{
    return countDistinct(1, curveId, count);
}

int32_t DbGetSurfacesForEdge(int32_t curveId, int32_t n, int32_t* ids)
{
    return copyDistinct(1, curveId, n, ids);
}

int32_t DbCountCurvesForPoint(int32_t pointId, int32_t* count)
{
    return countDistinct(0, pointId, count);
}

int32_t DbGetCurvesForPoint(int32_t pointId, int32_t n, int32_t* ids)
{
    return copyDistinct(0, pointId, n, ids);
}
