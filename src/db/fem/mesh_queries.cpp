/*
 * Answers queries between elements and nodes into flat arrays of the caller. Node ids by slot come
 * straight from the element's array of node pointers. The edge and face queries turn a number into
 * position flags through the topology definitions, then walk the element's nodes and keep the
 * flagged ones. Their results lie packed one pair after another, with counts to tell them apart,
 * while the other queries over several elements or nodes use rows of fixed width.
 */
#include "db/fem/mesh_queries.h"

#include <algorithm>
#include <cstring>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mesh_status.h"
#include "db/fem/node_element_links.h"
#include "db/fem/node_table.h"
#include "db/util/store_status.h"
#include "utilities/app/interrupt_poll.h"

namespace {

// Positions count from 1 and index the flags directly, so 65 entries cover 1 to 64 and entry 0 is
// never set.
constexpr int32_t kFlagCount = 65;
// Room for whatever the topology cache can hand out, so that no row overruns a buffer.
constexpr int32_t kMaxEdges = 48;
constexpr int32_t kMaxFaces = 126;
constexpr int32_t kMaxTopologyNodes = 448;

// Node ids of the first n slots of an element into out; a missing element
// leaves out as it was (found false).
int32_t slotNodeIds(int32_t elementId, int32_t n, int32_t* out, bool* found, int32_t* slotCount)
{
    *found = false;
    DbElementRecord* element = nullptr;
    if (mDbGetElement(elementId, &element) != 0 || element == nullptr) {
        return 0;
    }
    *found = true;
    if (slotCount != nullptr) {
        *slotCount = element->nodeCount;
    }
    // With n 8 and an element of 4 slots, only out[0] to out[3] are written; the rest keep the
    // caller's values.
    const int32_t m = std::min<int32_t>(n, element->nodeCount);
    if (m <= 0) {
        return 0;
    }
    void* address = nullptr;
    if (element->nodes.segment == 0) {
        std::fill(out, out + m, 0);
        return 0;
    }
    if (const int32_t st = dbAddressForRead(element->nodes, &address); st != 0) {
        return st;
    }
    const auto* slots = static_cast<const DbPersistentPtr*>(address);
    for (int32_t i = 0; i < m; ++i) {
        out[i] = 0;
        // An empty slot gives id 0 and keeps its place, so out still goes by slot number.
        if (slots[i].segment == 0) {
            continue;
        }
        void* node = nullptr;
        if (const int32_t st = dbAddressForRead(slots[i], &node); st != 0) {
            return st;
        }
        out[i] = static_cast<const DbNodeRecord*>(node)->id;
    }
    return 0;
}

// Topology definitions that the edge and face queries need, read again only
// when the topology changes.
struct TopologyDefs {
    int32_t topology = -1;
    bool edgesRead = false;
    bool facesRead = false;
    int32_t order = 0;
    int32_t edgeCount = 0;
    int32_t edgeNodes[4 * kMaxEdges] = {};
    int32_t faceCount = 0;
    int32_t faceEdges = 0;
    int32_t faceNodes = 0;
    int32_t faceEdgeList[4 * kMaxFaces] = {};
    int32_t faceNodeList[16 * kMaxFaces] = {};
};

// One topology is held at a time, and a failed read is remembered like a good one, so a run of
// elements of one topology reads once. Calls on one defs must keep the same value of faces: a
// topology first read without faces is not read again for them.
bool readDefs(TopologyDefs& defs, int32_t topology, bool faces)
{
    if (defs.topology == topology) {
        return defs.edgesRead && (!faces || defs.facesRead);
    }
    defs = TopologyDefs{};
    defs.topology = topology;
    int32_t id = topology;
    defs.edgesRead = DbFGetElemEdgeDef(&id, nullptr, &defs.order, &defs.edgeCount, defs.edgeNodes) == 0;
    if (faces) {
        id = topology;
        int32_t faceCodes[kMaxFaces];
        defs.facesRead = DbFGetElemFaceDef(&id, nullptr, &defs.faceCount, &defs.faceEdges, &defs.faceNodes, faceCodes,
                                           defs.faceEdgeList, defs.faceNodeList) == 0;
    }
    return defs.edgesRead && (!faces || defs.facesRead);
}

void flagEdge(const TopologyDefs& defs, int32_t edge, bool* flags)
{
    if (edge < 1 || edge > defs.edgeCount) {
        return;
    }
    // An edge of order 2 has three positions. For edge 3 they are edgeNodes[8] to edgeNodes[10],
    // as each edge takes a row of four.
    for (int32_t k = 0; k <= defs.order && k < 4; ++k) {
        const int32_t p = defs.edgeNodes[4 * (edge - 1) + k];
        if (p > 0 && p < kFlagCount) {
            flags[p] = true;
        }
    }
}

// Appends the element's nodes at flagged positions, each position once.
int32_t collectFlagged(int32_t elementId, int32_t topology, bool* flags, int32_t* nodeIds, float* naturalCoords,
                       int32_t* positions, int32_t* appended)
{
    *appended = 0;
    int32_t dimensionality = 0;
    int32_t order = 0;
    int32_t nodeCount = 0;
    float parametric[3 * kMaxTopologyNodes];
    std::fill(parametric, parametric + 3 * kMaxTopologyNodes, -1.0f);
    DbFGetElemTopoInfo(topology, &dimensionality, &order, &nodeCount, parametric);
    DbElementNodeIterator it;
    mDbInitNodesByElement(&it, elementId);
    int32_t nodeId = 0;
    int32_t position = 0;
    int32_t top = 0;
    while (mDbNextNodeByElement(&it, &nodeId, &position, &top) == 0) {
        if (position >= kFlagCount || !flags[position]) {
            continue;
        }
        flags[position] = false;
        const int32_t k = (*appended)++;
        nodeIds[k] = nodeId;
        positions[k] = position;
        // Position 3 copies parametric[6] to parametric[8]; position 0 can't get here, as its flag
        // is never set.
        std::memcpy(naturalCoords + 3 * k, parametric + 3 * (position - 1), 3 * sizeof(float));
    }
    return 0;
}

// Edge (faces false) or face collection over element/number pairs.
int32_t collectPairs(int32_t count, const int32_t* elementIds, const int32_t* numbers, int32_t* counts,
                     int32_t* nodeIds, float* naturalCoords, int32_t* positions, bool faces)
{
    // Set when a pair gets count 0. The loop goes on past such a pair, so the results of the
    // others stand although the call answers kDbElementMissing.
    bool marked = false;
    int32_t packed = 0;
    TopologyDefs defs;
    for (int32_t i = 0; i < count; ++i) {
        // Face number 0 ends the whole call: pairs before it are already written, counts from here
        // on are not.
        if (faces && numbers[i] == 0) {
            return kDbFaceNumberZero;
        }
        DbElementRecord* element = nullptr;
        if (mDbGetElement(elementIds[i], &element) != 0 || element == nullptr) {
            counts[i] = 0;
            marked = true;
        } else if (!readDefs(defs, element->topology, faces)) {
            if (faces) {
                counts[i] = 0;
                marked = true;
            }
        } else {
            bool flags[kFlagCount] = {};
            const int32_t number = numbers[i];
            if (!faces) {
                flagEdge(defs, number, flags);
            } else if (number >= 1 && number <= defs.faceCount) {
                // Corners shared by two edges, and positions listed again in the face's own node
                // row, set the same flag and so come out once.
                for (int32_t e = 0; e < 4; ++e) {
                    const int32_t edge = defs.faceEdgeList[4 * (number - 1) + e];
                    if (edge != 0) {
                        flagEdge(defs, edge, flags);
                    }
                }
                for (int32_t k = 0; k < 16; ++k) {
                    const int32_t p = defs.faceNodeList[16 * (number - 1) + k];
                    if (p > 0 && p < kFlagCount) {
                        flags[p] = true;
                    }
                }
            }
            int32_t appended = 0;
            // Counts of 2, 0 and 3 put the third pair's nodes at index 2 and its coordinates at
            // index 6.
            collectFlagged(elementIds[i], element->topology, flags, nodeIds + packed, naturalCoords + 3 * packed,
                           positions + packed, &appended);
            packed += appended;
            counts[i] = appended;
            if (appended == 0) {
                marked = true;
            }
        }
        if (NoOpReturnOne() == 0) {
            break;
        }
    }
    return marked ? kDbElementMissing : 0;
}

} // namespace

