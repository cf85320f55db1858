// Element material orientation: the in-plane angle between an element's
// first axis and the direction its property region prescribes (an angle, a
// vector in a frame, or a field), with the element geometry it needs.
#include "elements/mesh/mesh_db_services.h"
#include "elements/mesh/mesh_utilities.h"

#include "db/fa/field/field_lookup.h"
#include "db/fem/node_queries.h"
#include "elements/missing/missing_nodes.h"
#include "femeval/vector_frames.h"
#include "fields/eval/field_eval_on_fem.h"
#include "fields/eval/table_lookup.h"
#include "fields/femeval/elem_centroid_eval.h"
#include "fields/femeval/point_location.h"
#include "sgm/builders/pool_words.h"
#include "sgm/eval/coord_frames.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/props/outside_services.h"
#include "utilities/util/vector_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kOrientationWord = 20;
constexpr int32_t kRealValue = 1;
constexpr int32_t kUnitX = 9;
constexpr int32_t kSlots = 64;
constexpr int32_t kQuad = 4;
constexpr int32_t kVectorField = 1;
constexpr float kTol = 1.0e-10f;

// The table holds integers, so the angle goes into the third column as its bit pattern; a cast
// would cut it to a whole number. Rows count from 0 here: row 2 writes word 8.
void putAngle(int32_t* table, int32_t row, float angle) { std::memcpy(&table[3 * row + 2], &angle, sizeof angle); }

// The stored rows count from 1, so a slot left at 0 would point before the coordinates. Callers
// must ask only for slots the element fills.
const float* node(const float* coords, const int32_t* rows, int32_t slot)
{
    return &coords[3 * (rows[slot] - 1)];
}

void sub(const float* a, const float* b, float* c)
{
    const int32_t three = 3;
    VEC_SUBTRACT_N(&three, a, b, c);
}

void cross(const float* a, const float* b, float* c)
{
    const int32_t one = 1;
    VEC_CROSS_N(&one, a, b, c);
}

int32_t unit(float* v) { return VEC_CLEAN_NORMALIZE(&kTol, v); }

// One region's element work block: the layout of its 86 words an element.
struct RegionBlock {
    // The offsets are running sums in units of m: three single words, 64 node slots up to 67, then
    // vectors 3, positions 3, axes 9, field work 1 and edges 3, which ends at 86. With m = 2 the
    // nodes start at word 6, the vectors at word 134, and the block takes 172 words. A change to
    // one width must move the later offsets and the size allocated in FEM_U_ELEM_MATL_ORIENT.
    int32_t m;
    int32_t* base;
    int32_t* ids() const { return base; }
    int32_t* shapes() const { return base + m; }
    int32_t* counts() const { return base + 2 * m; }
    int32_t* nodes() const { return base + 3 * m; }
    float* vectors() const { return reinterpret_cast<float*>(base + 67 * m); }
    float* positions() const { return reinterpret_cast<float*>(base + 70 * m); }
    float* axes() const { return reinterpret_cast<float*>(base + 73 * m); }
    float* fieldWork() const { return reinterpret_cast<float*>(base + 82 * m); }
    float* edges() const { return reinterpret_cast<float*>(base + 83 * m); }
};

struct Orientation {
    int32_t referenced = 0, type = 0, intValue = 0, frame = 0, other = 0, field = 0;
    float reals[3] = {};
    char text[32] = {};
};

