// The "Location" evaluation: nodes gain their coordinates, elements their
// topology and the nodes of the element or of a face, edge or vertex named
// in the id text, MPCs and connectors are checked; geometric items go to
// their own evaluators.
#include "lp/eval/fem_entity_lookups.h"
#include "lp/eval/geometry_evaluators.h"
#include "lp/eval/item_building.h"
#include "lp/eval/item_walk.h"

#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/node_queries.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace lpeval;

namespace {

// Evaluates pick-list items for their location. memberOf maps the kind of an item to an in-place
// evaluator, and walkItems applies that choice to the list. The element evaluator reads the
// element record, then its topology, then the numbers typed after the id, and NodeList picks the
// node ids from all three. appendPath has to run before NodeList::collect, because it checks the
// numbers that collect uses as table offsets and rewrites the face of flat topologies. Node and
// element evaluators first look for a sublist they append themselves, so a second evaluation adds
// nothing.
constexpr int32_t kOperatorResult = 14000150;
constexpr int32_t kNotAnItem = 14000151;
constexpr int32_t kNodeWithoutNumber = 14000152;
constexpr int32_t kElementWithoutNumber = 14000153;
constexpr int32_t kPathTooLong = 14000156;
constexpr int32_t kBadFace = 14000158;
constexpr int32_t kBadEdge = 14000159;
constexpr int32_t kBadVertex = 14000160;
constexpr int32_t kMpcWithoutNumber = 14000261;
constexpr int32_t kConnectorWithoutNumber = 14000395;
constexpr int32_t kGeometricColumn = 3;
constexpr int32_t kFiniteElementColumn = 4;
constexpr int32_t kNameRoom = 33;
constexpr int32_t kEdgeRoom = 48;
constexpr int32_t kFaceRoom = 126;

// The finite element column is asked first; a kind without a value of 1 to 4 there falls to the
// geometric column. The GeometryDefinition walk asks in the opposite order and passes true to
// geometricMember where this one passes false.
ItemMember memberOf(const char* kind)
{
    switch (appkeywordvalue(kind, kFiniteElementColumn)) {
    case 1:
        return {LpaEvalFiniteElementNode};
    case 2:
        return {LpaEvalFiniteElementElement};
    case 3:
        return {LpaEvalFiniteElementMPC};
    case 4:
        return {LpaEvalFiniteElementConnector};
    default:
        return geometricMember(appkeywordvalue(kind, kGeometricColumn), false);
    }
}

constexpr ItemWalk kWalk{memberOf, kOperatorResult, kNotAnItem};

// The checks of MPCs and connectors: nothing is added, so each evaluation
// looks again.
int32_t checkExists(LpContext* context, LpNode* item, const char* notice, int32_t missing, int32_t (*lookup)(int32_t))
{
    if (hasSublist(context, "Location", item))
        return 0;
    int32_t number = 0;
    if (const int32_t status = itemNumber(context, item, "Location", notice, missing, &number); status != 0)
        return status;
    // The lookup gives nothing but a status. A non-zero one is recorded at the item under
    // "Location"; 0 leaves the item unchanged.
    if (const int32_t status = lookup(number); status != 0)
        return LpaEvalError(context, "Location", status, item);
    return 0;
}

// What the element evaluation reads of a topology.
struct Topology {
    char name[kNameRoom] = {};
    int32_t dimensionality = 0;
    int32_t nodesPerEdge = 0;
    int32_t edgeCount = 0;
    int32_t faceCount = 0;
    int32_t faceEdges = 0;
    int32_t faceNodes = 0;
    // One row of nodesPerEdge entries per edge. An entry is a position, counted from 1, in the
    // element's node list, not a node id.
    int32_t edges[kEdgeRoom] = {};
    // One row per face: faceEdges edge numbers, then faceNodes positions of nodes inside the face.
    int32_t faces[kFaceRoom] = {};
};

int32_t readTopology(int32_t id, Topology* t)
{
    // Apart from order, these and faceCodes are received because the call wants a place for them,
    // and are then dropped.
    int32_t order = 0, nodeCount = 0, corners = 0, midEdges = 0, midFaces = 0, midBodies = 0, valuesPerNode = 0,
            parametricDim = 0, shape = 0, degenerateId = 0;
    int32_t faceCodes[kFaceRoom] = {};
    const int32_t status = DbElemTopoGetAll(&id, t->name, &t->dimensionality, &order, &nodeCount, &corners, &midEdges,
                                            &midFaces, &midBodies, &t->edgeCount, &t->faceCount, &t->faceEdges,
                                            &t->faceNodes, &valuesPerNode, &parametricDim, &shape, &degenerateId,
                                            t->edges, faceCodes, t->faces, nullptr, nullptr);
    // An edge of order 1 has 2 nodes, one of order 2 has 3. This is set even when the call failed,
    // so the caller must test the status before using the topology.
    t->nodesPerEdge = order + 1;
    return status;
}

// Face, edge and vertex named after the element id; -1 where unnamed.
struct SubPath {
    // Filled from the left, so a vertex implies an edge and an edge implies a face. That is why
    // any() can test the face alone.
    int32_t numbers[3] = {-1, -1, -1};
    int32_t& face() { return numbers[0]; }
    int32_t& edge() { return numbers[1]; }
    int32_t& vertex() { return numbers[2]; }
    bool any() const { return numbers[0] != -1; }
};

// Reads the numbers after each "." but one in the last character.
int32_t readPath(LpContext* context, LpNode* item, const char* text, SubPath* path)
{
    const size_t length = std::strlen(text);
    // Stopping before the last character makes "12." name the whole element, as "12" does.
    for (size_t i = 0; length > 1 && i + 1 < length; ++i) {
        if (text[i] != '.')
            continue;
        int32_t* slot = std::find(std::begin(path->numbers), std::end(path->numbers), -1);
        if (slot == std::end(path->numbers))
            return LpaEvalError(context, "TopologyId", kPathTooLong, item);
        if (const int32_t status = LpAtoi(text + i + 1, slot); status != 0)
            return status;
    }
    return 0;
}

// The node ids of an element, of one face's edges and inside nodes, of one
// edge of that face, or of one end of that edge.
class NodeList {
public:
    // Keeps a pointer and a reference, not copies, so the element record and the topology must
    // outlive the list.
    NodeList(const int32_t* info, const Topology& t) : info_(info), t_(t) {}

