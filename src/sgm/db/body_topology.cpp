/*
 * Derives the vertices and edges of faces and solids from the stored face and face-edge entries,
 * keeping nothing between calls. The solid's type picks the route: a parametric solid fills fixed
 * slots from chosen faces once their orientation codes are applied, type 2014 is worked out from
 * its first face, and the other body types collect distinct ids over their faces. Solid vertices
 * are built from face vertices, so a change in the order of a face's corners moves those of a
 * parametric solid. A nonzero status from a read is passed straight back.
 */
#include "sgm/db/body_topology.h"

#include <algorithm>
#include <array>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "sgm/db/stored_blobs.h"

namespace {

using namespace geomrec;

constexpr int32_t kParametricVertices = 8;
constexpr int32_t kParametricEdges = 12;

void addOnce(std::vector<int32_t>& list, int32_t id)
{
    if (std::find(list.begin(), list.end(), id) == list.end()) {
        list.push_back(id);
    }
}

// Any nonzero sense becomes 0, so the result is 0 or 1 whatever went in.
int32_t flip(int32_t sense)
{
    return sense == 0 ? 1 : 0;
}

// Codes that keep a face's sense.
bool keepsSense(int32_t code)
{
    return code == 0 || code == 3 || code == 5 || code == 6;
}

int32_t solidType(int32_t solidId, int32_t* type)
{
    int32_t company = 0;
    return DbGetSolidBlobOrigin(solidId, &company, type);
}

// Vertex `which` (1 or 2) of a curve; a curve with one vertex answers it for both.
int32_t curveVertex(int32_t curveId, int32_t which, int32_t* vertex)
{
    std::vector<int32_t> vertices;
    *vertex = 0;
    if (const int32_t st = storedParts(1, curveId, vertices); st != 0) {
        return st;
    }
    // With two vertices stored, which = 2 takes index min(2, 2) - 1 = 1; with one, min(2, 1) - 1 =
    // 0. An empty list leaves 0 and still succeeds.
    if (!vertices.empty()) {
        *vertex = vertices[std::min<size_t>(static_cast<size_t>(which), vertices.size()) - 1];
    }
    return 0;
}

// A trimmed face gives its distinct vertices, as many as there are. An untrimmed one gives four
// slots, with 0 for a missing edge and repeated corners kept, because bodyVertices reads them by
// position.
int32_t collectFaceVertices(int32_t surfaceId, std::vector<int32_t>& out)
{
    out.clear();
    std::vector<DbTopologyEntry> edges;
    if (const int32_t st = dbSurfaceEdgeEntries(surfaceId, edges); st != 0) {
        return st;
    }
    if (SgmDbSurfaceIsFace(surfaceId) != 0) {
        for (const DbTopologyEntry& e : edges) {
            std::vector<int32_t> vertices;
            if (const int32_t st = storedParts(1, e.id, vertices); st != 0) {
                return st;
            }
            if (vertices.size() == 2) {
                // Each edge gives only the vertex where the loop enters it, the second stored one
                // when the sense is nonzero; its other end comes with the next edge of the loop.
                const int32_t v = vertices[e.third != 0 ? 1 : 0];
                if (v > 0) {
                    addOnce(out, v);
                }
            } else if (vertices.size() == 1 && vertices[0] >= 1) {
                addOnce(out, vertices[0]);
            }
        }
        return 0;
    }
    // Untrimmed: the corners in order, starts of edges 0 and 1, ends of 2 and 3.
    for (int32_t k = 0; k < 4; ++k) {
        int32_t v = 0;
        if (k < static_cast<int32_t>(edges.size())) {
            // Edges 0 and 1 run with the loop and 2 and 3 against it, so the test turns round at k
            // = 2. With sense 0, edge 0 gives vertex 1 and edge 2 gives vertex 2; with sense 1
            // each gives the other.
            const bool atEnd = (edges[k].third != 0) == (k < 2);
            if (const int32_t st = curveVertex(edges[k].id, atEnd ? 2 : 1, &v); st != 0) {
                return st;
            }
        }
        out.push_back(v);
    }
    return 0;
}

// Body types collect distinct vertices over their faces. A parametric solid gets eight slots, 0 to
// 3 from face 4 and 4 to 7 from face 5, left at 0 where a face or corner is missing.
int32_t bodyVertices(int32_t solidId, std::vector<int32_t>& out)
{
    out.clear();
    int32_t type = 0;
    if (const int32_t st = solidType(solidId, &type); st != 0) {
        return st;
    }
    std::vector<DbTopologyEntry> faces;
    if (const int32_t st = dbSolidFaceEntries(solidId, faces); st != 0) {
        return st;
    }
    std::vector<int32_t> face;
    if (SgmTypeIsBrepBody(type) != 0) {
        for (const DbTopologyEntry& f : faces) {
            if (const int32_t st = collectFaceVertices(f.id, face); st != 0) {
                return st;
            }
            for (const int32_t v : face) {
                addOnce(out, v);
            }
        }
        return 0;
    }
    // Corner slots by orientation code.
    static constexpr std::array<std::array<int32_t, 4>, 8> kSlots{{
        {0, 1, 2, 3}, {0, 3, 2, 1}, {1, 0, 3, 2}, {1, 2, 3, 0},
        {2, 1, 0, 3}, {2, 3, 0, 1}, {3, 0, 1, 2}, {3, 2, 1, 0},
    }};
    out.assign(kParametricVertices, 0);
    for (size_t f = 4; f < 6 && f < faces.size(); ++f) {
        if (const int32_t st = collectFaceVertices(faces[f].id, face); st != 0) {
            return st;
        }
        face.resize(4, 0);
        // The mask keeps the index within the eight rows. Code 1 has the row 0, 3, 2, 1, so
        // corners a, b, c, d are stored as a, d, c, b.
        const auto& slot = kSlots[static_cast<size_t>(faces[f].third & 7)];
        for (size_t k = 0; k < 4; ++k) {
            out[4 * (f - 4) + k] = face[static_cast<size_t>(slot[k])];
        }
    }
    return 0;
}

struct Edge {
    int32_t id = 0;
    int32_t sense = 0;
};

// Fills twelve fixed positions from faces 2 to 5: face 4 gives 0 to 3, face 5 gives 4 to 7, and
// faces 2 and 3 give 8 to 11. A missing face leaves id 0 and sense 0, so the other positions never
// shift.
int32_t parametricEdges(const std::vector<DbTopologyEntry>& faces, std::vector<Edge>& out)
{
    out.assign(kParametricEdges, Edge{});
    // Per face: (target edge, entry) pairs.
    struct Placement {
        size_t face;
        std::array<std::array<int32_t, 2>, 4> pairs;
        int32_t n;
    };
    static constexpr Placement kPlaces[] = {
        {2, {{{8, 3}, {11, 1}}}, 2},
        {3, {{{9, 3}, {10, 1}}}, 2},
        {4, {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}}, 4},
        {5, {{{4, 0}, {5, 1}, {6, 2}, {7, 3}}}, 4},
    };
    for (const Placement& p : kPlaces) {
        if (p.face >= faces.size()) {
            continue;
        }
        std::vector<DbTopologyEntry> edges;
        if (const int32_t st = dbSurfaceEdgeEntries(faces[p.face].id, edges); st != 0) {
            return st;
        }
        int32_t ids[4] = {};
        int32_t senses[4] = {};
        for (size_t k = 0; k < 4 && k < edges.size(); ++k) {
            ids[k] = edges[k].id;
            senses[k] = edges[k].third;
        }
        // Has to come before the pairs are used, since they number the entries as they stand after
        // reorientation. For face 2, entry 3 then goes to edge 8 and entry 1 to edge 11.
        DbReorientFaceEdges(faces[p.face].third, ids, senses);
        for (int32_t k = 0; k < p.n; ++k) {
            out[static_cast<size_t>(p.pairs[k][0])] = {ids[p.pairs[k][1]], senses[p.pairs[k][1]]};
        }
    }
    return 0;
}

