/*
 * Loads element topologies from the database once, converts each to a flat fixed-size record and
 * answers later requests from memory. An accessor asks rowFor, which tries the row that accessor
 * used last, then DbElemTopoFind, which searches the cached rows and finally calls load. Callers
 * can also put rows in directly, and these pass the same fits check as loaded ones. All of this
 * shares one process-wide cache without locking, so calls must not overlap between threads. The
 * count and id list functions bypass the cache and ask the database directly.
 */
#include "db/fem/elem_topo_cache.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/util/access_frame.h"
#include "platform/schema/tables.h"
#include "utilities/strings/padded_text.h"

namespace {

// The capacities come from the record's own arrays, so resizing an array there also moves the
// limits that copyArray and fits apply.
constexpr int32_t kNameBytes = static_cast<int32_t>(sizeof(DbElemTopoRecord::name));
constexpr int32_t kEdgeEntries = static_cast<int32_t>(sizeof(DbElemTopoRecord::edges) / sizeof(int32_t));
constexpr int32_t kFaceEntries = static_cast<int32_t>(sizeof(DbElemTopoRecord::faces) / sizeof(int32_t));
constexpr int32_t kNodeValues = static_cast<int32_t>(sizeof(DbElemTopoRecord::nodeValues) / sizeof(float));

// Each accessor's last row, kept as an index: rows move when a load sorts
// them and the storage moves when it grows, so the row is checked on use.
enum Accessor {
    kEdgeDef,
    kTopoInfo,
    kFaceDef,
    kGetAll,
    kIdByName,
    kShape,
    kDimens,
    kCorners,
    kMidBodies,
    kMidFaces,
    kNodeCount,
    // Not an accessor: as the last enumerator it gives the number of slots in Cache::remembered,
    // so new accessors go before it.
    kAccessors
};

// The remembered entries are positions in rows, with -1 for none. Emptying or reordering rows may
// leave them stale, which rowFor allows for.
struct Cache {
    std::vector<DbElemTopoRecord> rows; // sorted by id
    int32_t remembered[kAccessors];
    Cache() { forget(); }
    void forget() { std::fill(std::begin(remembered), std::end(remembered), -1); }
};

// The cache is built on the first call, so it is ready even when that call comes from another
// static initializer.
Cache& cache()
{
    static Cache c;
    return c;
}

// Binary search, which works only while rows is sorted by id. The pointer leads into the vector,
// so inserting, sorting or clearing makes it stale.
DbElemTopoRecord* findById(int32_t id)
{
    std::vector<DbElemTopoRecord>& rows = cache().rows;
    auto it = std::lower_bound(rows.begin(), rows.end(), id,
                               [](const DbElemTopoRecord& r, int32_t v) { return r.id < v; });
    return it != rows.end() && it->id == id ? &*it : nullptr;
}

// Compares at most 32 bytes and stops at a terminator, so case and trailing blanks count. The name
// must not be null.
bool sameName(const DbElemTopoRecord& row, const char* name)
{
    return std::strncmp(row.name, name, kNameBytes) == 0;
}

// Copies an engine array of numbers into to (capacity entries); false when
// it holds more. n gets the number of entries.
template <class E, class T>
bool copyArray(const KdbVarArray<E>& array, T* to, int32_t capacity, int32_t* n)
{
    *n = 0;
    // An array without a valid handle counts as empty: the result is true with n 0, not a failure.
    if (array.checkValidHandle() != KdbResult::Success) return true;
    const int32_t count = array.getCount();
    if (count <= 0) return true;
    // Refused before the first write, so an array that is too long is not cut short and n stays 0.
    if (count > capacity) return false;
    for (int32_t i = 0; i < count; ++i) to[i] = static_cast<T>(array.get(i));
    *n = count;
    return true;
}

// A row must fit its arrays and the padded forms the accessors hand out,
// and give counts that nothing divides by zero.
bool fits(const DbElemTopoRecord& row)
{
    // For example, 12 edges of 3 nodes take 36 of the 48 edge entries, and 6 faces with 4 edges, 8
    // nodes and a code each take 6 * 13 = 78 of 126. With 64 nodes in 3 dimensions there is room
    // for 4 further values per node, since 64 * 7 = 448.
    return row.edgeOrder >= 1 && row.edgeOrder <= 4 && row.edgeCount >= 0 && row.edgeCount * row.edgeOrder <= kEdgeEntries &&
           row.faceEdges >= 0 && row.faceEdges <= 4 && row.faceNodes >= 0 && row.faceNodes <= 16 &&
           row.faceCount >= 0 && row.faceCount * (row.faceEdges + row.faceNodes + 1) <= kFaceEntries &&
           row.nodeCount >= 0 && row.nodeCount <= 64 && row.dimensionality >= 0 && row.dimensionality <= 3 &&
           row.valuesPerNode >= 0 && row.nodeCount * (row.valuesPerNode + row.dimensionality) <= kNodeValues;
}

// Fills row from the topology the reference is bound to. False when the
// row does not fit the record: such a row is not cached.
bool fillRow(const KdbRef<ElementTopology>& t, DbElemTopoRecord& row)
{
    row.id = t.id();
    const KdbString name = t.name();
    stringcopyn(row.name, name.c_str(), kNameBytes - 1);
    row.shape = t.shape();
    row.corners = t.corners();
    row.midEdges = t.midEdges();
    row.midFaces = t.midFaces();
    row.midBodies = t.midBodies();
    row.dimensionality = t.dimensionality();
    // The reference is tested for null before it is followed; 0 stands for no degenerate topology.
    row.degenerateId = t.degenTopology_is_null() ? 0 : t.degenTopology().id();
    row.edgeOrder = t.edgeOrder();
    int32_t n = 0;
    if (!copyArray(t.edges(), row.edges, kEdgeEntries, &n)) return false;
    // A topology without nodes per edge has no edges (and nothing to divide by).
    row.edgeCount = row.edgeOrder > 0 ? n / row.edgeOrder : 0;
    row.faceEdges = t.faceEdges();
    row.faceNodes = t.faceNodes();
    if (!copyArray(t.faces(), row.faces, kFaceEntries, &n)) return false;
    // Each face takes one code plus its edge and node lists. With 4 edges and 8 nodes that is 13
    // entries, so an array of 78 gives 6 faces.
    const int32_t perFace = row.faceEdges + row.faceNodes + 1;
    row.faceCount = perFace > 0 ? n / perFace : 0;
    // Derived from the edge and face counts, which must therefore be set first. With 8 corners, 12
    // edges of one mid node each and no face or body nodes it gives 8 + 12 = 20.
    row.nodeCount = row.corners + row.midEdges * row.edgeCount + row.midFaces * row.faceCount + row.midBodies;
    if (!copyArray(t.nodes(), row.nodeValues, kNodeValues, &n)) return false;
    row.parametricDim = row.dimensionality;
    // What remains per node after its parametric coordinates: 140 numbers for 20 nodes are 7 each,
    // less 3 coordinates leaves 4. Too short an array makes this negative, and fits then refuses
    // the row.
    row.valuesPerNode = row.nodeCount > 0 ? n / row.nodeCount - row.parametricDim : 0;
    return fits(row);
}

// Reads one topology by id, or by name when id is 0, and adds it to the cache. The caller has
// already searched the cache, as nothing here looks for a duplicate.
const DbElemTopoRecord* load(int32_t id, const char* name)
{
    if (Db::m_current == nullptr) return nullptr;  // rows only from the cache without a database
    DbElemTopoRecord row{};
    bool filled = false;
    const bool finished = DbRunBlockQuiet([&](DbChain& c) {
        KdbRef<ElementTopology> t;
        if (id != 0) {
            c.then([&] { return ElementTopology::lookup(t, id, Db::m_current); });
        } else {
            KeyStructure key(*ElementTopologyname::key);
            ElementTopologyname(key).set_name(name);
            c.then([&] { return Db::m_current->lookup(key, &t); });
        }
        // The values are copied into the local record while the reference is still in scope;
        // filled also records whether they fit.
        c.apply([&] { filled = fillRow(t, row); });
    });
    // The block must have finished with SQL code 0 and the row must fit. Otherwise the cache stays
    // as it was.
    if (!finished || DbLastSqlCode != 0 || !filled) return nullptr;
    std::vector<DbElemTopoRecord>& rows = cache().rows;
    rows.push_back(row);
    if (rows.size() > 1) {
        // Restores the order that findById relies on. Rows behind the new one shift, so positions
        // remembered by other accessors may now name a different topology.
        std::sort(rows.begin(), rows.end(),
                  [](const DbElemTopoRecord& a, const DbElemTopoRecord& b) { return a.id < b.id; });
    }
    // Searched again because the sort may have moved the new row away from the end.
    return findById(row.id);
}

// The accessor's last row when it answers the request, else the row found
// or loaded, which it then keeps.
const DbElemTopoRecord* rowFor(Accessor who, int32_t id, const char* name)
{
    Cache& c = cache();
    const int32_t at = c.remembered[who];
    // The cache may have been emptied since: position 5 is refused when only 3 rows are held.
    if (at >= 0 && at < static_cast<int32_t>(c.rows.size())) {
        const DbElemTopoRecord& r = c.rows[at];
        // The position alone proves nothing after a sort or insert, so the row must still carry
        // the requested id or name.
        if (id != 0 ? r.id == id : sameName(r, name)) return &r;
    }
    // No id and no name asks for nothing (it must not empty the cache).
    const DbElemTopoRecord* row = id != 0 || name != nullptr ? DbElemTopoFind(id, name) : nullptr;
    // The position is taken after the search, because a load may have moved the storage. A failed
    // request leaves -1, so the next one searches again.
    c.remembered[who] = row ? static_cast<int32_t>(row - c.rows.data()) : -1;
    return row;
}

// Unknown topology of the first four accessors: an engine error during the
// load gives 13000002 in place of the accessor's own status.
int32_t unknownOrLoadFailure(int32_t status)
{
    // Code 100 means that no row was found, which is an ordinary unknown topology. A row that was
    // read but did not fit leaves code 0 and also gives the accessor's own status.
    return DbLastSqlCode != 0 && DbLastSqlCode != 100 ? kDbElemTopoLoadFailed : status;
}

void writeBack(const DbElemTopoRecord& row, int32_t* id, char* name)
{
    *id = row.id;
    // Up to 32 bytes are written with the terminator, so the caller's buffer needs that room even
    // when name only served as input or the request was by id.
    if (name != nullptr) std::memcpy(name, row.name, std::strlen(row.name) + 1);
}

// Shared body of the single-value accessors; field picks the value. Neither a reset nor an unknown
// id touches out, and an engine error gives the same status as an unknown id.
template <class Field>
int32_t single(Accessor who, int32_t id, int32_t* out, Field field)
{
    if (id == 0) {
        cache().remembered[who] = -1;
        return 0;
    }
    const DbElemTopoRecord* row = rowFor(who, id, nullptr);
    if (row == nullptr) return kDbElemTopoUnknown;
    *out = field(*row);
    return 0;
}

} // namespace