// Row i starts at i * n. A missing element gives no failing status and its row keeps what the
// caller put there, so the caller must preset the rows to tell it apart.
int32_t mDbGetElementsNodeIds(int32_t count, int32_t n, const int32_t* elementIds, int32_t* nodeIds)
{
    for (int32_t i = 0; i < count; ++i) {
        bool found = false;
        if (const int32_t st = slotNodeIds(elementIds[i], n, nodeIds + static_cast<size_t>(i) * n, &found, nullptr);
            st != 0) {
            return st;
        }
    }
    return 0;
}

// nodeIds needs room for kDbMaxElementNodes ids, whatever the element; count includes empty slots,
// whose id is 0.
int32_t DbFGetElemNodes(int32_t elementId, int32_t* count, int32_t* nodeIds)
{
    *count = 0;
    bool found = false;
    int32_t slots = 0;
    if (const int32_t st = slotNodeIds(elementId, kDbMaxElementNodes, nodeIds, &found, &slots); st != 0) {
        return st;
    }
    if (!found) {
        return kDbElementMissing;
    }
    *count = slots;
    return slots == 0 ? kDbElementHasNoNodes : 0;
}

// Rows are eight wide whatever the corner count: a shape with 4 corners writes at most the first 4
// and leaves the rest. A missing element is passed over and reported at the end.
int32_t mDbGetElementsCornerNodes(int32_t count, const int32_t* elementIds, int32_t* nodeIds)
{
    int32_t status = 0;
    int32_t topology = -1;
    int32_t corners = 0;
    for (int32_t i = 0; i < count; ++i) {
        DbElementRecord* element = nullptr;
        if (mDbGetElement(elementIds[i], &element) != 0 || element == nullptr) {
            status = kDbElementMissing;
            continue;
        }
        if (element->topology != topology) {
            if (DbFGetElemTopNCorner(element->topology, &corners) != 0) {
                return kDbNoElementMemory;
            }
            topology = element->topology;
        }
        bool found = false;
        if (const int32_t st = slotNodeIds(elementIds[i], std::min(corners, 8), nodeIds + static_cast<size_t>(8) * i,
                                           &found, nullptr);
            st != 0) {
            return st;
        }
    }
    return status;
}

