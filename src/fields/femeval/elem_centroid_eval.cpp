// Fields at element centroids and element nodes: one centroid weight set per
// element type, centroids from the node coordinates, then the field
// evaluation on the elements, field by field.
#include "fields/femeval/elem_centroid_eval.h"

#include <algorithm>
#include <vector>

#include "db/fem/node_queries.h"
#include "feak7/elements.h"
#include "fields/eval/field_eval_on_fem.h"
#include "fields/eval/table_lookup.h"
#include "fields/femeval/element_type_names.h"
#include "fields/femeval/lagrange_weights.h"
#include "fields/femeval/point_location.h"
#include "sgm/builders/pool_words.h"

namespace {

// Natural coordinates of each shape's centroid (bar 2 to hexahedron 8).
struct Centroid {
    int32_t dim;
    float at[3];
};
// Indexed by shape number. An entry of dimension 0 has no centroid of its own, and
// FldElemCentroidWeights then puts the whole weight on the first node.
constexpr Centroid kCentroids[9] = {
    {0, {0, 0, 0}},          {0, {0, 0, 0}},          {1, {0.5f, 0, 0}},
    {2, {1 / 3.0f, 1 / 3.0f, 0}}, {2, {0.5f, 0.5f, 0}},   {3, {0.25f, 0.25f, 0.25f}},
    {0, {0, 0, 0}},          {3, {1 / 3.0f, 1 / 3.0f, 0.5f}}, {3, {0.5f, 0.5f, 0.5f}},
};

void clearStatuses(int32_t nfields, int32_t* statuses)
{
    std::fill(statuses, statuses + std::max(nfields, 0), 0);
}

// The selector-free entries: a cleared selector of nelem words.
int32_t atCentroids(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields, const int32_t* elemIds,
                    const int32_t* nodeIds, const int32_t* shapes, const int32_t* nodeCounts, const int32_t* fieldIds,
                    float* results, int32_t* statuses, int32_t ncomp)
{
    // Handled before the pool is asked for words, so an empty request succeeds with its statuses
    // cleared.
    if (*nelem <= 0 || *nfields <= 0) {
        clearStatuses(*nfields, statuses);
        return 0;
    }
    PoolWords selector(*nelem);
    if (!selector) return kFldCentroidNoPool;
    // Selector 0 names no node, which makes FLD_ELEM_CENTROIDS take the weighted centroid for each
    // element.
    std::fill(selector.ints(), selector.ints() + *nelem, 0);
    return FLD_EVAL_AT_ELEM_CENTROIDS(nelem, nmax, nfields, elemIds, nodeIds, selector.ints(), shapes, nodeCounts,
                                      fieldIds, results, statuses, &ncomp);
}

void zeroNoData(int32_t nelem, int32_t nfields, float* results)
{
    const int32_t words = 3 * std::max(nelem, 0) * std::max(nfields, 0);
    APP_ZERO_NO_DATA(&words, results);
}

} // namespace

