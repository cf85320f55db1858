// Mesh-based field evaluation: the group's elements with their topologies,
// the points located in them, element node weights per point, and the
// weighted node values of the values field.
#include "fields/femeval/fem_field_eval.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "femeval/load_ordering.h"
#include "fields/femeval/eval_tolerances.h"
#include "fields/femeval/lagrange_weights.h"
#include "fields/femeval/point_location.h"
#include "utilities/app/interrupt_poll.h"
#include "sgm/builders/pool_words.h"
#include "utilities/util/array_sort.h"

namespace {

// Passed on to the point search as its limit on tries.
constexpr int32_t kTries = 50;
// Starting value only; locateInGroup moves it towards zero when the model tolerance is smaller.
constexpr float kTau = -5e-4f;
constexpr int32_t kMaxDistinctTopologies = 100;
constexpr int32_t kMaxModelTopologies = 500;
constexpr int32_t kPollEvery = 10;

// Consecutive pieces carved from one word-pool array.
class Carver {
public:
    // The carver neither owns the pool nor checks its end: the pool must outlive the pieces, and
    // their sizes must add up to no more than was requested.
    explicit Carver(const PoolWords& pool) : next_(pool.ints()) {}
    int32_t* ints(int64_t words)
    {
        int32_t* p = next_;
        next_ += words;
        return p;
    }
    // Reals and integers share the pool because both take one 4-byte word.
    float* reals(int64_t words) { return reinterpret_cast<float*>(ints(words)); }

private:
    int32_t* next_;
};

// Array A of one evaluation: what the location stage and the weighting need.
struct Located {
    // The pointers are unset until carve runs and are views into the pool, valid only while it
    // lives.
    int32_t nelem = 0, nmax = 0;
    int32_t *elemIds, *nodeIds, *shape, *nodeCount, *scratch, *topo, *rows, *elemIndex, *outside;
    float *params, *weights, *nearest;
};

// Must cover the pieces carve takes. For 10 elements, 8 nodes and 3 points it gives 10 * 21 + 17 *
// 3 = 261 words, exactly what carve uses; a new piece there needs its words added here.
int64_t locatedWords(int64_t nelem, int64_t nmax, int64_t n)
{
    return nelem * (2 * std::max<int64_t>(nmax, 2) + 5) + (nmax + 9) * n;
}

void carve(const PoolWords& a, int32_t nelem, int32_t nmax, int32_t n, Located& l)
{
    Carver c(a);
    l.nelem = nelem;
    l.nmax = nmax;
    l.elemIds = c.ints(nelem);
    l.nodeIds = c.ints(int64_t(nelem) * nmax);
    l.shape = c.ints(nelem);
    l.nodeCount = c.ints(nelem);
    l.params = c.reals(4 * int64_t(n));
    // At least two words an element, because FLD_ELEM_TOPOLOGY_DATA splits this array into two
    // lists of nelem each, even when nmax is 1.
    l.scratch = c.ints(int64_t(nelem) * std::max(nmax, 2));
    l.topo = c.ints(nelem);
    l.weights = c.reals(int64_t(nmax) * n);
    l.rows = c.ints(nelem);
    l.nearest = c.reals(3 * int64_t(n));
    l.elemIndex = c.ints(n);
    l.outside = c.ints(n);
}

// The shared stages: tolerances, group, element data, location, weights.
// nmax comes in; emptyStatus names the empty group.
int32_t locateInGroup(int32_t groupId, int32_t n, int32_t ncoord, int32_t ncomp, float* points, int32_t extrap,
                      int32_t cid, int32_t nvar, int32_t nmax, int32_t emptyStatus, std::optional<PoolWords>& a,
                      Located& l)
{
    float tau = kTau;
    int32_t flag = 0, level = 1;
    float t = 0;
    if (const int32_t st = FLD_EVAL_TOLERANCES(&flag, &level, &t); st != 0) return st;
    // A model tolerance of 1e-4 gives tau -1e-4, while 0.01 leaves it at -5e-4.
    if (std::fabs(t) < std::fabs(tau)) tau = -std::fabs(t);
    if (ncoord != 3) return kFldFemBadCoordinates;
    int32_t nelem = 0;
    const int32_t countStatus = FLD_GROUP_ELEM_COUNT(&groupId, &nelem);
    // Tested before the status, so a count left at 0 is reported as the caller's empty-group
    // status even if the count call failed.
    if (nelem == 0) return emptyStatus;
    if (countStatus != 0) return countStatus;
    if (ncomp != 1 && ncomp != 3) return kFldFemBadComponents;

    // The pool is built in the caller's optional so that the pointers in l stay valid after this
    // function returns.
    a.emplace(locatedWords(nelem, nmax, n));
    if (!*a) return kFldFemNoPool;
    carve(*a, nelem, nmax, n, l);
    if (const int32_t st = FLD_GROUP_ELEM_IDS(&nelem, &groupId, l.elemIds); st != 0) return st;
    if (const int32_t st = FLD_ELEM_TOPOLOGY_DATA(&nelem, &nmax, l.elemIds, l.nodeIds, l.shape, l.nodeCount,
                                                  l.scratch, l.topo);
        st != 0)
        return st == kFldFemStopped ? st : kFldFemTopologyFailed;
    // Gives the user a chance to stop before the search starts.
    if (APP_CHECK_CONTINUE() == 0) return kFldFemStopped;
    const int32_t tries = kTries;
    if (const int32_t st = FLD_LOCATE_POINTS(&nelem, &n, &nmax, l.nodeCount, l.shape, l.nodeIds, points, &tau, &t,
                                             &tries, l.params, l.nearest, &extrap, l.elemIndex, l.outside, &cid,
                                             &nvar);
        st != 0)
        return st;
    // Must follow the location, which fills the parameters and element indices that the weights
    // are computed from.
    return FLD_POINT_WEIGHTS(l.nodeIds, l.shape, l.nodeCount, l.params, l.weights, &nmax, &n, &nelem, l.elemIds,
                             l.elemIndex);
}

} // namespace