int32_t mDbGetElementsOfNodes(int32_t count, const int32_t* nodeIds, int32_t n, int32_t* counts, int32_t* elementIds)
{
    // Zeroed first, so nodes not reached when the call stops early have count 0, as has every node
    // when n is not above 0.
    std::fill(counts, counts + count, 0);
    if (n <= 0) {
        return 0;
    }
    for (int32_t k = 0; k < count; ++k) {
        DbNodeElementIterator it;
        mDbInitElementsByNode(&it, nodeIds[k]);
        int32_t elementId = 0;
        int32_t position = 0;
        int32_t topology = 0;
        while (mDbNextElementByNode(&it, &elementId, &position, &topology) == 0) {
            // A node with more than n elements ends the call with its first n kept. With n 4, the
            // node at index 2 owns entries 8 to 11.
            if (counts[k] == n) {
                return kDbTooManyElements;
            }
            elementIds[static_cast<size_t>(k) * n + counts[k]++] = elementId;
        }
    }
    return 0;
}

// An edge number outside the topology's range flags nothing, so its pair gets count 0 and the call
// answers kDbElementMissing.
int32_t DbFGetAllElemEdgeNodes(int32_t count, const int32_t* elementIds, const int32_t* edgeNumbers, int32_t* counts,
                               int32_t* nodeIds, float* naturalCoords, int32_t* positions)
{
    return collectPairs(count, elementIds, edgeNumbers, counts, nodeIds, naturalCoords, positions, false);
}

// Number 0 stops the call here, while another number out of range only gives its pair count 0.
int32_t DbFGetAllFaceNodes(int32_t count, const int32_t* elementIds, const int32_t* faceNumbers, int32_t* counts,
                           int32_t* nodeIds, float* naturalCoords, int32_t* positions)
{
    return collectPairs(count, elementIds, faceNumbers, counts, nodeIds, naturalCoords, positions, true);
}