// The orientation vectors of a region's elements from its field or its
// value, turned global when given in a frame; 0 or the failing status.
// done is set when a scalar field has given the angles already.
int32_t regionVectors(const Orientation& o, const RegionBlock& b, int32_t* table, int32_t first, bool* done)
{
    const int32_t m = b.m;
    float* v = b.vectors();
    const float unitX[3] = {1, 0, 0};
    const float* constant = o.type == kUnitX ? unitX : o.reals;
    if (o.field != 0) {
        char name[kFieldNameBuffer] = {};
        int32_t object = 0, ignored[22] = {};
        int32_t st = DbGetFieldAll(o.field, name, &object, &ignored[0], &ignored[1], &ignored[2], &ignored[3],
                                   &ignored[4], &ignored[5], &ignored[6], &ignored[7], &ignored[8], &ignored[9],
                                   &ignored[10], &ignored[11], &ignored[12], &ignored[13], &ignored[14],
                                   &ignored[15], &ignored[16], &ignored[17], &ignored[18], &ignored[19]);
        if (st != 0) return st;
        const std::vector<int32_t> zeros(static_cast<size_t>(m), 0);
        const int32_t stride = 3, target = kFldTargetElements;
        // A vector field writes its three components straight into the vectors. Any other field is
        // read as one value an element, so it goes to the one-word field area.
        const int32_t ncomp = object == kVectorField ? 3 : 1;
        float* out = object == kVectorField ? v : b.fieldWork();
        st = FIELD_EVAL_ON_FEM(&o.field, &m, &stride, &ncomp, b.positions(), &target, b.ids(), zeros.data(),
                               zeros.data(), zeros.data(), out);
        if (st != 0) return st;
        // Scalar values are taken as the angles themselves, in degrees. They go to the table in
        // radians, and the caller then skips the comparison with the element axes.
        if (object != kVectorField) {
            for (int32_t j = 0; j < m; ++j) putAngle(table, first + j, out[j] * kFemUDegToRad);
            *done = true;
            return 0;
        }
        const int32_t all = 3 * m;
        APP_ZERO_NO_DATA(&all, v);
        if (o.type == kUnitX)
            for (int32_t j = 0; j < m; ++j) std::memcpy(&v[3 * j], o.reals, sizeof o.reals);
    } else {
        for (int32_t j = 0; j < m; ++j) std::memcpy(&v[3 * j], constant, 3 * sizeof(float));
    }
    if (o.frame <= 0) return 0;
    // A frame's directions can change with place, so each vector needs a point at which it is
    // turned. The centroids are copied because the first node's coordinates replace them below,
    // except for the unit-x type and for an element whose first slot is empty, which keep the
    // centroid.
    std::vector<float> at(b.positions(), b.positions() + 3 * m);
    if (o.type != kUnitX)
        for (int32_t j = 0; j < m; ++j) {
            const int32_t first = b.nodes()[j * kSlots];
            if (first <= 0) continue;
            if (const int32_t st = DbFGetNode(first, &at[3 * j]); st != 0) return st;
        }
    return LBC_VEC_LOCAL_TO_GLOBAL(&o.frame, &m, at.data(), v);
}

} // namespace