    // Expects a path that appendPath has accepted, since face and edge become offsets here.
    // Returns 0 or kBadEdge and records nothing; that is left to the caller.
    int32_t collect(SubPath& path, std::vector<int32_t>* nodes) const
    {
        nodes->clear();
        // Word 1 of the record is the node count and the ids start at word 3; the clamp keeps the
        // copy within the room for ids.
        const int32_t count = std::clamp(info_[1], 0, kDbMaxElementNodes);
        // A topology without faces (a bar) has no face row to read.
        if (!path.any() || t_.dimensionality < 1 || t_.dimensionality > 3 || t_.faceCount < 1) {
            nodes->assign(info_ + 3, info_ + 3 + count);
            return 0;
        }
        // Faces count from 1. With 4 edges and 1 inside node per face, the row of face 3 starts at
        // entry (3 - 1) * 5 = 10.
        const int32_t* row = t_.faces + (path.face() - 1) * (t_.faceEdges + t_.faceNodes);
        if (path.edge() == -1) {
            for (int32_t e = 0; e < t_.faceEdges; ++e)
                addEdge(row[e], nodes);
            for (int32_t q = 0; q < t_.faceNodes; ++q)
                nodes->push_back(node(row[t_.faceEdges + q]));
            return 0;
        }
        // The path counts edges within the face. The row turns that place into the edge's number
        // in the whole element, which is what the edge table is indexed by.
        const int32_t edge = row[path.edge() - 1];
        // Naming an edge that the table lacks is an error here, whereas addEdge leaves it out when
        // a whole face is collected.
        if (edge < 1 || edge > t_.edgeCount)
            return kBadEdge;
        const int32_t* positions = edgeRow(edge);
        // With 3 nodes per edge, vertex 1 takes positions[0] and vertex 2 takes positions[2]; the
        // middle node cannot be named as a vertex.
        if (path.vertex() == -1)
            for (int32_t j = 0; j < t_.nodesPerEdge; ++j)
                nodes->push_back(node(positions[j]));
        else
            nodes->push_back(node(positions[path.vertex() == 1 ? 0 : t_.nodesPerEdge - 1]));
        return 0;
    }

private:
    // Position p (from 1) of the element's node list; 0 outside it.
    int32_t node(int32_t p) const { return p >= 1 && p <= kDbMaxElementNodes ? info_[2 + p] : 0; }
    const int32_t* edgeRow(int32_t edge) const { return t_.edges + (edge - 1) * t_.nodesPerEdge; }

    // The edge's end nodes once each by node id, its inside nodes always.
    void addEdge(int32_t edge, std::vector<int32_t>* nodes) const
    {
        if (edge < 1 || edge > t_.edgeCount)
            return;
        const int32_t* positions = edgeRow(edge);
        for (int32_t j = 0; j < t_.nodesPerEdge; ++j) {
            const int32_t id = node(positions[j]);
            const bool end = j == 0 || j == t_.nodesPerEdge - 1;
            // Neighbouring edges share their end nodes. For a triangle with edges a-b, b-c and c-a
            // the list becomes a, b, c instead of six entries. Middle nodes skip the search.
            if (!end || std::find(nodes->begin(), nodes->end(), id) == nodes->end())
                nodes->push_back(id);
        }
    }

