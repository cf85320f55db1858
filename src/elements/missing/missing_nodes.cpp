// Coordinates for the missing nodes of one higher-order element: a line or
// quadratic along a bar, a polynomial fitted to a parameter grid over a
// surface or solid.
#include "elements/missing/missing_nodes.h"

#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"
#include "feak7/elements.h"
#include "materials/util/material_matrix.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/output/message_display.h"

#include <cstring>

namespace {

// These codes go back through the return value and post no message; only the two database lookups
// in fem_u_get_missing_nodes report their failure.
constexpr int32_t kBadComponents = 2008500;
constexpr int32_t kLinear = 2008501;
constexpr int32_t kBadShape = 2008502;
constexpr int32_t kFitFailed = 2008503;
// The finest grid has 4 points per direction, so a solid has at most 4 * 4 * 4 = 64 grid points.
// The same bound therefore sizes the arrays per node, per grid point and per polynomial
// coefficient.
constexpr int32_t kMaxNodes = 64;
constexpr float kTiny = 1.0e-6f;

bool badComponents(int32_t nc)
{
    return nc < 1 || nc > 3;
}

// Points per grid direction, 0 for a linear element or a shape not handled.
int32_t orderClass(int32_t shape, int32_t n)
{
    // Node counts below firstQuadratic give 0, those below firstCubic give 3, and the rest give 4.
    // For shape 8, 8 nodes give 0, 20 give 3 and 32 give 4.
    struct Row {
        int32_t shape, firstQuadratic, firstCubic;
    };
    static constexpr Row kRows[] = {{3, 4, 9}, {4, 5, 12}, {5, 5, 16}, {7, 7, 24}, {8, 9, 32}};
    for (const Row& r : kRows)
        if (r.shape == shape) return n < r.firstQuadratic ? 0 : n < r.firstCubic ? 3 : 4;
    return 0;
}

// 1 - num/den, or 0 where the direction has shrunk to a point.
float collapsed(float num, float den)
{
    // At the shrunk corner num and den are both 0, and the quotient would be NaN; the threshold
    // gives the point a definite position.
    return den > kTiny ? 1 - num / den : 0.0f;
}

// Natural coordinates to the collapsed grid parametrisation: a triangle's
// corner 1 and a tetrahedron's corner 1 shrink onto the grid's first row.
void mapToGrid(int32_t shape, const float* natural, float* grid)
{
    if (shape == 3 || shape == 7) {
        // With xi = eta = 0.5 the grid point is (1 - 0.5 / 0.5, 0.5) = (0, 0.5). At corner 1, xi =
        // 1 leaves no width in the first direction and the point is (0, 0).
        const float xi = natural[0], eta = natural[1];
        grid[0] = collapsed(eta, 1 - xi);
        grid[1] = 1 - xi;
        if (shape == 7) grid[2] = natural[2];
    } else if (shape == 5) {
        // The width left after l1 is w, and the width left after l1 and l2 is w - l2. Corner 2 has
        // w = 1 and l2 = 1, so it maps to (0, 0, 1); corner 3 maps to (0, 1, 1) and corner 4, with
        // all three inputs 0, to (1, 1, 1).
        const float w = 1 - natural[0], l2 = natural[1], l3 = natural[2];
        grid[1] = collapsed(l2, w);
        grid[0] = collapsed(l3, w - l2);
        grid[2] = w;
    } else {
        const int32_t d = shape == 4 ? 2 : 3;
        for (int32_t i = 0; i < d; ++i) grid[i] = natural[i];
    }
}

bool cornersSet(const float* grid, int32_t o, int32_t g, int32_t nc)
{
    const int32_t layer = o * o;
    // Point numbers count from 1, the first direction fastest. For o = 3 they are 1, 3, 7, 9, 19,
    // 21, 25 and 27; a surface uses the first four.
    const int32_t corners[8] = {1, o, 1 + (o - 1) * o, layer, 1 + (o - 1) * layer, o + (o - 1) * layer,
                                1 + (o - 1) * o + (o - 1) * layer, layer * o};
    const int32_t count = g == 2 ? 4 : 8;
    for (int32_t i = 0; i < count; ++i) {
        // The first component stands for the whole point, so an unset marker must fill at least
        // that one.
        if (MAT_IS_UNSET(&grid[(corners[i] - 1) * nc])) return false;
    }
    return true;
}

// The surface and solid solvers share every step but the dimension.
int32_t solveGrid(const int32_t* ids, float* xyz, int32_t nc, int32_t shape, int32_t n, const float* params, int32_t g)
{
    if (badComponents(nc)) return kBadComponents;
    const bool handled = g == 2 ? (shape == 3 || shape == 4) : (shape == 5 || shape == 7 || shape == 8);
    const int32_t o = handled ? orderClass(shape, n) : 0;
    // This test must come before the local arrays are filled, since n bounds the writes to mapped.
    if (o == 0 || n > kMaxNodes) return kLinear;
    float mapped[kMaxNodes * 3];
    // The mapped parameters serve twice, to place the known nodes on the grid and to evaluate the
    // missing ones, so both use one parametrisation.
    for (int32_t i = 0; i < n; ++i) mapToGrid(shape, &params[i * g], &mapped[i * g]);
    float grid[kMaxNodes * 3], uv[kMaxNodes * 3], a[kMaxNodes * kMaxNodes], coef[kMaxNodes * 3];
    FEM_U_GRID_PLACE_NODES(&n, ids, xyz, &nc, &o, &g, mapped, grid);
    // A collapsed shape has several grid points on one corner, while a node is placed by a single
    // parameter; the corner test below therefore has to follow this step.
    if (shape == 3 || shape == 5 || shape == 7) FEM_U_GRID_COLLAPSE(&shape, grid, &o, &nc);
    // A missing corner has no neighbours to be filled from.
    if (!cornersSet(grid, o, g, nc)) return kFitFailed;
    const int32_t orders[3] = {o, o, o};
    const int32_t corners = 1;
    int32_t status = 0;
    if (g == 2) {
        FEM_U_GRID_PARAMS_2D(&o, &o, uv);
        FEM_U_FIT_2D(grid, orders, &nc, uv, a, &corners, coef, &status);
    } else {
        FEM_U_GRID_PARAMS_3D(&o, &o, &o, uv);
        FEM_U_FIT_3D(grid, orders, &nc, uv, a, &corners, coef, &status);
    }
    // Nothing has been written to xyz up to here, so a failed fit leaves the caller's coordinates
    // as they were.
    if (status != 0) return kFitFailed;
    for (int32_t i = 0; i < n; ++i) {
        // Only an id of 0 asks for coordinates; the input of an existing node is kept even where
        // the polynomial does not pass through it.
        if (ids[i] != 0) continue;
        const float* p = &mapped[i * g];
        if (g == 2)
            FEM_U_EVAL_2D(coef, &o, &o, &p[0], &p[1], &nc, &xyz[i * nc]);
        else
            FEM_U_EVAL_3D(coef, &o, &o, &o, &p[0], &p[1], &p[2], &nc, &xyz[i * nc]);
    }
    return 0;
}

void reportCall(const char* callee, int32_t status, int32_t topology)
{
    static constexpr char kCaller[] = "fem_u_get_missing_nodes";
    const int32_t show = 1;
    const auto calleeLength = static_cast<int32_t>(std::strlen(callee));
    // The length leaves out the terminating zero, as strlen does for the callee.
    const auto callerLength = static_cast<int32_t>(sizeof kCaller - 1);
    UTL_REPORT_CALL_ERROR(&show, callee, &calleeLength, kCaller, &callerLength, &status, &topology);
}

} // namespace