const DbElemTopoRecord* DbElemTopoFind(int32_t id, const char* name)
{
    std::vector<DbElemTopoRecord>& rows = cache().rows;
    if (id != 0) {
        if (const DbElemTopoRecord* row = findById(id)) return row;
    } else if (name != nullptr) {
        // A linear scan, as the rows are ordered by id and not by name.
        for (const DbElemTopoRecord& row : rows) {
            if (sameName(row, name)) return &row;
        }
    } else {
        // The remembered positions are left alone here; rowFor finds them out of range or checks
        // the row they lead to.
        rows.clear();
        return nullptr;
    }
    return load(id, name);
}

int32_t DbElemTopoCacheAdd(const DbElemTopoRecord& row)
{
    // Checked before anything changes, so a refused row leaves an existing one with its id intact.
    // The name is not checked and must be terminated, since writeBack measures it with strlen.
    if (!fits(row)) return kDbElemTopoLoadFailed;
    // Overwritten in place: no row moves, and pointers already handed out show the new values.
    if (DbElemTopoRecord* held = findById(row.id)) {
        *held = row;
        return 0;
    }
    std::vector<DbElemTopoRecord>& rows = cache().rows;
    auto it = std::lower_bound(rows.begin(), rows.end(), row.id,
                               [](const DbElemTopoRecord& r, int32_t v) { return r.id < v; });
    // Inserting at the lower bound keeps the id order without a sort, but later rows move, so
    // earlier row pointers must not be used afterwards.
    rows.insert(it, row);
    return 0;
}

