// The mesh utilities' database reads, repacked over the element-property,
// topology, element and laminate readers.
#include "elements/mesh/mesh_db_services.h"

#include "db/fa/ep/elem_props.h"
#include "db/fa/mp/laminate.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/sel_elem_types.h"
#include "db/pref/analysis_codes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kNoRegion = 13000119;
// Layout of the element record: word 0 takes the id in, word 1 holds the node count, nodes take
// the 64 words from 3 to 66, and topology, geometry kind and geometry id follow at 67 to 69.
constexpr int32_t kInfoWords = 72;
constexpr int32_t kInfoNodes = 3;
constexpr int32_t kInfoTopology = 67;
constexpr int32_t kInfoGeometryKind = 68;
constexpr int32_t kInfoGeometryId = 69;
constexpr int32_t kInfoMaxNodes = 64;

// The region of an element's geometry when it offers the element's topology.
int32_t geometryRegion(const int32_t* info, int32_t* region)
{
    *region = 0;
    // Region 0 with status 0 is the answer for an element without geometry, for geometry without a
    // region, and for a region whose selected types do not include the element's topology.
    if (info[kInfoGeometryKind] <= 0 || info[kInfoGeometryId] <= 0) return 0;
    int32_t candidate = 0;
    const int32_t st = DbGetPhysPropRegionOfEntity(info[kInfoGeometryKind], info[kInfoGeometryId], &candidate);
    if (st != 0 || candidate <= 0) return st == kNoRegion ? 0 : st;
    int32_t rows = 0;
    DbElemTopoCount(&rows);
    std::vector<int32_t> topologies(static_cast<size_t>(std::max(rows, 1)));
    int32_t count = 0;
    if (DbFGetSelElemTopologies(candidate, &count, topologies.data()) != 0) return 0;
    if (std::find(topologies.begin(), topologies.begin() + count, info[kInfoTopology]) != topologies.begin() + count)
        *region = candidate;
    return 0;
}

} // namespace