extern "C" {

int32_t FEM_U_MISSING_NODES_1D(const int32_t* ids, float* xyz, const int32_t* nc, const int32_t* n,
                               const float* params)
{
    const int32_t comps = *nc, count = *n;
    if (badComponents(comps)) return kBadComponents;
    if (count < 2 || count > 4) return kFitFailed;
    int32_t existing = 0;
    // A positive id is an existing node. A negative one is neither counted here nor filled at the
    // end, where the test is for 0.
    for (int32_t i = 0; i < count; ++i) existing += ids[i] > 0 ? 1 : 0;
    // Both branches below end in the same cubic Hermite form, four values for each of up to three
    // components, so one evaluation loop serves the line and the curve.
    float seg[12];
    if (existing == 2) {
        // The line runs between the end nodes; without both there is none.
        if (ids[0] <= 0 || ids[1] <= 0) return kFitFailed;
        GEO_LINE_HERMITE(&xyz[0], &xyz[comps], seg, nc);
    } else if (existing == 3 && count == 4) {
        // One row per node: parameter, id, then up to three coordinates. Floats are stored bit for
        // bit in integer words, which lets the sort move a whole row regardless of type.
        int32_t table[4 * 5], work[4 * 5];
        for (int32_t i = 0; i < 4; ++i) {
            std::memcpy(&table[i * 5], &params[i], sizeof(float));
            table[i * 5 + 1] = ids[i];
            std::memcpy(&table[i * 5 + 2], &xyz[i * comps], sizeof(float) * comps);
        }
        const int32_t cols = 5, rows = 4, key = 1, real = 1;
        FEM_U_TABLE_SORT(table, work, &cols, &rows, &key, &real);
        float y[9], t2 = 0;
        int32_t taken = 0;
        // The sort puts the nodes in order along the bar. With parameters 0, 1, 1/3, 2/3 and the
        // fourth node missing, the rows taken are 0, 1/3 and 1.
        for (int32_t r = 0; r < 4; ++r) {
            if (table[r * 5 + 1] <= 0) continue;
            float v[3];
            std::memcpy(v, &table[r * 5 + 2], sizeof(float) * comps);
            for (int32_t c = 0; c < comps; ++c) y[c * 3 + taken] = v[c];
            // The second existing node is the interior one of the three; in that example t2 is
            // 1/3.
            if (taken == 1) std::memcpy(&t2, &table[r * 5], sizeof t2);
            ++taken;
        }
        float power[12];
        int32_t status = 0;
        FEM_U_FIT_1D(y, &t2, nc, power, &status);
        if (status != 0) return kFitFailed;
        POWER_TO_HERMITE(power, seg, nc);
    } else if (existing == 3 && count == 3) {
        // All three nodes exist, so there is nothing to compute.
        return 0;
    } else {
        return kFitFailed;
    }
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] == 0) GEO_HERMITE_EVAL(seg, &params[i], nc, &xyz[i * comps]);
    return 0;
}