void DbElemTopoCacheReset()
{
    // Rows and positions go together, so that nothing from a closed or undone state is served
    // again.
    cache().rows.clear();
    cache().forget();
}

int32_t DbFGetElemEdgeDef(int32_t* id, char* name, int32_t* order, int32_t* edgeCount, int32_t* edgeNodes)
{
    if (id == nullptr) {
        cache().remembered[kEdgeDef] = -1;
        return 0;
    }
    const bool byId = *id != 0;
    const DbElemTopoRecord* row = rowFor(kEdgeDef, *id, name);
    if (row == nullptr) return unknownOrLoadFailure(byId ? kDbElemTopoUnknownId : kDbElemTopoUnknownName);
    writeBack(*row, id, name);
    *order = row->edgeOrder - 1;
    *edgeCount = row->edgeCount;
    if (edgeNodes != nullptr) {
        // The stored edges are packed by edgeOrder, the output has a stride of 4. With 2 nodes per
        // edge, edge 1 is read from entries 2 and 3, written to 4 and 5, and 6 and 7 become 0. The
        // caller needs room for 4 * edgeCount entries.
        for (int32_t e = 0; e < row->edgeCount; ++e) {
            for (int32_t k = 0; k < 4; ++k) {
                edgeNodes[4 * e + k] = k < row->edgeOrder ? row->edges[e * row->edgeOrder + k] : 0;
            }
        }
    }
    return 0;
}