// Caps first, then one opposite and one lateral edge per side face, each at
// the position of the cap edge the side shares. A side face that shares no
// edge with the cap adds nothing, and the edges close up over its place.
int32_t parameterizedBrepEdges(const std::vector<DbTopologyEntry>& faces, std::vector<Edge>& out)
{
    out.clear();
    if (faces.empty()) {
        return 0;
    }
    std::vector<DbTopologyEntry> cap;
    if (const int32_t st = dbSurfaceEdgeEntries(faces[0].id, cap); st != 0) {
        return st;
    }
    const size_t n = cap.size();
    // Entries 2 and 3 of an untrimmed cap run against the loop. Taking the entries backwards and
    // flipping the old 0 and 1 makes one continuous walk: ids a, b, c, d with senses 0, 0, 0, 0
    // become d, c, b, a with 0, 0, 1, 1.
    if (n >= 4 && SgmDbSurfaceIsFace(faces[0].id) == 0) {
        std::swap(cap[0].id, cap[3].id);
        std::swap(cap[1].id, cap[2].id);
        const int32_t s[4] = {cap[0].third, cap[1].third, cap[2].third, cap[3].third};
        cap[0].third = s[3];
        cap[1].third = s[2];
        cap[2].third = flip(s[1]);
        cap[3].third = flip(s[0]);
    }
    // Turning the walk round reverses both order and senses, but within each loop, so that loops
    // stay in ascending number. Loop 1 with a, b, c and loop 2 with d become c, b, a, d.
    if (!keepsSense(faces[0].third)) {
        std::vector<int32_t> loops;
        for (const DbTopologyEntry& e : cap) {
            addOnce(loops, e.second);
        }
        std::sort(loops.begin(), loops.end());
        std::vector<DbTopologyEntry> reversed;
        for (const int32_t loop : loops) {
            std::vector<DbTopologyEntry> run;
            std::copy_if(cap.begin(), cap.end(), std::back_inserter(run),
                         [loop](const DbTopologyEntry& e) { return e.second == loop; });
            reversed.insert(reversed.end(), run.rbegin(), run.rend());
        }
        cap.swap(reversed);
        for (DbTopologyEntry& e : cap) {
            e.third = flip(e.third);
        }
    }
    std::vector<Edge> opposites(n);
    std::vector<Edge> laterals(n);
    std::vector<bool> placed(n, false);
    for (size_t j = 2; j < faces.size(); ++j) {
        std::vector<DbTopologyEntry> side;
        if (const int32_t st = dbSurfaceEdgeEntries(faces[j].id, side); st != 0) {
            return st;
        }
        // The modulo arithmetic below indexes four entries, even for a side with fewer edges.
        side.resize(4, DbTopologyEntry{});
        int32_t l = -1;
        size_t e = 0;
        // Finds the first side entry that is also a cap edge: l is its place on the side, e its
        // place on the cap.
        for (int32_t k = 0; k < 4 && l < 0; ++k) {
            for (size_t c = 0; c < n; ++c) {
                if (cap[c].id == side[static_cast<size_t>(k)].id) {
                    l = k;
                    e = c;
                }
            }
        }
        if (l < 0) {
            continue;
        }
        const int32_t code = faces[j].third;
        // Entries l and l + 2 lie opposite each other. With l = 2 and code 0, h is 0 and b is 1,
        // which both run with the loop and are flipped; with l = 0, h is 2 and b is 3, and the
        // stored senses stay.
        const int32_t h = (l + 2) % 4;
        Edge opposite{side[static_cast<size_t>(h)].id, side[static_cast<size_t>(h)].third};
        if (h <= 1) {
            opposite.sense = flip(opposite.sense);
        }
        int32_t b = 0;
        // When the code turns the side over, the lateral edge is the neighbour on the other side
        // of l, and both senses get one more flip.
        if (keepsSense(code)) {
            b = (l + 3) % 4;
        } else {
            opposite.sense = flip(opposite.sense);
            b = (l + 1) % 4;
        }
        Edge lateral{side[static_cast<size_t>(b)].id, side[static_cast<size_t>(b)].third};
        if (b <= 1) {
            lateral.sense = flip(lateral.sense);
        }
        if (!keepsSense(code)) {
            lateral.sense = flip(lateral.sense);
        }
        opposites[e] = opposite;
        laterals[e] = lateral;
        placed[e] = true;
    }
    for (size_t i = 0; i < n; ++i) {
        out.push_back({cap[i].id, cap[i].third});
    }
    // Position i in either list belongs to cap edge i. Four cap edges with all four sides placed
    // give 4 + 4 + 4 = 12 edges.
    for (const std::vector<Edge>* part : {&opposites, &laterals}) {
        for (size_t i = 0; i < n; ++i) {
            if (placed[i]) {
                out.push_back((*part)[i]);
            }
        }
    }
    return 0;
}