extern "C" {

int32_t FLD_MAX_NODES_PER_ELEM(const int32_t* groupId, int32_t* nmaxOut)
{
    *nmaxOut = kFldFemDefaultNodes;
    int32_t count = 0;
    // Group 0 stands for all elements of the model, here and in the id read below.
    const int32_t countStatus = *groupId == 0 ? mDbGetElementCount(&count) : FLD_GROUP_ELEM_COUNT(groupId, &count);
    if (countStatus != 0) return countStatus;
    if (count <= 0) return 0;
    PoolWords work(2 * int64_t(count));
    // Without work memory the default node count stays in place and the call still succeeds.
    if (!work) return 0;
    int32_t* ids = work.ints();
    int32_t* topologies = ids + count;
    if (const int32_t st = *groupId == 0 ? mDbGetElementIds(count, ids) : FLD_GROUP_ELEM_IDS(&count, groupId, ids);
        st != 0)
        return st;
    if (const int32_t st = DbFGetElemEtop(count, ids, topologies); st != 0) return st;
    int32_t distinct = count;
    const int32_t most = kMaxDistinctTopologies;
    // Only distinct topologies are looked up, so the arrays below are sized by their number and
    // not by the element count.
    INT_LIST_SORT_UNIQUE(topologies, &distinct, &most);
    int32_t shapes[kMaxDistinctTopologies], counts[kMaxDistinctTopologies];
    if (const int32_t st = DbElemTopoShapesAndCounts(distinct, topologies, shapes, counts); st != 0) return st;
    // Starting at 1 keeps the result usable as a row length.
    int32_t largest = 1;
    for (int32_t i = 0; i < distinct; ++i) largest = std::max(largest, counts[i]);
    *nmaxOut = largest;
    return 0;
}

int32_t FLD_ELEM_TOPOLOGY_DATA(const int32_t* nelem, const int32_t* nmax, const int32_t* elemIds,
                               int32_t* nodeIdsOut, int32_t* shapeOut, int32_t* nodeCountOut, int32_t* scratch,
                               int32_t* topoOut)
{
    int32_t* kinds = scratch;
    // Needs 2 * nelem words of scratch: the kinds come first, the geometry ids after them.
    int32_t* geometryIds = scratch + *nelem;
    if (const int32_t st = mDbGetElementsData(*nelem, *nmax, elemIds, topoOut, kinds, geometryIds, nodeIdsOut);
        st != 0)
        return st;
    int32_t count = 0;
    if (const int32_t st = DbFCountElemTopos(&count); st != 0) return st;
    // The lists below hold 500 entries. An element whose topology is not among those read ends the
    // call with kFldFemUnknownTopology.
    count = std::min(count, kMaxModelTopologies);
    int32_t ids[kMaxModelTopologies], shapes[kMaxModelTopologies], counts[kMaxModelTopologies];
    if (const int32_t st = DbFGetElemTopoIds(&count, ids); st != 0) return st;
    if (const int32_t st = DbElemTopoShapesAndCounts(count, ids, shapes, counts); st != 0) return st;
    for (int32_t e = 0; e < *nelem; ++e) {
        const int32_t* hit = std::find(ids, ids + count, topoOut[e]);
        if (hit == ids + count) return kFldFemUnknownTopology;
        shapeOut[e] = shapes[hit - ids];
        // Cut to nmax because an element's row of node ids has only that many places.
        nodeCountOut[e] = std::min(counts[hit - ids], *nmax);
    }
    return 0;
}

int32_t FLD_LOCATE_POINTS(const int32_t* nelem, const int32_t* n, const int32_t* nmax, const int32_t* nodeCount,
                          const int32_t* shape, const int32_t* nodeIds, float* points, const float* tau,
                          const float* tol, const int32_t* tries, float* paramsOut, float* nearestOut,
                          const int32_t* extrap, int32_t* elemIndexOut, int32_t* flagOut, const int32_t* cid,
                          const int32_t* nvar)
{
    // Node frames take two words a node, so the node list takes seven words
    // an element node.
    const int64_t cells = int64_t(*nelem) * *nmax;
    // The pieces below take 1 + 1 + 3 + 2 = 7 words a cell and 1 + 1 + 3 + 7 = 12 an element: 100
    // elements of 8 nodes need 5600 + 1200 = 6800. The work lasts for this call only, so the
    // results go straight to the caller's arrays.
    PoolWords work(7 * cells + 12 * int64_t(*nelem));
    if (!work) return kFldFemNoPool;
    Carver c(work);
    int32_t* distinct = c.ints(cells);
    int32_t* rows = c.ints(cells);
    float* coords = c.reals(3 * cells);
    int32_t* frames = c.ints(2 * cells);
    int32_t* candIndex = c.ints(*nelem);
    float* candDist = c.reals(*nelem);
    float* centres = c.reals(3 * int64_t(*nelem));
    float* boxes = c.reals(7 * int64_t(*nelem));
    return FLD_POINT_ELEM_SEARCH(nelem, n, nmax, nodeCount, shape, nodeIds, points, paramsOut, distinct, rows,
                                 candIndex, coords, candDist, centres, boxes, tau, tol, tries, frames, nearestOut,
                                 extrap, elemIndexOut, flagOut, cid, nvar);
}

int32_t FLD_POINT_WEIGHTS(const int32_t* nodeIds, const int32_t* shape, const int32_t* nodeCount,
                          const float* params, float* weightsOut, const int32_t* nmax, const int32_t* n,
                          const int32_t*, const int32_t*, const int32_t* elemIndex)
{
    int32_t computed = 0;
    for (int32_t i = 0; i < *n; ++i) {
        float* w = weightsOut + int64_t(i) * *nmax;
        // Cleared before the element test, so a point without an element has a row of zeros
        // instead of old pool contents.
        std::fill(w, w + *nmax, 0.0f);
        const int32_t e = elemIndex[i];
        // Indices are 1-based; anything below 1 means that no element was found for the point.
        if (e < 1) continue;
        const int32_t st = FLD_LAGRANGE_WEIGHTS(&nodeCount[e - 1], &shape[e - 1], nodeIds + int64_t(e - 1) * *nmax,
                                                params + 4 * int64_t(i), w);
        if (st != 0) return st == kFldFemStopped ? st : kFldFemWeightsFailed;
        // Counts computed points only, so skipped ones do not trigger a poll; the check runs after
        // the 10th, 20th and so on.
        if (++computed % kPollEvery == 0 && AppAlwaysTrue2() == 0) return kFldFemStopped;
    }
    return 0;
}

void FLD_POINT_ELEM_IDS(int32_t* elemIdsOut, const int32_t* elemIds, const int32_t* elemIndex, const int32_t* n)
{
    // Turns a position in the group's list into the element's own id, and 0 for a point without an
    // element.
    for (int32_t i = 0; i < *n; ++i) elemIdsOut[i] = elemIndex[i] >= 1 ? elemIds[elemIndex[i] - 1] : 0;
}

int32_t FIELD_EVAL_FEM_AT_POINTS(const int32_t* groupId, const int32_t* valuesFieldId, const int32_t* n,
                                 const int32_t* ncoord, const int32_t* ncomp, float* points, const int32_t* extrap,
                                 float* results, const int32_t* cid, const int32_t* nvar)
{
    int32_t nmax = kFldFemDefaultNodes;
    // Comes first because nmax is the row length of the node ids, weights and values alike.
    if (const int32_t st = FLD_MAX_NODES_PER_ELEM(groupId, &nmax); st != 0) return st;
    std::optional<PoolWords> a;
    Located l;
    if (const int32_t st = locateInGroup(*groupId, *n, *ncoord, *ncomp, points, *extrap, *cid, *nvar, nmax,
                                         kFldFemEmptyGroup, a, l);
        st != 0)
        return st;
    // A second pool, since its size depends on the element count that the location stage finds.
    PoolWords b(int64_t(l.nelem) * nmax * *ncomp);
    if (!b) return kFldFemNoPool;
    float* values = b.words();
    // Entries that the read below does not write then count as 0.
    std::fill(values, values + int64_t(l.nelem) * nmax * *ncomp, 0.0f);
    // The choice is complete: locateInGroup has already refused component counts other than 1 and
    // 3. Values are laid out by element and node, matching the rows of weights.
    const int32_t st = *ncomp == 1 ? FLD_FEM_ELEM_SCALARS(valuesFieldId, values, l.elemIds, l.rows, &l.nelem, &nmax)
                                   : FLD_FEM_NODE_VECTORS(valuesFieldId, values, l.elemIds, l.rows, &l.nelem, &nmax,
                                                          l.nodeCount, l.nodeIds);
    if (st != 0) return st;
    return FLD_FEM_COMBINE(l.weights, values, ncomp, l.params, l.nodeCount, results, n, &l.nelem, &nmax,
                           l.elemIndex, extrap, l.outside);
}

int32_t FLD_LOCATE_POINTS_IN_GROUP(const int32_t* groupId, const int32_t* n, const int32_t* ncoord, float* points,
                                   const int32_t* extrap, const int32_t* nmax, float* weightsOut,
                                   int32_t* elemIdsOut, float* nearestOut, int32_t* flagsOut)
{
    std::optional<PoolWords> a;
    Located l;
    // Runs the same stages as the evaluation, but with one component, cid and nvar 0, the caller's
    // nmax and its own empty-group status.
    if (const int32_t st = locateInGroup(*groupId, *n, *ncoord, 1, points, *extrap, 0, 0, *nmax,
                                         kFldFemEmptyGroupLocate, a, l);
        st != 0)
        return st;
    // The results are copied because the pool is freed on return. weightsOut needs nmax * n reals,
    // nearestOut 3 * n.
    std::copy(l.weights, l.weights + int64_t(*nmax) * *n, weightsOut);
    std::copy(l.nearest, l.nearest + 3 * int64_t(*n), nearestOut);
    std::copy(l.outside, l.outside + *n, flagsOut);
    FLD_POINT_ELEM_IDS(elemIdsOut, l.elemIds, l.elemIndex, n);
    return 0;
}

// The count is set to 0 before the fetch, so a fetch that writes nothing reads as no data.
int32_t FLD_MAT_DATA_FETCH(const int32_t* index, const int32_t* materialId, int32_t* countOut, float* data)
{
    *countOut = 0;
    char name[kMaterialNameBuffer];
    DbGetMaterialRecordData(*materialId, *index, name, countOut, data);
    return 0;
}

} // extern "C"