int32_t DbFGetElemTopoInfo(int32_t id, int32_t* dimensionality, int32_t* order, int32_t* nodeCount,
                           float* parametric)
{
    if (id == 0) {
        cache().remembered[kTopoInfo] = -1;
        return 0;
    }
    const DbElemTopoRecord* row = rowFor(kTopoInfo, id, nullptr);
    if (row == nullptr) return unknownOrLoadFailure(kDbElemTopoUnknownName);
    *dimensionality = row->dimensionality;
    *order = row->edgeOrder - 1;
    *nodeCount = row->nodeCount;
    if (parametric != nullptr) {
        const int32_t dim = row->dimensionality;
        // The array holds the leading values of all nodes first, then all coordinates. For 20
        // nodes with 4 values each the coordinates begin at entry 80.
        const float* coords = row->nodeValues + row->nodeCount * row->valuesPerNode;
        for (int32_t n = 0; n < row->nodeCount; ++n) {
            // In 2 dimensions node 1 reads coordinates 2 and 3 into entries 3 and 4, and entry 5
            // becomes -1.
            for (int32_t k = 0; k < 3; ++k) parametric[3 * n + k] = k < dim ? coords[n * dim + k] : -1.0f;
        }
    }
    return 0;
}

int32_t DbFGetElemFaceDef(int32_t* id, char* name, int32_t* faceCount, int32_t* faceEdges, int32_t* faceNodes,
                          int32_t* faceCodes, int32_t* faceEdgeList, int32_t* faceNodeList)
{
    if (id == nullptr) {
        cache().remembered[kFaceDef] = -1;
        return 0;
    }
    const bool byId = *id != 0;
    const DbElemTopoRecord* row = rowFor(kFaceDef, *id, name);
    if (row == nullptr) return unknownOrLoadFailure(byId ? kDbElemTopoUnknownId : kDbElemTopoUnknownName);
    writeBack(*row, id, name);
    *faceCount = row->faceCount;
    *faceEdges = row->faceEdges;
    *faceNodes = row->faceNodes;
    const int32_t per = row->faceEdges + row->faceNodes;
    for (int32_t f = 0; f < row->faceCount; ++f) {
        if (faceCodes != nullptr) faceCodes[f] = row->faces[f];
        // The codes of all faces come first, then one block of edges and nodes per face. With 6
        // faces of 4 edges and 8 nodes, the block of face 1 starts at 6 + 12 = 18.
        const int32_t* def = row->faces + row->faceCount + f * per;
        if (faceEdgeList != nullptr) {
            for (int32_t k = 0; k < 4; ++k) faceEdgeList[4 * f + k] = k < row->faceEdges ? def[k] : 0;
        }
        if (faceNodeList != nullptr) {
            // Nodes follow the edges within the block, hence the offset by faceEdges.
            for (int32_t k = 0; k < 16; ++k) {
                faceNodeList[16 * f + k] = k < row->faceNodes ? def[row->faceEdges + k] : 0;
            }
        }
    }
    return 0;
}