// The distinct edge curves of a body's faces with the sense of their first entry.
int32_t distinctBodyEdges(const std::vector<DbTopologyEntry>& faces, std::vector<Edge>& out)
{
    out.clear();
    for (const DbTopologyEntry& f : faces) {
        std::vector<DbTopologyEntry> edges;
        if (const int32_t st = dbSurfaceEdgeEntries(f.id, edges); st != 0) {
            return st;
        }
        for (const DbTopologyEntry& e : edges) {
            if (std::none_of(out.begin(), out.end(), [&e](const Edge& x) { return x.id == e.id; })) {
                out.push_back({e.id, e.third});
            }
        }
    }
    return 0;
}

// Reads the vertices of each edge curve directly, so both ends count whatever the sense.
int32_t distinctVertexCount(const std::vector<DbTopologyEntry>& faces, int32_t* count)
{
    std::vector<int32_t> seen;
    for (const DbTopologyEntry& f : faces) {
        std::vector<DbTopologyEntry> edges;
        if (const int32_t st = dbSurfaceEdgeEntries(f.id, edges); st != 0) {
            return st;
        }
        for (const DbTopologyEntry& e : edges) {
            std::vector<int32_t> vertices;
            if (const int32_t st = storedParts(1, e.id, vertices); st != 0) {
                return st;
            }
            for (const int32_t v : vertices) {
                addOnce(seen, v);
            }
        }
    }
    *count = static_cast<int32_t>(seen.size());
    return 0;
}