    const int32_t* info_;
    const Topology& t_;
};

// Checks the face, edge and vertex numbers and appends each one named; the
// face of a topology below three dimensions then reads as face 1.
int32_t appendPath(LpContext* context, LpNode* item, const Topology& t, SubPath& path)
{
    // The upper limit applies to three dimensions alone, since flatter topologies are read as face
    // 1 further down whatever number was typed.
    if (path.face() < 1 || (t.dimensionality == 3 && path.face() > t.faceCount))
        return LpaEvalError(context, "FaceNumber", kBadFace, item);
    // The number is appended as typed, before the rewrite below: face 2 of a two-dimensional
    // topology is reported as FaceNumber 2, but its nodes come from the row of face 1.
    if (const int32_t status = appendNumber(context, item, "FaceNumber", path.face()); status != 0)
        return status;
    if (t.dimensionality < 3)
        path.face() = 1;
    if (path.edge() != -1) {
        // Edges count within the face, hence the limit faceEdges and not edgeCount. A
        // one-dimensional topology accepts edge 1 alone.
        if (path.edge() < 1 || path.edge() > t.faceEdges || (t.dimensionality < 2 && path.edge() != 1))
            return LpaEvalError(context, "EdgeNumber", kBadEdge, item);
        if (const int32_t status = appendNumber(context, item, "EdgeNumber", path.edge()); status != 0)
            return status;
    }
    if (path.vertex() != -1) {
        if (path.vertex() != 1 && path.vertex() != 2)
            return LpaEvalError(context, "VertexNumber", kBadVertex, item);
        if (const int32_t status = appendNumber(context, item, "VertexNumber", path.vertex()); status != 0)
            return status;
    }
    return 0;
}

} // namespace

extern "C" int32_t LpaEvalFiniteElement(LpContext* context, LpNode* list, LpNode** result)
{
    return walkItems(context, list, result, kWalk);
}

extern "C" int32_t LpaEvalFiniteElementNode(LpContext* context, LpNode* item)
{
    if (hasSublist(context, "Location", item))
        return 0;
    DbNodeXyzItem node{};
    if (const int32_t status =
            itemNumber(context, item, "Location",
                       "LpaEvalFiniteElementNode is trying to query a node by label: using id instead",
                       kNodeWithoutNumber, &node.id);
        status != 0)
        return status;
    // The id goes in and the coordinates come back in the same struct, so node.id must be set
    // before this call.
    if (const int32_t status = DbGetNodeXyz(&node); status != 0)
        return LpaEvalError(context, "Location", status, item);
    const float xyz[3] = {node.x, node.y, node.z};
    return appendBlob(context, item, "Location", xyz, 12);
}

extern "C" int32_t LpaEvalFiniteElementMPC(LpContext* context, LpNode* item)
{
    return checkExists(context, item, "LpaEvalFiniteElementMPC is trying to query a MPC by label: using id instead",
                       kMpcWithoutNumber, lookupMpc);
}

extern "C" int32_t LpaEvalFiniteElementConnector(LpContext* context, LpNode* item)
{
    return checkExists(context, item,
                       "LpaEvalFiniteElementConnector is trying to query a Connector by label: using id instead",
                       kConnectorWithoutNumber, loadConnector);
}

extern "C" int32_t LpaEvalFiniteElementElement(LpContext* context, LpNode* item)
{
    // Elements get no "Location" here, so "TopologyId" is the sublist that shows an earlier
    // evaluation.
    if (hasSublist(context, "TopologyId", item))
        return 0;
    int32_t info[kDbElementInfoWords] = {};
    LpNode* value = nullptr;
    if (const int32_t status =
            itemNumber(context, item, "TopologyId", nullptr, kElementWithoutNumber, &info[0], &value);
        status != 0)
        return status;
    // Kept apart because lookupElement is handed the whole info array, while the plain id is
    // needed again for the item's text.
    const int32_t element = info[0];
    Topology topology;
    int32_t status = lookupElement(element, info);
    // Word 67 of the element record is the topology id, which has a meaning only after the lookup
    // succeeded.
    if (status == 0)
        status = readTopology(info[67], &topology);
    if (status != 0)
        return LpaEvalError(context, "TopologyId", status, item);

    SubPath path;
    // The path must be read before the item's text is replaced below, because the replacement no
    // longer contains it.
    if (const int32_t read = readPath(context, item, static_cast<const char*>(value->value), &path); read != 0)
        return read;
    if (path.any()) {
        // An item "12.3.1" is rewritten to "12", and its path moves into the number sublists.
        // Twelve characters hold the longest value, "-2147483648", with its end mark. The text is
        // copied to the heap because this buffer ends with the block.
        char number[12];
        LpIntToText(element, number);
        if (const int32_t copied = heapCopy(context, number, &value->value); copied != 0)
            return copied;
        if (const int32_t appended = appendPath(context, item, topology, path); appended != 0)
            return appended;
    }
    status = appendText(context, item, "ClassName", topology.name);
    if (status == 0)
        status = appendNumber(context, item, "TopologyId", info[67]);
    if (status == 0)
        status = appendNumber(context, item, "Dimensionality", topology.dimensionality);
    if (status != 0)
        return status;
    std::vector<int32_t> nodes;
    // A bad edge is the one failure collect can report, so it is recorded under "EdgeNumber".
    if (const int32_t collected = NodeList(info, topology).collect(path, &nodes); collected != 0)
        return LpaEvalError(context, "EdgeNumber", collected, item);
    const auto count = static_cast<int32_t>(nodes.size());
    status = appendNumber(context, item, "NodeCount", count);
    if (status == 0)
        status = appendBlob(context, item, "NodeList", nodes.data(), 4 * count);
    return status;
}