extern "C" {

// Sorts the elements into types by shape and node count, so that centroid weights are worked out
// once per type. The numbers written to typeOfElemOut are used 1-based by FLD_ELEM_CENTROIDS. The
// type arrays need room for as many types as elements, and an error stops the loop with the later
// elements unset.
int32_t FldElemTypeTable(const int32_t* nelem, const int32_t* nmax, const int32_t* shapes, const int32_t* nodeCounts,
                         const int32_t* nodeIds, int32_t* typeOfElemOut, int32_t* ntypesOut, int32_t* typeShapes,
                         int32_t* typeCounts, char* typeNames)
{
    *ntypesOut = 0;
    for (int32_t e = 0; e < *nelem; ++e) {
        // A node count above nmax is clipped, since each element's node list has just nmax
        // entries.
        const int32_t slots = std::min(nodeCounts[e], *nmax);
        int32_t shape = 0, count = 0;
        LBC_ELEM_NODE_COUNT(nodeIds + int64_t(e) * *nmax, &slots, &shapes[e], &shape, &count);
        const int32_t unused = 0;
        if (const int32_t st = LBC_ELEM_TYPE_ENTRY(ntypesOut, typeShapes, typeCounts, typeNames, &unused, &shape,
                                                   &count, &typeOfElemOut[e]);
            st != 0)
            return st;
    }
    return 0;
}

// Gives each type a row of kFldCentroidWeights weights by evaluating its shape functions at the
// centroid. The row is zeroed first, so entries past the type's function count stay 0.
int32_t FldElemCentroidWeights(const int32_t* ntypes, const char* typeNames, const int32_t* nameLength,
                               const int32_t* typeShapes, float* weightsOut)
{
    for (int32_t t = 0; t < *ntypes; ++t) {
        float* w = weightsOut + int64_t(t) * kFldCentroidWeights;
        std::fill(w, w + kFldCentroidWeights, 0.0f);
        const int32_t shape = typeShapes[t];
        const Centroid c = shape >= 0 && shape <= 8 ? kCentroids[shape] : Centroid{0, {0, 0, 0}};
        if (c.dim == 0) {
            w[0] = 1.0f;
            continue;
        }
        ElemShapeFuncArray functions = {};
        int32_t count = 0;
        if (ELEM_SHAPE_FUNCS_LOOKUP(typeNames + int64_t(t) * *nameLength, &count, functions, *nameLength) != 0 ||
            count <= 0)
            return kFldShapeFuncsMissing;
        // Keeps the evaluation within the type's row, which is also the limit FLD_ELEM_CENTROIDS
        // applies when it reads the weights.
        count = std::min(count, kFldCentroidWeights);
        if (c.dim == 1) ElemShapeFuncsEval1(count, functions, c.at[0], w);
        else if (c.dim == 2) ElemShapeFuncsEval2(count, functions, c.at[0], c.at[1], w);
        else ElemShapeFuncsEval3(count, functions, c.at[0], c.at[1], c.at[2], w);
    }
    return 0;
}

// Produces one point per element. A selector from 1 to nmax whose node has a row yields that
// node's coordinates; otherwise the point is the weighted sum over the element's nodes. Rows are
// 1-based, so row 4 reads coordinate words 9 to 11.
void FLD_ELEM_CENTROIDS(const int32_t* rows, const int32_t* nelem, const int32_t* nmax, const float* nodeCoords,
                        const int32_t* selector, const int32_t* typeOfElem, const float* weights,
                        const int32_t* typeCounts, float* centroidsOut)
{
    for (int32_t e = 0; e < *nelem; ++e) {
        const int32_t* own = rows + int64_t(e) * *nmax;
        float* out = centroidsOut + 3 * int64_t(e);
        std::fill(out, out + 3, 0.0f);
        const int32_t k = selector[e];
        if (k > 0 && k <= *nmax && own[k - 1] > 0) {
            std::copy_n(nodeCoords + 3 * int64_t(own[k - 1] - 1), 3, out);
            continue;
        }
        const int32_t type = typeOfElem[e];
        const float* w = weights + int64_t(type - 1) * kFldCentroidWeights;
        const int32_t count = std::min({typeCounts[type - 1], *nmax, kFldCentroidWeights});
        // A row of 0 or less marks an entry without a node. It is skipped and its weight is not
        // spread over the others.
        for (int32_t i = 0; i < count; ++i)
            if (own[i] > 0)
                for (int32_t a = 0; a < 3; ++a) out[a] += w[i] * nodeCoords[3 * int64_t(own[i] - 1) + a];
    }
}

// Runs the whole chain: type table, weights per type, the node list with its rows and coordinates,
// the points, then one evaluation per field. Each stage reads what the earlier ones wrote, so the
// order is fixed. A failure before the field loop returns with the statuses still 0 and the
// results unwritten, so callers have to look at the return value as well.
int32_t FLD_EVAL_AT_ELEM_CENTROIDS(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                   const int32_t* elemIds, const int32_t* nodeIds, const int32_t* selector,
                                   const int32_t* shapes, const int32_t* nodeCounts, const int32_t* fieldIds,
                                   float* results, int32_t* statuses, const int32_t* ncomp)
{
    clearStatuses(*nfields, statuses);
    if (*nelem <= 0 || *nfields <= 0) return 0;
    const int64_t n = *nelem, cells = n * *nmax;
    // Per element: its type, node list entries and rows, the cleared face and
    // edge numbers, the point; the type table with room for every element.
    PoolWords work(2 * cells + 5 * n + 3 * (n + 1) + (7 * (n + 1) + 3) / 4);
    if (!work) return kFldCentroidNoPool;
    // Clears the element part alone, 2 * cells + 5 * n words; the type table behind it is filled
    // by FldElemTypeTable.
    std::fill(work.ints(), work.ints() + 2 * cells + 5 * n, 0);
    int32_t* typeOfElem = work.ints();
    int32_t* list = typeOfElem + n;
    int32_t* rows = list + cells;
    int32_t* zeros = rows + cells;
    float* points = reinterpret_cast<float*>(zeros + n);
    // Skips the n zeros and the 3 * n point words. With n 2 and nmax 4 the type table starts at
    // word 2 + 8 + 8 + 2 + 6 = 26, just past the cleared part.
    int32_t* typeShapes = zeros + 4 * n;
    int32_t* typeCounts = typeShapes + (n + 1);
    char* typeNames = reinterpret_cast<char*>(typeCounts + (n + 1));

    int32_t ntypes = 0;
    if (const int32_t st = FldElemTypeTable(nelem, nmax, shapes, nodeCounts, nodeIds, typeOfElem, &ntypes, typeShapes,
                                            typeCounts, typeNames);
        st != 0)
        return st;
    std::vector<float> weights(int64_t(ntypes) * kFldCentroidWeights);
    if (const int32_t st =
            FldElemCentroidWeights(&ntypes, typeNames, &kFldTypeNameLength, typeShapes, weights.data());
        st != 0)
        return st;

    int32_t count = 0;
    if (const int32_t st = FLD_ELEM_NODE_LIST(nelem, nmax, nodeIds, nodeCounts, &count, list); st != 0) return st;
    // Five words per node: three coordinates, then two integer arrays of count entries that
    // DbGetNodesData fills. An empty list still asks for one node's room, so the pool never gets a
    // request for 0 words.
    PoolWords nodes(5 * int64_t(std::max(count, 1)));
    if (!nodes) return kFldCentroidNoPool;
    float* coords = nodes.words();
    int32_t* frames = nodes.ints() + 3 * int64_t(std::max(count, 1));
    // Turns the node ids of each element into rows of the list, and so must follow the call that
    // builds the list and its count.
    if (const int32_t st = FLD_ELEM_NODE_ROWS(nodeIds, nelem, nmax, list, &count, nodeCounts, rows); st != 0)
        return st;
    if (const int32_t st = DbGetNodesData(count, list, frames, frames + count, coords); st != 0) return st;
    FLD_ELEM_CENTROIDS(rows, nelem, nmax, coords, selector, typeOfElem, weights.data(), typeCounts, points);

    int32_t status = 0;
    const int32_t stride = 3, kind = kFldTargetElements;
    // A failing field does not stop the others. Its code goes into its own status, and the return
    // value is the code of the last field that failed.
    for (int32_t f = 0; f < *nfields; ++f) {
        float* block = results + int64_t(f) * n * *ncomp;
        // The same zero array stands in for both the face and the edge numbers, so it must stay
        // cleared through the loop.
        statuses[f] = FIELD_EVAL_ON_FEM(&fieldIds[f], nelem, &stride, ncomp, points, &kind, elemIds, zeros, zeros,
                                        selector, block);
        if (statuses[f] != 0) status = statuses[f];
    }
    return status;
}

int32_t FLD_EVAL_ELEM_CENTROIDS_SEL(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                    const int32_t* elemIds, const int32_t* nodeIds, const int32_t* selector,
                                    const int32_t* shapes, const int32_t* nodeCounts, const int32_t* fieldIds,
                                    float* results, int32_t* statuses)
{
    const int32_t one = 1;
    return FLD_EVAL_AT_ELEM_CENTROIDS(nelem, nmax, nfields, elemIds, nodeIds, selector, shapes, nodeCounts, fieldIds,
                                      results, statuses, &one);
}

int32_t FLD_EVAL_ELEM_CENTROIDS_VEC_SEL(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                        const int32_t* elemIds, const int32_t* nodeIds, const int32_t* selector,
                                        const int32_t* shapes, const int32_t* nodeCounts, const int32_t* fieldIds,
                                        float* results, int32_t* statuses)
{
    const int32_t three = 3;
    const int32_t st = FLD_EVAL_AT_ELEM_CENTROIDS(nelem, nmax, nfields, elemIds, nodeIds, selector, shapes,
                                                  nodeCounts, fieldIds, results, statuses, &three);
    // Runs after an error too, because fields that succeeded may have left no-data words in the
    // results.
    zeroNoData(*nelem, *nfields, results);
    return st;
}

int32_t FLD_EVAL_ELEM_CENTROIDS(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                const int32_t* elemIds, const int32_t* nodeIds, const int32_t* shapes,
                                const int32_t* nodeCounts, const int32_t* fieldIds, float* results,
                                int32_t* statuses)
{
    return atCentroids(nelem, nmax, nfields, elemIds, nodeIds, shapes, nodeCounts, fieldIds, results, statuses, 1);
}

int32_t FLD_EVAL_ELEM_CENTROIDS_VEC(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                    const int32_t* elemIds, const int32_t* nodeIds, const int32_t* shapes,
                                    const int32_t* nodeCounts, const int32_t* fieldIds, float* results,
                                    int32_t* statuses)
{
    const int32_t st =
        atCentroids(nelem, nmax, nfields, elemIds, nodeIds, shapes, nodeCounts, fieldIds, results, statuses, 3);
    // Without pool memory nothing was evaluated, and the caller's results are left as they were.
    if (st != kFldCentroidNoPool) zeroNoData(*nelem, *nfields, results);
    return st;
}

// Gets values at the nodes by turning each element node into an element of its own: a copy of the
// element whose selector names that node. The centroid evaluation then returns the node's value,
// and the results are spread back to nmax slots per element.
int32_t FLD_EVAL_ELEM_NODES(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                            const int32_t* elemIds, const int32_t* nodeIds, const int32_t* shapes,
                            const int32_t* nodeCounts, const int32_t* fieldIds, float* results, int32_t* statuses)
{
    if (*nelem <= 0 || *nfields <= 0) {
        clearStatuses(*nfields, statuses);
        return 0;
    }
    int64_t total = 0;
    int32_t d = 0;
    for (int32_t e = 0; e < *nelem; ++e)
        if (const int32_t c = std::min(nodeCounts[e], *nmax); c > 0) {
            total += c;
            // The widest clipped node count becomes the nmax of the copies, which keeps their node
            // lists as short as possible.
            d = std::max(d, c);
        }
    if (total == 0) {
        clearStatuses(*nfields, statuses);
        return 0;
    }
    // Per copy there are four integers, d node ids and one result per field. Elements of 3 and 4
    // nodes with two fields make 7 copies of 2 + 4 + 4 = 10 words, 70 in all.
    PoolWords work(total * (*nfields + d + 4));
    if (!work) return kFldCentroidNoPool;
    std::fill(work.ints(), work.ints() + total * (*nfields + d + 4), 0);
    int32_t* ids = work.ints();
    int32_t* selector = ids + total;
    int32_t* pseudoShapes = selector + total;
    int32_t* counts = pseudoShapes + total;
    int32_t* pseudoNodes = counts + total;
    float* pseudoResults = reinterpret_cast<float*>(pseudoNodes + total * d);
    int64_t p = 0;
    for (int32_t e = 0; e < *nelem; ++e) {
        const int32_t c = std::min(nodeCounts[e], *nmax);
        // k is 1-based because it becomes the selector. An element without nodes adds no copy.
        for (int32_t k = 1; k <= c; ++k, ++p) {
            ids[p] = elemIds[e];
            selector[p] = k;
            pseudoShapes[p] = shapes[e];
            counts[p] = c;
            std::copy_n(nodeIds + int64_t(e) * *nmax, c, pseudoNodes + p * d);
        }
    }
    const int32_t pseudo = static_cast<int32_t>(total), one = 1;
    const int32_t st = FLD_EVAL_AT_ELEM_CENTROIDS(&pseudo, &d, nfields, ids, pseudoNodes, selector, pseudoShapes,
                                                  counts, fieldIds, pseudoResults, statuses, &one);
    // Copied back whatever the status is. The block was cleared beforehand, so a call that failed
    // before evaluating delivers zeros.
    for (int32_t f = 0; f < *nfields; ++f) {
        p = 0;
        // Walks the elements and nodes in the order that built the copies, with the same clipping,
        // so p stays in step. With node counts 3 and 4 and nmax 4, field 1, element 1, k 2 goes
        // from word 7 + 5 = 12 to word (2 + 1) * 4 + 2 = 14. Slots past an element's node count
        // are not written.
        for (int32_t e = 0; e < *nelem; ++e)
            for (int32_t k = 0; k < std::min(nodeCounts[e], *nmax); ++k, ++p)
                results[(int64_t(f) * *nelem + e) * *nmax + k] = pseudoResults[int64_t(f) * total + p];
    }
    return st;
}

} // extern "C"