int32_t distinctEdgeCount(const std::vector<DbTopologyEntry>& faces, int32_t* count)
{
    std::vector<Edge> edges;
    if (const int32_t st = distinctBodyEdges(faces, edges); st != 0) {
        return st;
    }
    *count = static_cast<int32_t>(edges.size());
    return 0;
}

// A parametric solid answers `fixed` without reading a face; a body counts
// over its faces. The count stays 0 after a failure.
int32_t countOverFaces(int32_t solidId, int32_t fixed, int32_t* count,
                       int32_t (*counter)(const std::vector<DbTopologyEntry>&, int32_t*))
{
    *count = 0;
    int32_t type = 0;
    if (const int32_t st = solidType(solidId, &type); st != 0) {
        return st;
    }
    if (SgmDbIsSolidParametrized(type) != 0) {
        *count = fixed;
        return 0;
    }
    std::vector<DbTopologyEntry> faces;
    if (const int32_t st = dbSolidFaceEntries(solidId, faces); st != 0) {
        return st;
    }
    int32_t n = 0;
    if (const int32_t st = counter(faces, &n); st != 0) {
        return st;
    }
    *count = n;
    return 0;
}

// Ids past the room are dropped with status 0, so a short record is not reported: six ids with
// room for four come back as count 4. A negative room writes nothing and comes back as 0.
int32_t copyIds(const std::vector<int32_t>& ids, DbIdList* record)
{
    const int32_t n = std::min<int32_t>(record->count, static_cast<int32_t>(ids.size()));
    std::copy_n(ids.begin(), std::max(n, 0), record->ids());
    record->count = std::max(n, 0);
    return 0;
}

} // namespace

// Takes a type code, not a solid id. A code that is not a body type, even an unknown one, counts
// as parametric.
int32_t SgmDbIsSolidParametrized(int32_t type)
{
    return SgmTypeIsBrepBody(type) != 0 ? 0 : 1;
}

int32_t SgmTypeIsBrepBody(int32_t type)
{
    return type == 2002 || type == 2010 || type == 2011 || type == 2014 ? 1 : 0;
}

// Type 2014 is also a body type, so its vertices and counts take the body route; only its edge
// list is built differently.
int32_t SgmTypeIsParameterizedBrep(int32_t type)
{
    return type == 2014 ? 1 : 0;
}