extern "C" {

int32_t DB_COUNT_PROP_REGIONS(int32_t* count)
{
    *count = 0;
    return fcntrgid(count);
}

int32_t DB_GET_PROP_REGION_IDS(const int32_t* n, int32_t* ids)
{
    return DbGetPhysPropRegionIds(*n, ids);
}

int32_t DB_GET_REGION_PROP_VALUE(const int32_t* regionId, const int32_t* wordId, int32_t* referencedId,
                                 int32_t* dataType, int32_t* intValue, float* reals, char* text, int32_t* frameId,
                                 int32_t* otherInt, int32_t* fieldId, int32_t textLength)
{
    char stored[32] = {};
    const int32_t st = DbGetPhysPropValue(*regionId, *wordId, referencedId, dataType, fieldId, reals, stored,
                                          frameId, intValue, otherInt);
    // A failed read leaves text as it was, and a null text is allowed. Otherwise the value is
    // padded with blanks to textLength or cut to it, without a NUL: STEEL in 8 characters becomes
    // STEEL and three blanks.
    if (st == 0 && text && textLength > 0) {
        const size_t used = strnlen(stored, sizeof stored);
        std::memset(text, ' ', static_cast<size_t>(textLength));
        std::memcpy(text, stored, std::min(used, static_cast<size_t>(textLength)));
    }
    return st;
}

int32_t DB_COUNT_REGION_PROPS(const int32_t* regionId, int32_t* count)
{
    *count = 0;
    return DbCountPhysPropValues(*regionId, count);
}

int32_t DB_GET_REGION_PROP_IDS(const int32_t* count, const int32_t* regionId, int32_t* ids)
{
    return DbGetPhysPropValueWords(*count, *regionId, ids);
}

int32_t DB_GET_LAMINATE_MATERIALS(const int32_t* capacity, const int32_t* materialId, int32_t* count,
                                  int32_t* materialIds)
{
    *count = 0;
    int32_t layers = 0;
    // A material that is no laminate, or whose layers cannot be read, gives count 0 with status 0,
    // so callers need to look only at count.
    if (*capacity <= 0 || DbFCountLaminateLayers(*materialId, &layers) != 0 || layers <= 0) return 0;
    // Zero-filled so that entries the reader leaves unwritten are passed over below. Materials
    // beyond capacity are dropped without a sign in the status.
    std::vector<int32_t> ids(static_cast<size_t>(std::max(layers, *capacity)), 0);
    if (DbGetUniqueLamPliesByIds(*materialId, static_cast<int32_t>(ids.size()), ids.data()) != 0) return 0;
    for (int32_t id : ids) {
        if (id <= 0) continue;
        if (*count == *capacity) break;
        materialIds[(*count)++] = id;
    }
    return 0;
}

int32_t DB_GET_LAYER_ANGLE_GLOBAL(const int32_t* materialId, const int32_t* layer, float* angle)
{
    return DbGetLamPlyOrientation(*materialId, *layer, angle);
}

int32_t DB_GET_LAYER_ANGLE_LOCAL(const int32_t* materialId, const int32_t* layer, float* angle)
{
    return DbGetLamLayerOrientation(*materialId, *layer, angle);
}

int32_t DB_GET_TOPO_SHAPES(const int32_t* n, const int32_t* topologyIds, int32_t* shapes, int32_t* nodeCounts)
{
    if (*n <= 0) return 0;
    // The ids are copied because a caller may pass one array as both topologyIds and shapes, as
    // FEM_U_ELEM_MATL_ORIENT does; results could otherwise overwrite ids still to be read.
    const std::vector<int32_t> ids(topologyIds, topologyIds + *n);
    return DbElemTopoShapesAndCounts(*n, ids.data(), shapes, nodeCounts);
}

// Each element gets its own answer: its region, 0 for none, or -1 when a read failed. A failure
// does not stop the loop, and the status returned is that of the last element that failed.
int32_t DB_GET_ELEM_PROP_REGIONS(const int32_t* n, const int32_t* elementIds, int32_t* regionIds)
{
    int32_t status = 0;
    for (int32_t i = 0; i < *n; ++i) {
        int32_t info[kInfoWords] = {};
        info[0] = elementIds[i];
        int32_t st = mDbGetElementInfo(info);
        if (st != 0) {
            regionIds[i] = -1;
            status = st;
            continue;
        }
        int32_t region = 0;
        st = DbGetPhysPropRegionOfElem(elementIds[i], &region);
        // A region set on the element itself wins; the geometry is asked only when there is none.
        if (st == kNoRegion || (st == 0 && region <= 0)) st = geometryRegion(info, &region);
        if (st != 0) {
            region = -1;
            status = st;
        }
        regionIds[i] = region;
    }
    return status;
}

int32_t DB_GET_ELEMS_TOPO_NODES(const int32_t* n, const int32_t* slots, const int32_t* elementIds,
                                int32_t* topologyIds, int32_t* geometryKinds, int32_t* geometryIds,
                                int32_t* nodeIds)
{
    for (int32_t i = 0; i < *n; ++i) {
        int32_t info[kInfoWords] = {};
        info[0] = elementIds[i];
        int32_t* nodes = nodeIds + static_cast<size_t>(i) * *slots;
        // Clears the slots first, so those past the node count read as 0, which regionVectors
        // takes as no node.
        std::fill(nodes, nodes + *slots, 0);
        if (mDbGetElementInfo(info) != 0) info[kInfoTopology] = info[kInfoGeometryKind] = info[kInfoGeometryId] = 0;
        topologyIds[i] = info[kInfoTopology];
        geometryKinds[i] = info[kInfoGeometryKind];
        geometryIds[i] = info[kInfoGeometryId];
        // Limited by the record's node count, the caller's slots and the 64 node words of the
        // record, so neither array is overrun: an 8-node element with 64 slots fills 8 and leaves
        // 56 at 0.
        const int32_t count = std::min({info[1], *slots, kInfoMaxNodes});
        for (int32_t k = 0; k < count; ++k) nodes[k] = info[kInfoNodes + k];
    }
    return 0;
}

int32_t DbFGetAnalCodeDefaultType(const char* codeName, char* typeName)
{
    return DbFGetAnalysisTypeForACode(codeName, typeName);
}

} // extern "C"
