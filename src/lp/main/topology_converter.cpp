// Bare geometry named by its geometry id turned into something a pick list
// can name: the entity's label, the label of the curve that owns it as hard
// geometry, or a topological reference under a labelled parent (a curve
// that is edge h of surface s becomes s.h, and so on up to a solid).
#include "lp/main/entity_lookups.h"
#include "lp/main/lp_state.h"
#include "lp/scratch_block.h"

#include "db/geometry/geometry_queries.h"
#include "db/geometry/hard_geom_index.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/topology_lists.h"


namespace {

constexpr int32_t kNoLabel = -1;
constexpr int32_t kCurve = 3;
constexpr int32_t kSurface = 5;
constexpr int32_t kSolid = 7;
constexpr int32_t kPointClass = 0;
constexpr int32_t kCurveClass = 1;
constexpr int32_t kSurfaceWords = 17;
constexpr int32_t kSolidWords = 14;

// Owners of one entity kind and how to find the entity among one owner's
// children.
struct ParentKind {
    int32_t kind;
    int32_t none;
    int32_t noMemory;
    int32_t notChild;
    int32_t (*count)(int32_t id, int32_t* count);
    int32_t (*list)(int32_t id, int32_t n, int32_t* ids);
    // The 1-based sub-entity number of child under parent, or 0.
    int32_t (*position)(int32_t parent, int32_t child, int32_t* number);
};

// An int32 array of memory application 11.
class IdBlock : public LpScratchBlock {
public:
    explicit IdBlock(int32_t n) : LpScratchBlock(LpApplication, 4 * static_cast<uint64_t>(n > 0 ? n : 1)) {}
    int32_t* ids() const { return words(); }
};

// The last 1-based position of id among n ids, or 0.
int32_t lastPosition(const int32_t* ids, int32_t n, int32_t id)
{
    int32_t found = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (ids[i] == id)
            found = i + 1;
    }
    return found;
}

int32_t vertexOfCurve(int32_t curve, int32_t point, int32_t* number)
{
    int32_t ends[3] = {curve, 0, 0};
    if (const int32_t status = LpGetCurveIdList(ends, 2); status != 0)
        return status;
    *number = ends[2] == point ? 2 : ends[1] == point ? 1 : 0;
    return 0;
}

// The last position of child among the count entries that read fills into
// the id, sense and third arrays it is given.
template <typename Read>
int32_t positionAmong(int32_t count, int32_t child, int32_t* number, Read read)
{
    *number = 0;
    if (count <= 0)
        return 0;
    IdBlock ids(count), senses(count), third(count);
    if (!ids.ids() || !senses.ids() || !third.ids())
        return LpNoRoom;
    if (const int32_t status = read(ids.ids(), senses.ids(), third.ids()); status != 0)
        return status;
    *number = lastPosition(ids.ids(), count, child);
    return 0;
}

int32_t edgeOfSurface(int32_t surface, int32_t curve, int32_t* number)
{
    *number = 0;
    int32_t count = 0;
    if (const int32_t status = mDbGetSurfaceAttr(surface, &count); status != 0)
        return status;
    return positionAmong(count, curve, number, [&](int32_t* ids, int32_t* senses, int32_t* loops) {
        DbFaceEdgeIds request{surface, count, ids, senses, loops};
        return DbGetFaceEdge(&request);
    });
}

int32_t faceOfSolid(int32_t solid, int32_t surface, int32_t* number)
{
    *number = 0;
    int32_t count = 0;
    if (const int32_t status = DbGetNumberFacesOnBody(solid, &count); status != 0)
        return status;
    return positionAmong(count, surface, number, [&](int32_t* ids, int32_t* senses, int32_t*) {
        DbBodyFaceIds request{solid, count, ids, senses, nullptr};
        return DbGetBodyFace(&request);
    });
}

const ParentKind kCurvesOfPoint{kCurve,         14000283,           14000284, 14000285,
                                DbCountCurvesForPoint, DbGetCurvesForPoint, vertexOfCurve};
const ParentKind kSurfacesOfCurve{kSurface,        14000286,             14000287, 14000288,
                                  DbCountSurfacesForEdge, DbGetSurfacesForEdge, edgeOfSurface};