int32_t DbElemTopoGetAll(int32_t* id, char* name, int32_t* dimensionality, int32_t* order, int32_t* nodeCount,
                         int32_t* corners, int32_t* midEdges, int32_t* midFaces, int32_t* midBodies,
                         int32_t* edgeCount, int32_t* faceCount, int32_t* faceEdges, int32_t* faceNodes,
                         int32_t* valuesPerNode, int32_t* parametricDim, int32_t* shape, int32_t* degenerateId,
                         int32_t* edges, int32_t* faceCodes, int32_t* faceDefs, float* leadingValues,
                         float* parametric)
{
    if (id == nullptr) {
        cache().remembered[kGetAll] = -1;
        return 0;
    }
    const bool byId = *id != 0;
    const DbElemTopoRecord* row = rowFor(kGetAll, *id, name);
    if (row == nullptr) return unknownOrLoadFailure(byId ? kDbElemTopoUnknownId : kDbElemTopoUnknownName);
    const DbElemTopoRecord& r = *row;
    writeBack(r, id, name);
    *dimensionality = r.dimensionality;
    *order = r.edgeOrder - 1;
    *nodeCount = r.nodeCount;
    *corners = r.corners;
    *midEdges = r.midEdges;
    *midFaces = r.midFaces;
    *midBodies = r.midBodies;
    *edgeCount = r.edgeCount;
    *faceCount = r.faceCount;
    *faceEdges = r.faceEdges;
    *faceNodes = r.faceNodes;
    *valuesPerNode = r.valuesPerNode;
    *parametricDim = r.parametricDim;
    *shape = r.shape;
    *degenerateId = r.degenerateId;
    // Splits the node values: entries before this position are the leading values, those from it
    // on are the coordinates.
    const int32_t leading = r.nodeCount * r.valuesPerNode;
    if (edges != nullptr) std::copy_n(r.edges, r.edgeCount * r.edgeOrder, edges);
    if (faceCodes != nullptr) std::copy_n(r.faces, r.faceCount, faceCodes);
    // Starts behind the face codes, which are handed out separately, and keeps each face's edges
    // and nodes together.
    if (faceDefs != nullptr) std::copy_n(r.faces + r.faceCount, r.faceCount * (r.faceEdges + r.faceNodes), faceDefs);
    if (leadingValues != nullptr) std::copy_n(r.nodeValues, leading, leadingValues);
    if (parametric != nullptr) std::copy_n(r.nodeValues + leading, r.nodeCount * r.dimensionality, parametric);
    return 0;
}

int32_t DbElemTopoIdByName(const char* name, int32_t* id)
{
    if (name == nullptr) {
        cache().remembered[kIdByName] = -1;
        return 0;
    }
    // Id 0 makes rowFor compare and search by name.
    const DbElemTopoRecord* row = rowFor(kIdByName, 0, name);
    if (row == nullptr) return kDbElemTopoNameUnknown;
    // With a null id the call is a plain existence test.
    if (id != nullptr) *id = row->id;
    return 0;
}

int32_t DbFGetElemShape(int32_t id, int32_t* shape)
{
    // Each of these accessors has its own slot, so asking one for a different topology does not
    // displace the row another one remembers.
    return single(kShape, id, shape, [](const DbElemTopoRecord& r) { return r.shape; });
}

int32_t DbFGetElemDimens(int32_t id, int32_t* dimensionality)
{
    return single(kDimens, id, dimensionality, [](const DbElemTopoRecord& r) { return r.dimensionality; });
}

int32_t DbFGetElemTopNCorner(int32_t id, int32_t* corners)
{
    return single(kCorners, id, corners, [](const DbElemTopoRecord& r) { return r.corners; });
}

int32_t DbElemTopoGetMidbodyCount(int32_t id, int32_t* midBodies)
{
    return single(kMidBodies, id, midBodies, [](const DbElemTopoRecord& r) { return r.midBodies; });
}

int32_t DbElemTopoGetMidfaceCount(int32_t id, int32_t* midFaces)
{
    return single(kMidFaces, id, midFaces, [](const DbElemTopoRecord& r) { return r.midFaces; });
}

int32_t DbElemTopoGetNodeCount(int32_t id, int32_t* nodeCount)
{
    // This is the total computed in fillRow for loaded rows, not a value read from the table.
    return single(kNodeCount, id, nodeCount, [](const DbElemTopoRecord& r) { return r.nodeCount; });
}

