// Field evaluation on mesh entities. A discrete field's records are read
// once per call into one table, element records indexed by (element, face,
// edge, node) in a hash, node records searched by id; each entity takes the
// mean of the records it matches.
#include "fields/eval/field_eval_on_fem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "db/fa/field/field_lookup.h"
#include "db/fa/field/field_value_records.h"
#include "db/fa/lbc/lbc_fem_writers.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/node_queries.h"
#include "femeval/element_maps.h"
#include "femeval/int_search.h"
#include "fields/eval/app_field.h"
#include "fields/eval/field_eval_points.h"
#include "fields/eval/field_expr.h"
#include "fields/eval/table_lookup.h"
#include "sgm/builders/pool_words.h"
#include "utilities/hash/unique_tuple.h"
#include "utilities/output/message_display.h"
#include "utilities/util/vector_math.h"

namespace {

constexpr int32_t kDiscrete = 3;
constexpr int32_t kDynamicObject = 2;
// Status of the one-entity read that evalOnFem takes as "no records" and not as an error.
constexpr int32_t kNoRecord = 13000213;
constexpr int32_t kFieldBase = 30000000;
// For records of this kind combine ignores the stored values and uses the vector from a reference
// point on the element to the record's node.
constexpr int32_t kCentreRecord = 2;
constexpr int32_t kMaxNodes = 64;

// Clears the evaluation context on each way out of evalOnFem, early returns included.
struct ContextGuard {
    ~ContextGuard() { FldEvalClearContext(); }
};

// Releases the record index when evalOnFem returns. A handle of 0 means that none was created, as
// for node records.
struct IndexGuard {
    Handle handle = 0;
    ~IndexGuard()
    {
        if (handle != 0) hashuniquedestroy(handle);
    }
};

// The record table: per record its kind, entity, face, edge, node number,
// node id, then t values (the lower and the upper step side by side for a
// dynamic field).
struct Records {
    int32_t count = 0, t = 0;
    int32_t *kind, *entity, *face, *edge, *node, *nodeId;
    float* values;
};

// Lays the columns out in one block of nrec * (t + 6) words: six integer columns, then the values
// row by row. With 10 records and t = 6 that is 120 words, and the values start at word 60.
// Records owns nothing, so the pool must outlive it.
void carve(const PoolWords& pool, int32_t nrec, int32_t t, Records& r)
{
    int32_t* p = pool.ints();
    std::fill(p, p + int64_t(nrec) * (t + 6), 0);
    r.kind = p;
    r.entity = p + nrec;
    r.face = p + 2 * int64_t(nrec);
    r.edge = p + 3 * int64_t(nrec);
    r.node = p + 4 * int64_t(nrec);
    r.nodeId = p + 5 * int64_t(nrec);
    r.values = reinterpret_cast<float*>(p + 6 * int64_t(nrec));
    r.t = t;
}

float noData()
{
    float marker = 0;
    MathGetNoDataNull(&marker);
    return marker;
}

void fillNoData(float* results, int64_t words)
{
    std::fill(results, results + words, noData());
}

// The nodes of one element (positions 1..count).
struct ElementNodes {
    // ids and positions run in parallel. A position is the node's 1-based number within the
    // element, which a face or edge list needs to tell corners from other nodes.
    int32_t count = 0;
    int32_t ids[kMaxNodes] = {};
    int32_t positions[kMaxNodes] = {};
};

int32_t allNodes(int32_t element, ElementNodes& out)
{
    if (const int32_t st = DbFGetElemNodes(element, &out.count, out.ids); st != 0) return st;
    for (int32_t i = 0; i < out.count; ++i) out.positions[i] = i + 1;
    return 0;
}

// The target's nodes for node records: one node, a face, an edge or all of
// them; false when the numbers name none (both a face and an edge, or a
// negative number).
int32_t targetNodes(int32_t element, int32_t face, int32_t edge, int32_t node, ElementNodes& out, bool* named)
{
    *named = false;
    // A node number outranks face and edge, so all three may be given together. Numbers that name
    // nothing are no error: the status is 0 and named stays false.
    if (face < 0 || edge < 0 || node < 0 || (node == 0 && face > 0 && edge > 0)) return 0;
    float natural[3 * kMaxNodes];
    if (node > 0) {
        ElementNodes all;
        if (const int32_t st = allNodes(element, all); st != 0) return st;
        // A node number beyond the element's own nodes names nothing and leads to a no-data
        // result, not to a failure.
        if (node > all.count) return 0;
        out.count = 1;
        out.ids[0] = all.ids[node - 1];
        out.positions[0] = node;
    } else if (face > 0) {
        if (const int32_t st = DbFGetAllFaceNodes(1, &element, &face, &out.count, out.ids, natural, out.positions);
            st != 0)
            return st;
    } else if (edge > 0) {
        if (const int32_t st =
                DbFGetAllElemEdgeNodes(1, &element, &edge, &out.count, out.ids, natural, out.positions);
            st != 0)
            return st;
    } else if (const int32_t st = allNodes(element, out); st != 0) {
        return st;
    }
    *named = true;
    return 0;
}

// The reference point of a kind-2 record: the element's node at the
// record's node number, or its parametric centre.
int32_t referencePoint(int32_t element, int32_t nodeNumber, float* xyz)
{
    ElementNodes nodes;
    if (const int32_t st = allNodes(element, nodes); st != 0) return st;
    if (nodeNumber > 0) {
        // Here a number beyond the node count is an error, because the record itself refers to a
        // node that the element does not have.
        if (nodeNumber > nodes.count) return kFldOnFemNoCentre;
        return DbFGetNode(nodes.ids[nodeNumber - 1], xyz);
    }
    int32_t topology = 0;
    if (DbFGetElemEtop(1, &element, &topology) != 0) return kFldOnFemNoCentre;
    float coords[3 * kMaxNodes] = {};
    int32_t rows[kMaxNodes] = {};
    for (int32_t i = 0; i < nodes.count; ++i) {
        // An absent node keeps row 0, which marks it as missing for the region evaluation.
        if (nodes.ids[i] == 0) continue;
        if (DbFGetNode(nodes.ids[i], coords + 3 * i) != 0) return kFldOnFemNoCentre;
        rows[i] = i + 1;
    }
    // The middle of the parametric range 0 to 1 in each direction.
    const float centre[3] = {0.5f, 0.5f, 0.5f};
    const int32_t one = 1, noFrames = 0;
    float frames[9];
    if (LBC_EVAL_REGION(&topology, &nodes.count, rows, coords, &one, centre, &noFrames, xyz, frames) != 0)
        return kFldOnFemNoCentre;
    return 0;
}

// The entity's results from the records it matched.
int32_t combine(const Records& r, const std::vector<int32_t>& matched, int32_t ncomp, bool dynamic, float w,
                float* out)
{
    const float marker = noData();
    const auto isMarker = [](float v) { return utlIsIntMax(&v) == 1; };
    // The sums build up directly in the caller's results, so they have to start from 0.
    std::fill(out, out + ncomp, 0.0f);
    for (const int32_t k : matched) {
        if (r.kind[k] == kCentreRecord) {
            float at[3], ref[3];
            if (const int32_t st = DbFGetNode(r.nodeId[k], at); st != 0) return st;
            if (const int32_t st = referencePoint(r.entity[k], r.node[k], ref); st != 0) return st;
            // The offset has three components at most; any further ones receive nothing from this
            // record. A component already marked as no data stays so.
            for (int32_t c = 0; c < std::min(ncomp, 3); ++c)
                if (!isMarker(out[c])) out[c] += at[c] - ref[c];
            continue;
        }
        const float* v = r.values + int64_t(k) * r.t;
        for (int32_t c = 0; c < ncomp; ++c) {
            const float lower = v[c];
            // A dynamic row holds the lower step in its first ncomp values and the upper step in
            // the next ncomp.
            const float upper = dynamic ? v[ncomp + c] : lower;
            // The marker sticks: one record without data in a component leaves that component
            // without data for the entity, whatever the other records hold.
            if (isMarker(out[c]) || isMarker(lower) || isMarker(upper)) {
                out[c] = marker;
                continue;
            }
            // Linear blend of the two steps: with w = 0.25, a lower value of 10 and an upper of 20
            // give 12.5.
            out[c] += dynamic ? (1.0f - w) * lower + w * upper : lower;
        }
    }
    // Mean over all matched records, so 4 and 6 give 5. Components holding the marker must not be
    // divided, or they would no longer be recognised.
    if (matched.size() >= 2)
        for (int32_t c = 0; c < ncomp; ++c)
            if (!isMarker(out[c])) out[c] /= static_cast<float>(matched.size());
    return 0;
}

// Looks a key up in the element-record index; the record's 0-based row or -1.
int32_t findRecord(Handle index, int32_t id, int32_t face, int32_t edge, int32_t node)
{
    // The first four words are the key; the fifth receives the row stored with it.
    int32_t tuple[5] = {id, face, edge, node, -1};
    return hashuniquefindh(index, tuple) == 0 ? tuple[4] : -1;
}

// The element records an element target matches; false when it gets no value
// (incomplete set when some of its nodes had records).
int32_t matchElementRecords(Handle index, int32_t id, int32_t face, int32_t edge, int32_t node,
                            std::vector<int32_t>& matched, bool* incomplete)
{
    int32_t k = findRecord(index, id, face, edge, node);
    // Without an exact match the finest number given is dropped once: the node, else the edge,
    // else the face. A target of face 2, node 3 falls back to face 2 as a whole, but not further
    // to the whole element.
    if (k < 0 && (face != 0 || edge != 0 || node != 0)) {
        (node != 0 ? node : edge != 0 ? edge : face) = 0;
        k = findRecord(index, id, face, edge, node);
    } else if (k < 0) {
        // A whole element without its own record can still be covered by its single nodes, each
        // with a record under face 0 and edge 0.
        ElementNodes nodes;
        if (const int32_t st = allNodes(id, nodes); st != 0) return st;
        for (int32_t i = 1; i <= nodes.count; ++i)
            if (const int32_t at = findRecord(index, id, 0, 0, i); at >= 0) matched.push_back(at);
        // A partial set would give a biased mean, so 7 records on an 8-node element yield no data
        // and count as incomplete. An element with no such records just has no data.
        if (!matched.empty() && int32_t(matched.size()) < nodes.count) {
            *incomplete = true;
            matched.clear();
        }
        return 0;
    }
    if (k >= 0) matched.push_back(k);
    return 0;
}

// The node records an element target's nodes match; a missing corner gives
// none.
int32_t matchNodeRecords(const Records& r, int32_t element, int32_t face, int32_t edge, int32_t node,
                         std::vector<int32_t>& matched, bool* incomplete)
{
    ElementNodes nodes;
    bool named = false;
    // A target that names no nodes returns with status 0 and nothing matched, and evalOnFem then
    // writes no data.
    if (const int32_t st = targetNodes(element, face, edge, node, nodes, &named); st != 0 || !named) return st;
    int32_t topology = 0, corners = 0;
    if (const int32_t st = DbFGetElemEtop(1, &element, &topology); st != 0) return st;
    if (const int32_t st = DbFGetElemTopNCorner(topology, &corners); st != 0) return st;
    const int32_t stride = 1;
    for (int32_t i = 0; i < nodes.count; ++i) {
        // The search relies on the node records being in ascending order of id. An id of 0 stands
        // for an absent node and is handled like one without a record.
        const int32_t row = nodes.ids[i] != 0 ? APP_BSEARCH_INT(&nodes.ids[i], r.entity, &stride, &r.count) : 0;
        if (row > 0) {
            matched.push_back(row - 1);
            continue;
        }
        // Corners come first in the numbering, so a position above the corner count is a mid node.
        // It may lack a record and is then left out of the mean.
        if (nodes.positions[i] > corners) continue;
        *incomplete = !matched.empty();
        // The nodes found so far are discarded. The flag has to be set before this line, as it
        // depends on whether any had been found.
        matched.clear();
        return 0;
    }
    return 0;
}

// Field types outside 0 to 2 give 0, which evalOnFem refuses as a component mismatch.
int32_t valuesPerRecord(int32_t fieldType)
{
    return fieldType >= 0 && fieldType <= 2 ? dbFieldWordsPerComponent(fieldType) : 0;
}

// Fields that are not discrete go to the point evaluator, the only user of points and stride. For
// discrete ones the records are read into one table, matched to each entity and averaged. Entities
// without a match get the no-data marker and do not make the call fail.
int32_t evalOnFem(int32_t fieldId, int32_t n, int32_t stride, int32_t ncomp, const float* points,
                  int32_t targetKind, const int32_t* entityIds, const int32_t* faceNos, const int32_t* edgeNos,
                  const int32_t* nodeNos, float dynValue, float* results)
{
    cAppField f;
    if (const int32_t st = f.init(fieldId); st != 0) return st;
    // The point evaluator takes no entity arguments, so the targets are put into the context
    // before it is called.
    FldEvalSetContext(fieldId, n, targetKind, entityIds, faceNos, edgeNos, nodeNos);
    ContextGuard context;
    if (f.fieldDefnType != kDiscrete)
        return FIELD_EVAL_AT_POINTS_E2(&fieldId, &n, &stride, &ncomp, points, &dynValue, results);
    const int64_t resultWords = n > 0 && ncomp > 0 ? int64_t(n) * ncomp : 0;
    if (f.nvar <= 0) {
        fillNoData(results, resultWords);
        return 0;
    }
    const bool nodeRecords = f.entityType == kFldTargetNodes;
    // Target and record kinds must agree, with one exception: element targets may use node records
    // through their nodes.
    if (targetKind != f.entityType && !(targetKind == kFldTargetElements && nodeRecords)) return kFldOnFemBadTarget;
    const int32_t t = valuesPerRecord(f.fieldType);
    if (t == 0 || t != ncomp) return kFldOnFemBadComponents;

    // Records to read.
    const bool dynamic = f.fieldObject == kDynamicObject;
    // A single target of the records' own kind needs only its own records, which avoids reading
    // the whole field. An element evaluated from node records does not qualify, as it needs those
    // of several nodes.
    const bool oneEntity = !dynamic && n == 1 && targetKind == f.entityType;
    int32_t nrec = f.nvar;
    if (oneEntity) {
        int32_t count = 0;
        // At least one row is reserved, even if the count fails or is 0, so that the pool request
        // is never empty.
        nrec = ctflddfmbyent(fieldId, entityIds[0], &count) == 0 && count > 0 ? count : 1;
    }
    const int32_t words = dynamic ? 2 * t : t;
    PoolWords pool(int64_t(nrec) * (words + 6));
    if (!pool) return kFldNoMemory;
    Records r;
    carve(pool, nrec, words, r);
    r.count = nrec;

    float w = 0;
    bool blend = false;
    if (dynamic) {
        int32_t lookupCase = 0, lo = 0, hi = 0;
        float vlo = 0, vhi = 0;
        if (const int32_t st = FldEvalDynGetSteps(fieldId, dynValue, &lookupCase, &lo, &hi, &vlo, &vhi); st != 0)
            return st;
        if (lookupCase == kFldOnValue) hi = lo;
        // A row has room for two steps, so the range read is never wider than that.
        hi = std::min(hi, lo + 1);
        blend = hi > lo;
        // For steps at 2 and 4, a value of 2.5 gives w = 0.25. Outside the steps w is set only for
        // linear extrapolation, where 5 gives 1.5; otherwise it stays 0 and the lower step is
        // used. Equal step values are excluded to avoid dividing by zero.
        if (blend && vhi != vlo &&
            (lookupCase == kFldBetween || f.extrapolationOption == kFldExtrapLinear))
            w = (dynValue - vlo) / (vhi - vlo);
        // A single step arrives packed at t values per record, while the table expects rows of 2t.
        // The loop after the read spreads them from the last record back to the first, since going
        // forward would overwrite values not yet moved.
        if (const int32_t st = DbGetFemFieldValues(fieldId, &r.count, lo, hi, 1, r.kind, r.entity, r.face, r.edge,
                                                   r.node, r.nodeId, r.values);
            st != 0)
            return st;
        // One step read: its values stand for both sides.
        if (!blend)
            for (int32_t k = r.count - 1; k >= 0; --k)
                for (int32_t c = t - 1; c >= 0; --c)
                    r.values[int64_t(k) * words + t + c] = r.values[int64_t(k) * words + c] =
                        r.values[int64_t(k) * t + c];
    } else if (oneEntity) {
        const int32_t st =
            gtflddfmbyent(fieldId, &r.count, entityIds[0], r.kind, r.face, r.edge, r.node, r.nodeId, r.values);
        if (st == kNoRecord) r.count = 0;
        else if (st != 0) return st;
        // The one-entity read does not return the entity column, yet the index and the search both
        // use it.
        std::fill(r.entity, r.entity + r.count, entityIds[0]);
    } else if (const int32_t st = DbGetFemFieldValues(fieldId, &r.count, 0, 0, 1, r.kind, r.entity, r.face, r.edge,
                                                      r.node, r.nodeId, r.values);
               st != 0) {
        return st;
    }
    if (r.count <= 0) {
        fillNoData(results, resultWords);
        return 0;
    }

    IndexGuard index;
    if (!nodeRecords) {
        if (hashuniquecreatehandle(5, 4, std::max(r.count, 16), &index.handle) != 0) return kFldOnFemBadTarget;
        for (int32_t k = 0; k < r.count; ++k) {
            // The row number travels as the fifth word, outside the four-word key, so that a
            // lookup leads back to the record.
            int32_t tuple[5] = {r.entity[k], r.face[k], r.edge[k], r.node[k], k};
            if (hashuniqueaddh(index.handle, tuple) < 0) return kFldOnFemBadTarget;
        }
    }

    int32_t incompleteCount = 0;
    std::vector<int32_t> matched;
    matched.reserve(kMaxNodes);
    int32_t status = 0;
    const int32_t one = 1;
    // Stops at the first failure: results of earlier entities are already written, and those of
    // later ones stay untouched.
    for (int32_t i = 0; i < n && status == 0; ++i) {
        matched.clear();
        bool incomplete = false;
        const int32_t id = entityIds[i];
        if (!nodeRecords) {
            status = matchElementRecords(index.handle, id, faceNos[i], edgeNos[i], nodeNos[i], matched, &incomplete);
        } else if (targetKind == kFldTargetNodes) {
            // A node target matches one record at most, and its face, edge and node numbers play
            // no part here.
            if (const int32_t row = APP_BSEARCH_INT(&id, r.entity, &one, &r.count); row > 0) matched.push_back(row - 1);
        } else {
            status = matchNodeRecords(r, id, faceNos[i], edgeNos[i], nodeNos[i], matched, &incomplete);
        }
        if (status != 0) break;
        incompleteCount += incomplete ? 1 : 0;
        float* out = results + int64_t(i) * ncomp;
        if (matched.empty())
            fillNoData(out, ncomp);
        else
            status = combine(r, matched, ncomp, dynamic, w, out);
    }
    // One message for the whole call, carrying the number of targets that had only part of their
    // records.
    if (incompleteCount > 0) msgtoformfc(kFldOnFemIncomplete, 1, kFieldBase, &incompleteCount, nullptr, " ", 1);
    return status;
}

} // namespace

extern "C" {

// Has no dynamic value to pass, so a dynamic field is evaluated at 0.
int32_t FIELD_EVAL_ON_FEM(const int32_t* fieldId, const int32_t* n, const int32_t* stride, const int32_t* ncomp,
                          const float* points, const int32_t* targetKind, const int32_t* entityIds,
                          const int32_t* faceNos, const int32_t* edgeNos, const int32_t* nodeNos, float* results)
{
    return evalOnFem(*fieldId, *n, *stride, *ncomp, points, *targetKind, entityIds, faceNos, edgeNos, nodeNos, 0.0f,
                     results);
}

int32_t FIELD_EVAL_ON_FEM_E2(const int32_t* fieldId, const int32_t* n, const int32_t* stride, const int32_t* ncomp,
                             const float* points, const int32_t* targetKind, const int32_t* entityIds,
                             const int32_t* faceNos, const int32_t* edgeNos, const int32_t* nodeNos,
                             const float* dynValue, float* results)
{
    return evalOnFem(*fieldId, *n, *stride, *ncomp, points, *targetKind, entityIds, faceNos, edgeNos, nodeNos,
                     *dynValue, results);
}

} // extern "C"