const ParentKind kSolidsOfSurface{kSolid,           14000289,              14000290, 14000291,
                                  DbCountSolidsForSurface, DbGetSolidsForSurface, faceOfSolid};

// The label of the curve that holds geometry g of a class as hard geometry.
bool hardGeometryLabel(int32_t geometryClass, int32_t g, int32_t* label)
{
    int32_t ownerClass = 0;
    int32_t owner = 0;
    if (mDbGetFirstHardGeomEntity(geometryClass, g, &ownerClass, &owner) != 0 || ownerClass != kCurveClass)
        return false;
    LpCurveRecord curve{};
    curve.words[0] = owner;
    if (LpGetCurveRecord(curve.words) != 0 || curve.words[1] == kNoLabel)
        return false;
    *label = curve.words[1];
    return true;
}

// Tries each parent in turn: the record becomes the parent with the
// sub-entity number pushed onto its path and is converted again; the first
// parent whose conversion succeeds wins, after a failure the record is put
// back as it was.
int32_t underParents(LpPickEntity* entity, int32_t g, const ParentKind& parents)
{
    int32_t n = 0;
    if (const int32_t status = parents.count(g, &n); status != 0)
        return status;
    if (n <= 0)
        return parents.none;
    IdBlock ids(n);
    if (!ids.ids())
        return parents.noMemory;
    if (const int32_t status = parents.list(g, n, ids.ids()); status != 0)
        return status;
    const LpPickEntity original = *entity;
    int32_t status = parents.notChild;
    for (int32_t i = 0; i < n; ++i) {
        int32_t number = 0;
        status = parents.position(ids.ids()[i], g, &number);
        if (status == 0 && number == 0)
            status = parents.notChild;
        if (status == 0) {
            *entity = LpPickEntity{original.column, parents.kind, -ids.ids()[i], number, original.sub1, original.sub2};
            status = LpGeometricTopologyConverter(entity);
            if (status == 0)
                return 0;
        }
        *entity = original;
    }
    return status;
}

int32_t pointLabel(int32_t g, int32_t* label)
{
    LpPointRecord point{};
    point.words[0] = g;
    const int32_t status = LpGetEntityRecord(point.words);
    *label = point.words[1];
    return status;
}

int32_t curveLabel(int32_t g, int32_t* label)
{
    LpCurveRecord curve{};
    curve.words[0] = g;
    const int32_t status = LpGetCurveRecord(curve.words);
    *label = curve.words[1];
    return status;
}

int32_t surfaceLabel(int32_t g, int32_t* label)
{
    int32_t surface[kSurfaceWords] = {g};
    const int32_t status = DbGetSurfaceById(surface);
    *label = surface[1];
    return status;
}

int32_t solidLabel(int32_t g, int32_t* label)
{
    int32_t solid[kSolidWords] = {g};
    const int32_t status = DbGetSolidById(solid);
    *label = solid[1];
    return status;
}

// How a kind of bare geometry is named: its own label, then the label of a
// curve that holds it as hard geometry (class -1: never), then its parents.
struct KindNaming {
    int32_t (*label)(int32_t g, int32_t* label);
    int32_t hardClass;
    const ParentKind* parents;
};

const KindNaming kNamings[] = {
    {pointLabel, kPointClass, &kCurvesOfPoint},
    {curveLabel, kCurveClass, &kSurfacesOfCurve},
    {surfaceLabel, -1, &kSolidsOfSurface},
};

} // namespace

extern "C" int32_t LpGeometricTopologyConverter(LpPickEntity* entity)
{
    if (entity->kind < 1 || entity->kind > 8)
        return 0;
    const int32_t g = -entity->id;
    int32_t label = kNoLabel;
    if (entity->kind >= kSolid) {
        if (const int32_t status = solidLabel(g, &label); status != 0)
            return status;
        if (label <= 0)
            return 14000292;
        entity->id = label;
        return 0;
    }
    const KindNaming& naming = kNamings[(entity->kind - 1) / 2];
    if (const int32_t status = naming.label(g, &label); status != 0)
        return status;
    if (label != kNoLabel) {
        entity->id = label;
        return 0;
    }
    if (naming.hardClass >= 0 && hardGeometryLabel(naming.hardClass, g, &label)) {
        entity->kind = kCurve;
        entity->id = label;
        return 0;
    }
    return underParents(entity, g, *naming.parents);
}
