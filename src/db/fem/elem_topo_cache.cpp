#include "db/fem/elem_topo_cache.h"

#include <algorithm>
#include <cstring>

#include "db/util/store_status.h"

namespace {

constexpr int32_t kUnknownById = 13000131;
constexpr int32_t kUnknownByName = 13000113;
constexpr int32_t kUnknownAttribute = 13000041;

struct Cache {
    DbElemTopoRecord rows[kDbElemTopoCacheRows];
    int32_t count = 0;
} g_cache;

const DbElemTopoRecord* findById(int32_t id)
{
    const DbElemTopoRecord* begin = g_cache.rows;
    const DbElemTopoRecord* end = begin + g_cache.count;
    const DbElemTopoRecord* it =
        std::lower_bound(begin, end, id, [](const DbElemTopoRecord& r, int32_t v) { return r.id < v; });
    return it != end && it->id == id ? it : nullptr;
}

// Row by id, or by name when the id is 0; the id and name are written back.
const DbElemTopoRecord* findAndWriteBack(int32_t* id, char* name)
{
    const DbElemTopoRecord* row = DbElemTopoFind(*id, *id == 0 ? name : nullptr);
    if (row != nullptr) {
        *id = row->id;
        if (name != nullptr) {
            std::memcpy(name, row->name, sizeof row->name);
        }
    }
    return row;
}

} // namespace

const DbElemTopoRecord* DbElemTopoFind(int32_t id, const char* name)
{
    if (id != 0) {
        return findById(id);
    }
    if (name == nullptr) {
        g_cache.count = 0;
        return nullptr;
    }
    for (int32_t i = 0; i < g_cache.count; ++i) {
        if (std::strncmp(g_cache.rows[i].name, name, sizeof g_cache.rows[i].name) == 0) {
            return &g_cache.rows[i];
        }
    }
    return nullptr;
}

int32_t DbElemTopoCacheAdd(const DbElemTopoRecord& row)
{
    // A row must fit its arrays and the padded forms the accessors hand out.
    const bool fits = row.edgeOrder >= 1 && row.edgeOrder <= 4 && row.edgeCount >= 0 &&
                      row.edgeCount * row.edgeOrder <= 48 && row.faceEdges >= 0 && row.faceEdges <= 4 &&
                      row.faceNodes >= 0 && row.faceNodes <= 16 && row.faceCount >= 0 &&
                      row.faceCount * (row.faceEdges + row.faceNodes + 1) <= 126 && row.nodeCount >= 0 &&
                      row.nodeCount <= 64 && row.dimensionality >= 0 && row.dimensionality <= 3 &&
                      row.valuesPerNode >= 0 && row.nodeCount * (row.valuesPerNode + row.dimensionality) <= 448;
    if (!fits) {
        return kDbCorruptHeap;
    }
    DbElemTopoRecord* end = g_cache.rows + g_cache.count;
    DbElemTopoRecord* it =
        std::lower_bound(g_cache.rows, end, row.id, [](const DbElemTopoRecord& r, int32_t v) { return r.id < v; });
    if (it != end && it->id == row.id) {
        *it = row;
        return 0;
    }
    if (g_cache.count == kDbElemTopoCacheRows) {
        return kDbNoMemory;
    }
    std::move_backward(it, end, end + 1);
    *it = row;
    ++g_cache.count;
    return 0;
}

void DbElemTopoCacheReset()
{
    g_cache.count = 0;
}

int32_t DbElemTopoGetNodeCount(int32_t id, int32_t* nodeCount)
{
    const DbElemTopoRecord* row = findById(id);
    if (row == nullptr) {
        return kUnknownAttribute;
    }
    *nodeCount = row->nodeCount;
    return 0;
}

int32_t DbFGetElemTopNCorner(int32_t id, int32_t* corners)
{
    const DbElemTopoRecord* row = findById(id);
    if (row == nullptr) {
        return kUnknownAttribute;
    }
    *corners = row->corners;
    return 0;
}

int32_t DbFGetElemEdgeDef(int32_t* id, char* name, int32_t* order, int32_t* edgeCount, int32_t* edgeNodes)
{
    if (id == nullptr) {
        return 0;
    }
    const bool byId = *id != 0;
    const DbElemTopoRecord* row = findAndWriteBack(id, name);
    if (row == nullptr) {
        return byId ? kUnknownById : kUnknownByName;
    }
    *order = row->edgeOrder - 1;
    *edgeCount = row->edgeCount;
    if (edgeNodes != nullptr) {
        for (int32_t e = 0; e < row->edgeCount; ++e) {
            for (int32_t k = 0; k < 4; ++k) {
                edgeNodes[4 * e + k] = k < row->edgeOrder ? row->edges[e * row->edgeOrder + k] : 0;
            }
        }
    }
    return 0;
}

int32_t DbFGetElemFaceDef(int32_t* id, char* name, int32_t* faceCount, int32_t* faceEdges, int32_t* faceNodes,
                          int32_t* faceCodes, int32_t* faceEdgeList, int32_t* faceNodeList)
{
    if (id == nullptr) {
        return 0;
    }
    const bool byId = *id != 0;
    const DbElemTopoRecord* row = findAndWriteBack(id, name);
    if (row == nullptr) {
        return byId ? kUnknownById : kUnknownByName;
    }
    *faceCount = row->faceCount;
    *faceEdges = row->faceEdges;
    *faceNodes = row->faceNodes;
    const int32_t per = row->faceEdges + row->faceNodes;
    for (int32_t f = 0; f < row->faceCount; ++f) {
        if (faceCodes != nullptr) {
            faceCodes[f] = row->faces[f];
        }
        const int32_t* def = row->faces + row->faceCount + f * per;
        if (faceEdgeList != nullptr) {
            for (int32_t k = 0; k < 4; ++k) {
                faceEdgeList[4 * f + k] = k < row->faceEdges ? def[k] : 0;
            }
        }
        if (faceNodeList != nullptr) {
            for (int32_t k = 0; k < 16; ++k) {
                faceNodeList[16 * f + k] = k < row->faceNodes ? def[row->faceEdges + k] : 0;
            }
        }
    }
    return 0;
}

int32_t DbFGetElemTopoInfo(int32_t id, int32_t* dimensionality, int32_t* order, int32_t* nodeCount,
                           float* parametric)
{
    const DbElemTopoRecord* row = findById(id);
    if (row == nullptr) {
        return kUnknownByName;
    }
    *dimensionality = row->dimensionality;
    *order = row->edgeOrder - 1;
    *nodeCount = row->nodeCount;
    if (parametric != nullptr) {
        const float* coords = row->nodeValues + row->nodeCount * row->valuesPerNode;
        for (int32_t n = 0; n < row->nodeCount; ++n) {
            for (int32_t k = 0; k < 3; ++k) {
                parametric[3 * n + k] = k < row->dimensionality ? coords[n * row->dimensionality + k] : -1.0f;
            }
        }
    }
    return 0;
}