int32_t DbElemTopoShapesAndCounts(int32_t count, const int32_t* ids, int32_t* shapes, int32_t* nodeCounts)
{
    for (int32_t i = 0; i < count; ++i) {
        // Id 0 would empty the cache; it names no topology.
        const DbElemTopoRecord* row = ids[i] != 0 ? DbElemTopoFind(ids[i], nullptr) : nullptr;
        // An unknown id does not stop the loop, so both arrays are filled for the whole list.
        shapes[i] = row ? row->shape : 0;
        nodeCounts[i] = row ? row->nodeCount : 0;
    }
    return 0;
}

int32_t DbElemTopoCount(int32_t* count)
{
    *count = 0;
    if (Db::m_current == nullptr) return 0;
    // A failure is not returned; DbLastSqlCode is the place to look for it.
    DbRunBlockQuiet([&](DbChain& c) {
        c.then([&] { return Db::m_current->getCount(*ElementTopology::entity, count); });
    });
    return 0;
}

int32_t DbElemTopoIds(int32_t count, int32_t* ids)
{
    if (Db::m_current == nullptr) return 0;
    DbRunBlockQuiet([&](DbChain& c) {
        BaseIter it;
        c.then([&] { return Db::m_current->getAll(*ElementTopology::entity, &it); });
        // Ends at count or at the first failing step, whichever comes first. Entries beyond the
        // last topology keep their old values, and the number written is not returned.
        for (int32_t n = 0; n < count && c.ok(); ++n) {
            KdbRef<ElementTopology> t;
            if (c.then([&] { return it.next(&t); }) == KdbResult::Success) ids[n] = t.id();
        }
        // Running out of rows is the normal end, so a fresh chain replaces that result and the
        // block does not end as an error.
        if (c.result() == KdbResult::EndOfIteration) c = DbChain();
    });
    return 0;
}

extern "C" {

// Wraps DbElemTopoGetAll for callers with blank-padded names. The lookup works on a local
// terminated copy, which also receives the name found.
void DB_GET_ELEM_TOP_DEF(int32_t* id, char* name, int32_t* dimensionality, int32_t* order, int32_t* nodeCount,
                         int32_t* corners, int32_t* midEdges, int32_t* midFaces, int32_t* midBodies,
                         int32_t* edgeCount, int32_t* faceCount, int32_t* faceEdges, int32_t* faceNodes,
                         int32_t* valuesPerNode, int32_t* parametricDim, int32_t* shape, int32_t* degenerateId,
                         int32_t* edges, int32_t* faceCodes, int32_t* faceDefs, float* leadingValues,
                         float* parametric, int32_t* status, int32_t nameLength)
{
    char text[kNameBytes + 1] = {};
    if (name != nullptr && nameLength > 0) utlFStrToCStr(nameLength, kNameBytes, name, text);
    *status = DbElemTopoGetAll(id, name != nullptr ? text : nullptr, dimensionality, order, nodeCount, corners,
                               midEdges, midFaces, midBodies, edgeCount, faceCount, faceEdges, faceNodes,
                               valuesPerNode, parametricDim, shape, degenerateId, edges, faceCodes, faceDefs,
                               leadingValues, parametric);
    // Only a successful call writes the name back; after a failure the caller's text is unchanged.
    if (*status == 0 && name != nullptr && nameLength > 0) utlCStrToFStr(nameLength, text, name);
}

// The id is read through its pointer, which must not be null; in this and the following forms an
// id of 0 makes the accessor forget its row.
void DB_GET_ELEM_TOP_NNODES(int32_t* id, int32_t* nodeCount, int32_t* status)
{
    *status = DbElemTopoGetNodeCount(*id, nodeCount);
}

void DB_GET_ELEM_TOP_NCORNER(int32_t* id, int32_t* corners, int32_t* status)
{
    *status = DbFGetElemTopNCorner(*id, corners);
}

void DB_GET_ELEM_TOP_NMIDFACE(int32_t* id, int32_t* midFaces, int32_t* status)
{
    *status = DbElemTopoGetMidfaceCount(*id, midFaces);
}

void DB_GET_ELEM_TOP_NMIDBODY(int32_t* id, int32_t* midBodies, int32_t* status)
{
    *status = DbElemTopoGetMidbodyCount(*id, midBodies);
}

void DB_GET_ELEM_DIMENS(int32_t* id, int32_t* dimensionality, int32_t* status)
{
    *status = DbFGetElemDimens(*id, dimensionality);
}

} // extern "C"