// Works on copies because entries are read after their places have been overwritten. Code 3 takes
// entries 1, 2, 3, 0 and flips the second and fourth results: ids a, b, c, d become b, c, d, a
// with senses s1, flipped s2, s3, flipped s0. A code outside 0 to 7 changes nothing.
void DbReorientFaceEdges(int32_t code, int32_t* ids, int32_t* senses)
{
    // Per code: the entry each position takes and whether its sense flips.
    struct Order {
        int32_t from[4];
        bool flip[4];
    };
    static constexpr Order kOrders[8] = {
        {{0, 1, 2, 3}, {false, false, false, false}},
        {{3, 2, 1, 0}, {false, false, false, false}},
        {{0, 3, 2, 1}, {true, false, true, false}},
        {{1, 2, 3, 0}, {false, true, false, true}},
        {{1, 0, 3, 2}, {true, true, true, true}},
        {{2, 3, 0, 1}, {true, true, true, true}},
        {{3, 0, 1, 2}, {true, false, true, false}},
        {{2, 1, 0, 3}, {false, true, false, true}},
    };
    if (code < 0 || code > 7) {
        return;
    }
    const Order& o = kOrders[code];
    int32_t i[4];
    int32_t s[4];
    std::copy_n(ids, 4, i);
    std::copy_n(senses, 4, s);
    for (int32_t k = 0; k < 4; ++k) {
        ids[k] = i[o.from[k]];
        senses[k] = o.flip[k] ? flip(s[o.from[k]]) : s[o.from[k]];
    }
}

// A failure sets the count to 0, so the room has to be set again before another call.
int32_t DbGetFaceVertexList(DbIdList* record)
{
    std::vector<int32_t> ids;
    if (const int32_t st = collectFaceVertices(record->ownerId, ids); st != 0) {
        record->count = 0;
        return st;
    }
    return copyIds(ids, record);
}

int32_t DbGetFaceVertex(int32_t surfaceId, int32_t* count)
{
    *count = 0;
    std::vector<int32_t> ids;
    if (const int32_t st = collectFaceVertices(surfaceId, ids); st != 0) {
        return st;
    }
    *count = static_cast<int32_t>(ids.size());
    return 0;
}

int32_t DbGetBodyVertex(DbIdList* record)
{
    std::vector<int32_t> ids;
    if (const int32_t st = bodyVertices(record->ownerId, ids); st != 0) {
        record->count = 0;
        return st;
    }
    return copyIds(ids, record);
}

int32_t DbGetNumberVerticesOnBody(int32_t solidId, int32_t* count)
{
    return countOverFaces(solidId, kParametricVertices, count, distinctVertexCount);
}

// Counts distinct curves over a body's faces. For type 2014 DbGetBodyEdge builds its list by cap
// position instead, so the two numbers need not agree.
int32_t DbGetNumberEdgesOnSolid(int32_t solidId, int32_t* count)
{
    return countOverFaces(solidId, kParametricEdges, count, distinctEdgeCount);
}

// A failed read leaves the record as it was, with the count still holding the room.
int32_t DbGetBodyEdge(DbBodyEdgeRecord* record)
{
    int32_t type = 0;
    if (const int32_t st = solidType(record->solidId, &type); st != 0) {
        return st;
    }
    std::vector<DbTopologyEntry> faces;
    if (const int32_t st = dbSolidFaceEntries(record->solidId, faces); st != 0) {
        return st;
    }
    std::vector<Edge> edges;
    int32_t st = 0;
    if (SgmDbIsSolidParametrized(type) != 0) {
        st = parametricEdges(faces, edges);
    } else if (SgmTypeIsParameterizedBrep(type) != 0) {
        st = parameterizedBrepEdges(faces, edges);
    } else {
        st = distinctBodyEdges(faces, edges);
    }
    if (st != 0) {
        return st;
    }
    // Never past the caller's room; room left over reads as no edge.
    const int32_t room = std::max(record->count, 0);
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(edges.size()), room);
    // Room for 12 with 9 edges gives nine entries, three zero pairs and a count of 9.
    for (int32_t i = 0; i < room; ++i) {
        record->edges[i] = i < n ? edges[static_cast<size_t>(i)].id : 0;
        record->values[i] = i < n ? edges[static_cast<size_t>(i)].sense : 0;
    }
    record->count = n;
    return 0;
}