extern "C" {

// Gives the angle in radians from the element's first direction to v, positive towards the second.
// A quad's v is first flattened into the plane and measured from its first edge; other shapes use
// their stored X and Y axes. For a quad with normal (0,0,1), edge (2,0,0) and v (1,1,0), both
// cosines are 0.707 and the angle is 0.785. The two early returns of -1 leave angle unset.
int32_t FEM_U_ELEM_ANGLE(const float* v, const float* axes, const int32_t* shape, const float* edge, float* angle)
{
    float u[3] = {v[0], v[1], v[2]};
    if (unit(u) != 0) return -1;
    float c = 0, s = 0;
    int32_t result = 0;
    if (*shape != kQuad) {
        c = VEC_DOT3(u, &axes[0]);
        s = VEC_DOT3(u, &axes[3]);
    } else {
        const float* n = &axes[6];
        const float along = VEC_DOT3(u, n);
        float w[3] = {u[0] - along * n[0], u[1] - along * n[1], u[2] - along * n[2]};
        unit(w);
        float e[3] = {edge[0], edge[1], edge[2]};
        result = unit(e);
        float b[3];
        cross(n, e, b);
        c = VEC_DOT3(w, e);
        s = VEC_DOT3(w, b);
    }
    // A vector along the normal has no direction in the plane. atan2 would still give a number for
    // two near-zero cosines, and it would pass for a real angle.
    if (std::fabs(c) <= kTol && std::fabs(s) <= kTol) return -1;
    *angle = std::atan2(s, c);
    return result;
}

int32_t FEM_U_ELEM_CENTROIDS(const int32_t* rows, const int32_t* m, const int32_t* slots, const float* coords,
                             const int32_t* /*nodeCounts*/, const int32_t* typeOfElem, const float* weights,
                             const int32_t* typeCounts, float* centroids)
{
    const std::vector<int32_t> atCentroid(static_cast<size_t>(*m), 0);
    FLD_ELEM_CENTROIDS(rows, m, slots, coords, atCentroid.data(), typeOfElem, weights, typeCounts, centroids);
    return 0;
}

int32_t FEM_U_ELEM_AXES(const int32_t* rows, const int32_t* m, const int32_t* slots, const float* coords,
                        const int32_t* /*nodeCounts*/, const int32_t* shapes, float* axes)
{
    int32_t status = 0;
    for (int32_t j = 0; j < *m; ++j) {
        const int32_t* r = rows + static_cast<size_t>(j) * *slots;
        const float *x1 = node(coords, r, 0), *x2 = node(coords, r, 1), *x3 = node(coords, r, 2);
        float* X = &axes[9 * j];
        float* Y = X + 3;
        float* Z = X + 6;
        // X runs along the first edge, and the line from node 1 to node 3 serves only to find the
        // normal Z. Y is then rebuilt as Z cross X, since the two edges need not be at right
        // angles. Nodes (0,0,0), (2,0,0), (1,1,0) give a first Y of (0.707,0.707,0) and a final
        // one of (0,1,0).
        if (shapes[j] != kQuad) {
            sub(x2, x1, X);
            unit(X);
            sub(x3, x1, Y);
            unit(Y);
            cross(X, Y, Z);
            unit(Z);
            cross(Z, X, Y);
            status = unit(Y);
        } else {
            const float* x4 = node(coords, r, 3);
            // The sum and the difference of two unit vectors are perpendicular, so the normalized
            // diagonals give a normal that draws on all four corners, even of a warped quad.
            // Without normalizing them first, diagonals of different lengths would not give a
            // right angle.
            float d1[3], d2[3];
            sub(x3, x1, d1);
            unit(d1);
            sub(x2, x4, d2);
            unit(d2);
            const int32_t three = 3;
            MATH_VEC_ADD(&three, d1, d2, X);
            unit(X);
            sub(d1, d2, Y);
            unit(Y);
            cross(X, Y, Z);
            unit(Z);
            // The X and Y above served only to find Z and are replaced here. The first edge of a
            // warped quad can lean out of the mean plane, so X is finally taken as Y cross Z,
            // which drops the part of the edge along the normal.
            sub(x2, x1, X);
            unit(X);
            cross(Z, X, Y);
            unit(Y);
            cross(Y, Z, X);
            status = unit(X);
        }
    }
    return status;
}

int32_t FEM_U_ELEM_EDGE_VECTORS(const int32_t* rows, const int32_t* m, const int32_t* slots, const float* coords,
                                const int32_t* /*nodeCounts*/, const int32_t* /*shapes*/, float* edges)
{
    for (int32_t j = 0; j < *m; ++j) {
        const int32_t* r = rows + static_cast<size_t>(j) * *slots;
        sub(node(coords, r, 1), node(coords, r, 0), &edges[3 * j]);
    }
    return 0;
}

int32_t FEM_U_ELEM_GEOMETRY(const int32_t* m, const int32_t* slots, const int32_t* nodeIds, const int32_t* shapes,
                            const int32_t* nodeCounts, float* centroids, float* axes, float* edges)
{
    if (*m <= 0) return 0;
    const int32_t n = *m;
    // Per element its type; per type shape, node count, weights and a
    // 7-character name.
    PoolWords types(static_cast<int64_t>(n) * (kSlots + 6));
    if (!types) return kFemUPoolExhausted;
    int32_t* typeOfElem = types.ints();
    int32_t* typeShapes = typeOfElem + n;
    int32_t* typeCounts = typeShapes + n;
    float* weights = reinterpret_cast<float*>(typeCounts + n);
    // The four arrays before this take 67 words an element, with room for as many types as
    // elements. The remaining 3 words, or 12 bytes, hold each 7-character name.
    char* typeNames = reinterpret_cast<char*>(weights + static_cast<size_t>(kSlots) * n);
    int32_t ntypes = 0;
    int32_t st = FldElemTypeTable(&n, slots, shapes, nodeCounts, nodeIds, typeOfElem, &ntypes, typeShapes,
                                  typeCounts, typeNames);
    const int32_t nameLength = kFldTypeNameLength;
    if (st == 0) st = FldElemCentroidWeights(&ntypes, typeNames, &nameLength, typeShapes, weights);
    if (st != 0) return st;

    std::vector<int32_t> list(static_cast<size_t>(n) * *slots + 1), rows(static_cast<size_t>(n) * *slots);
    int32_t count = 0;
    if ((st = FLD_ELEM_NODE_LIST(&n, slots, nodeIds, nodeCounts, &count, list.data())) != 0) return st;
    PoolWords nodes(std::max<int64_t>(5LL * count, 1));
    if (!nodes) return kFemUPoolExhausted;
    int32_t* distinct = nodes.ints();
    float* coords = nodes.words() + count;
    std::memcpy(distinct, list.data(), sizeof(int32_t) * static_cast<size_t>(count));
    // Turns the node ids into 1-based positions in distinct. The coordinates are fetched for the
    // same list below, so a position also finds its node's coordinates.
    if ((st = FLD_ELEM_NODE_ROWS(nodeIds, &n, slots, distinct, &count, nodeCounts, rows.data())) != 0) return st;
    std::vector<int32_t> frames(2 * static_cast<size_t>(std::max(count, 1)));
    if ((st = DbGetNodesData(count, distinct, frames.data(), frames.data() + count, coords)) != 0) return st;

    st = FEM_U_ELEM_CENTROIDS(rows.data(), &n, slots, coords, nodeCounts, typeOfElem, weights, typeCounts,
                              centroids);
    const int32_t axesStatus = FEM_U_ELEM_AXES(rows.data(), &n, slots, coords, nodeCounts, shapes, axes);
    if (st == 0) st = axesStatus;
    const int32_t edgeStatus = FEM_U_ELEM_EDGE_VECTORS(rows.data(), &n, slots, coords, nodeCounts, shapes, edges);
    return st != 0 ? st : edgeStatus;
}

// Fills the third column of rows that hold element, region and angle. The table is worked through
// in region order and sorted back by element at the end, so a return from inside the loop leaves
// it in region order with later angles unset. An element that yields no angle does not stop the
// others, but turns the result into -1.
int32_t FEM_U_ELEM_MATL_ORIENT(const int32_t* n, int32_t* table, int32_t* work)
{
    if (*n <= 0) return 0;
    const int32_t groups = FemURegionGroups(*n, 3, table, work);
    std::unique_ptr<PoolWords> block;
    bool failed = false;
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t first = work[*n + g] - 1, m = work[*n + g + 1] - 1 - first;
        Orientation o;
        const int32_t word = kOrientationWord;
        if (DB_GET_REGION_PROP_VALUE(&work[g], &word, &o.referenced, &o.type, &o.intValue, o.reals, o.text, &o.frame,
                                     &o.other, &o.field, static_cast<int32_t>(sizeof o.text)) != 0) {
            for (int32_t j = 0; j < m; ++j) putAngle(table, first + j, 0);
            continue;
        }
        if (o.type == kRealValue && o.field == 0) {
            for (int32_t j = 0; j < m; ++j) putAngle(table, first + j, o.reals[0] * kFemUDegToRad);
            continue;
        }
        // Frees the previous region's block before the next one is requested; assigning alone
        // would hold both at once.
        block.reset();
        block = std::make_unique<PoolWords>(86LL * m);
        if (!*block) return -1;
        const RegionBlock b{m, block->ints()};
        for (int32_t j = 0; j < m; ++j) b.ids()[j] = table[3 * (first + j)];
        const int32_t slots = kSlots;
        // These two outputs are not needed afterwards. They borrow the vector and position areas,
        // which get their real contents only later, from regionVectors and FEM_U_ELEM_GEOMETRY.
        int32_t* kinds = reinterpret_cast<int32_t*>(b.vectors());
        int32_t* geometry = reinterpret_cast<int32_t*>(b.positions());
        // The shapes area first receives topology ids and is then turned into shapes in place,
        // which works because DB_GET_TOPO_SHAPES copies its input ids.
        int32_t st = DB_GET_ELEMS_TOPO_NODES(&m, &slots, b.ids(), b.shapes(), kinds, geometry, b.nodes());
        if (st == 0) st = DB_GET_TOPO_SHAPES(&m, b.shapes(), b.shapes(), b.counts());
        if (st == 0)
            st = FEM_U_ELEM_GEOMETRY(&m, &slots, b.nodes(), b.shapes(), b.counts(), b.positions(), b.axes(),
                                     b.edges());
        bool done = false;
        if (st == 0) st = regionVectors(o, b, table, first, &done);
        if (st != 0) return st;
        if (done) continue;
        for (int32_t j = 0; j < m; ++j) {
            float angle = 0;
            const int32_t r = FEM_U_ELEM_ANGLE(&b.vectors()[3 * j], &b.axes()[9 * j], &b.shapes()[j],
                                               &b.edges()[3 * j], &angle);
            if (r != -1) putAngle(table, first + j, angle);
            if (r != 0) failed = true;
        }
    }
    const int32_t ncol = 3, key = 1, integer = 0;
    FEM_U_TABLE_SORT(table, work, &ncol, n, &key, &integer);
    return failed ? -1 : 0;
}

} // extern "C"