int32_t FEM_U_MISSING_NODES_2D(const int32_t* ids, float* xyz, const int32_t* nc, const int32_t* shape,
                               const int32_t* n, const float* params)
{
    return solveGrid(ids, xyz, *nc, *shape, *n, params, 2);
}

int32_t FEM_U_MISSING_NODES_3D(const int32_t* ids, float* xyz, const int32_t* nc, const int32_t* shape,
                               const int32_t* n, const float* params)
{
    return solveGrid(ids, xyz, *nc, *shape, *n, params, 3);
}

int32_t fem_u_get_missing_nodes(const int32_t* nodeIds, float* coordinates, const int32_t* nc,
                                const int32_t* topology)
{
    int32_t id = *topology, dim = 0, order = 0, n = 0, corners = 0, midEdges = 0, midFaces = 0, midBodies = 0;
    int32_t edgeCount = 0, faceCount = 0, faceEdges = 0, faceNodes = 0, perNode = 0, paramDim = 0, shape = 0;
    int32_t degenerate = 0, status = 0;
    int32_t edges[64], faceCodes[8], faceDefs[256];
    float leading[kMaxNodes * 4], params[kMaxNodes * 3];
    char name[32];
    DB_GET_ELEM_TOP_DEF(&id, name, &dim, &order, &n, &corners, &midEdges, &midFaces, &midBodies, &edgeCount,
                        &faceCount, &faceEdges, &faceNodes, &perNode, &paramDim, &shape, &degenerate, edges, faceCodes,
                        faceDefs, leading, params, &status, static_cast<int32_t>(sizeof name));
    if (status != 0) {
        reportCall("DB_GET_ELEM_TOP_DEF", status, *topology);
        return status;
    }
    int32_t standard = 0;
    // The solvers are chosen by shape and node count alone, so the topology must be the one this
    // pair leads back to. Another topology with the same pair is refused with status 1.
    if (FEM_GET_CORVALA25_ETOP(&shape, &n, &standard) != 0 || standard != *topology) {
        reportCall("FEM_GET_CORVALA25_ETOP", 1, *topology);
        return 1;
    }
    switch (shape) {
    case 2:
        return FEM_U_MISSING_NODES_1D(nodeIds, coordinates, nc, &n, params);
    case 3:
    case 4:
        return FEM_U_MISSING_NODES_2D(nodeIds, coordinates, nc, &shape, &n, params);
    case 5:
    case 7:
    case 8:
        return FEM_U_MISSING_NODES_3D(nodeIds, coordinates, nc, &shape, &n, params);
    default:
        return kBadShape;
    }
}

} // extern "C"
