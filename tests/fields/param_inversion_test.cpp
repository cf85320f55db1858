// Inversion of points on element forms: round trips through distorted
// solids, the tolerance band of the patch stage, the Newton solve, the flat
// triangle, and the small solvers and sort the stages share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "femeval/element_lattice.h"
#include "femeval/element_maps.h"
#include "femeval/power_forms.h"
#include "fields/femeval/param_inversion.h"
#include "fields/femeval/real_sort.h"
#include "sgm/kernel/fit/scaled_lu.h"

namespace {

// Builds element forms from known points, inverts points through them and checks the natural
// coordinates, distance and nearest point that come back. The solid, patch and curve cases hand
// the inversion routines a clamp flag, an optional start, two tolerances and an iteration cap; the
// flat triangle needs neither start nor cap. Further cases call the Newton solver, the LU solver,
// the sort and the form evaluation on their own, so that a failure points to one stage. Status
// flags usually start nonzero, so a call that leaves them unwritten is noticed.
constexpr float kTau = -5e-4f, kTol = 1e-3f;
constexpr int32_t kTries = 50;

// The map is linear in each parameter taken alone, since the products pair different parameters.
// Two points per direction therefore describe it as exactly as three or four, and the same natural
// coordinates suit all three orders.
void distorted(const float* xi, float* x)
{
    x[0] = 2.0f * xi[0] + 0.3f * xi[1] * xi[2] + 0.1f * xi[1];
    x[1] = 1.5f * xi[1] - 0.2f * xi[0] * xi[2];
    x[2] = 1.2f * xi[2] + 0.25f * xi[0] * xi[1] + 0.1f * xi[0];
}

// The solid form of p points per direction through the distorted lattice.
std::vector<float> solidForm(int32_t p)
{
    const int32_t dim = 3;
    std::vector<float> grid(3 * p * p * p), form(kLbcMapWords, 0.0f);
    for (int32_t k = 0; k < p; ++k)
        for (int32_t j = 0; j < p; ++j)
            for (int32_t i = 0; i < p; ++i) {
                // Lattice points are equally spaced over [0, 1]; p = 3 gives 0, 0.5 and 1. p must
                // be at least 2, or the division is by zero.
                const float xi[3] = {float(i) / (p - 1), float(j) / (p - 1), float(k) / (p - 1)};
                // The lattice position counts from 1, so 1 is taken off before scaling by the
                // three coordinates of a point.
                distorted(xi, &grid[3 * (FldLatticePosition(dim, p, i, j, k) - 1)]);
            }
    // Four points per direction have their own fill routine, which takes the dimension and reports
    // a status. The other orders share one that takes p and reports none.
    if (p == 4) {
        int32_t status = 1;
        LBC_FILL_CUBIC_MAP(&dim, grid.data(), form.data(), &status);
        EXPECT_EQ(status, 0);
    } else {
        LBC_FILL_SOLID_MAP(&p, grid.data(), form.data());
    }
    return form;
}

TEST(ParamInversion, DistortedSolidsInvertTheirOwnPoints)
{
    for (int32_t p = 2; p <= 4; ++p) {
        SCOPED_TRACE(p);
        const std::vector<float> form = solidForm(p);
        const float natural[3] = {0.3f, 0.6f, 0.2f};
        float point[3];
        const int32_t three = 3;
        // The target comes from the form itself, not from distorted(), so the inversion is
        // measured against the evaluation it has to undo.
        FLD_HYPERPATCH_VALUE(&p, form.data(), &natural[0], &natural[1], &natural[2], &three, point);
        // With hasStart at 0 the inversion must find its own starting point; the zeros in start
        // are there to fill the argument.
        const int32_t clamp = 1, hasStart = 0;
        const float start[3] = {0, 0, 0};
        float params[3], dist = -1, nearest[3];
        int32_t fail = 1;
        FLD_INVERT_HYPERPATCH(&clamp, point, form.data(), &p, &hasStart, start, &kTau, &kTol, &kTries, params, &dist,
                              nearest, &fail);
        ASSERT_EQ(fail, 0);
        for (int32_t a = 0; a < 3; ++a) EXPECT_NEAR(params[a], natural[a], 1e-4f) << a;
        EXPECT_LT(dist, kTol);
    }
}

TEST(ParamInversion, OutsidePointIsClampedOnlyWhenAsked)
{
    // The unit square as a bilinear patch.
    const float grid[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const int32_t p = 2;
    float form[kLbcMapWords] = {};
    LBC_FILL_SURF_MAP(&p, grid, form);
    // The point lies 3e-4 beyond the edge u = 1, which is less than the 5e-4 band, so it counts as
    // inside without being clamped.
    const float point[3] = {1.0003f, 0.5f, 0.0f};
    const float start[2] = {1.0f, 0.5f};
    float params[2];
    int32_t fail = 1;
    // The Newton stage does not clamp: it returns u = 1.0003 and leaves the decision about the
    // band to the caller.
    FLD_PATCH_NEWTON(point, form, start, &kTau, &kTries, params, &fail);
    ASSERT_EQ(fail, 0);
    EXPECT_NEAR(params[0], 1.0003f, 1e-6f);
    const int32_t dim = 2;
    const float band = 5e-4f, w = 0.0f;
    EXPECT_EQ(FLD_INSIDE_PARAM(&dim, &band, &params[0], &params[1], &w), 1);

    const int32_t hasStart = 0;
    float dist = -1, nearest[3];
    // The distance is 3e-4 for both settings. With clamp 0 the nearest point is evaluated at u =
    // 1.0003 and so coincides with the target, yet the distance still reports how far the target
    // lies beyond the edge.
    for (const int32_t clamp : {0, 1}) {
        SCOPED_TRACE(clamp);
        FLD_INVERT_PATCH(&clamp, point, form, &p, &hasStart, start, &kTau, &kTol, &kTries, params, &dist, nearest,
                         &fail);
        ASSERT_EQ(fail, 0);
        EXPECT_NEAR(params[0], clamp == 1 ? 1.0f : 1.0003f, 1e-6f);
        EXPECT_NEAR(dist, 3e-4f, 1e-6f);
        EXPECT_NEAR(nearest[0], clamp == 1 ? 1.0f : 1.0003f, 1e-6f);
    }
    // The band ends at 1 + 5e-4 = 1.0005, so 1.001 falls outside it.
    const float far = 1.001f;
    EXPECT_EQ(FLD_INSIDE_PARAM(&dim, &band, &far, &params[1], &w), 0);
}

TEST(ParamInversion, NewtonStepsOnlyPastItsMinimumIterations)
{
    // x(u) = (2u, 0, 0); the point (1, 0.5, 0) is nearest at u = 0.5.
    const float curve[12] = {0, 0, 2, 0};
    // The point is 0.5 away from the line even at its foot, so convergence cannot mean zero
    // distance; at u = 0.5 it is the change of distance along the curve that vanishes.
    const float point[3] = {1.0f, 0.5f, 0.0f};
    const float start = 0.5f, positive = 5e-4f;
    float u = 0;
    int32_t fail = 1;
    // Keep this call ahead of the direct solves below. PARAM_NEWTON_SOLVE is passed neither the
    // curve nor the point, and this is the one call in the test that supplies them.
    FLD_CURVE_NEWTON(point, curve, &start, &positive, &kTries, &u, &fail);
    ASSERT_EQ(fail, 0);
    EXPECT_FLOAT_EQ(u, 0.5f);
    // The start is already the solution, so the iteration count equals the minimum asked for: 0
    // accepts the start at once, 1 forces a step that must leave x at 0.5.
    for (const int32_t minIter : {0, 1}) {
        float x = 0.5f, work[2], step[1], scale[1];
        int32_t pivot[1], iter = -1;
        const int32_t n = 1;
        PARAM_NEWTON_SOLVE(&x, &n, FLD_CURVE_RESIDUAL, &positive, work, step, scale, pivot, &minIter, &kTries, &iter,
                           &fail);
        EXPECT_EQ(fail, 0);
        EXPECT_EQ(iter, minIter);
        EXPECT_FLOAT_EQ(x, 0.5f);
    }
    const int32_t none = 0, n = 1;
    float x = 0.1f, work[2], step[1], scale[1];
    int32_t pivot[1], iter = 0;
    // Minimum and maximum are both zero and the start 0.1 is not a solution, so the solver runs
    // out of iterations and must report failure.
    PARAM_NEWTON_SOLVE(&x, &n, FLD_CURVE_RESIDUAL, &positive, work, step, scale, pivot, &none, &none, &iter, &fail);
    EXPECT_EQ(fail, 1);
}

TEST(ParamInversion, CurveInversionClampsAndMeasures)
{
    // Each coordinate takes four coefficients, cubic term first and constant last: 2 in the third
    // slot gives 2u, and 1 in the tenth gives u^2 for z.
    const float curve[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0}; // (2u, 0, u^2)
    const float point[3] = {2.5f, 0.0f, 1.0f};
    const int32_t clamp = 1, hasStart = 0;
    const float start = 0;
    float u = 0, dist = 0, nearest[3];
    int32_t fail = 1;
    FLD_INVERT_CURVE(&clamp, point, curve, &hasStart, &start, &kTau, &kTol, &kTries, &u, &dist, nearest, &fail);
    ASSERT_EQ(fail, 0);
    // Unclamped, the nearest parameter satisfies u^3 + u = 2.5, about 1.115. Clamping brings it to
    // the end u = 1, the point (2, 0, 1), which is 0.5 from the target.
    EXPECT_FLOAT_EQ(u, 1.0f);
    EXPECT_NEAR(dist, 0.5f, 1e-5f);
    EXPECT_NEAR(nearest[0], 2.0f, 1e-6f);
}

TEST(ParamInversion, FlatTriangleIsSolvedInItsPlane)
{
    // Nodes 1, 2, 3 in the plane z = 2; the form repeats node 1 at (1, 1).
    const float nodes[] = {4, 0, 2, 0, 3, 2, 0, 0, 2};
    // The corners run round the square: node 3 at (0, 0), node 1 at (1, 0) and again at (1, 1),
    // node 2 at (0, 1). The edge u = 1 thus collapses to a point.
    const float grid[] = {0, 0, 2, 4, 0, 2, 4, 0, 2, 0, 3, 2};
    const int32_t p = 2, rows[3] = {1, 2, 3}, clamp = 1;
    float form[kLbcMapWords] = {};
    LBC_FILL_SURF_MAP(&p, grid, form);
    const float lambda[3] = {0.2f, 0.5f, 0.3f};
    float point[3];
    for (int32_t c = 0; c < 3; ++c)
        point[c] = lambda[0] * nodes[c] + lambda[1] * nodes[3 + c] + lambda[2] * nodes[6 + c];
    // Lifting the point off the plane leaves its foot unchanged, so the lift must show up in the
    // distance alone.
    point[2] += 0.01f;
    float params[2], dist = 0, nearest[3];
    int32_t fail = 1;
    FLD_INVERT_TRIANGLE(&clamp, point, rows, nodes, form, &kTol, params, &dist, nearest, &fail);
    ASSERT_EQ(fail, 0);
    EXPECT_NEAR(params[0], 0.2f, 1e-5f);
    // The collapsed patch weights node 1 by u and node 2 by (1 - u)v. Weights 0.2 and 0.5
    // therefore give u = 0.2 and v = 0.5 / 0.8 = 0.625.
    EXPECT_NEAR(params[1], 0.625f, 1e-5f);
    EXPECT_NEAR(dist, 0.01f, 1e-5f);
    EXPECT_NEAR(nearest[2], 2.0f, 1e-5f);
    EXPECT_NEAR(nearest[0], point[0], 1e-5f);
    // Three points on a line give no plane and no solution.
    const float line[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    FLD_INVERT_TRIANGLE(&clamp, point, rows, line, form, &kTol, params, &dist, nearest, &fail);
    EXPECT_EQ(fail, 1);
}

TEST(ScaledLu, SolvesAndReportsSingularSystems)
{
    float a[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4}; // column-major
    // Each right-hand side is the sum of its row (2 + 1, 1 + 3 + 1, 1 + 4), so the solution is all
    // ones.
    float b[3] = {3, 5, 5}, x[3], s[3];
    int32_t idx[3], flag = 9;
    const int32_t n = 3;
    const float tol = 1e-6f;
    LU_DECOMP_SCALED(a, x, b, &n, &tol, idx, s, &flag);
    ASSERT_EQ(flag, 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(x[i], 1.0f, 1e-6f) << i;

    // Divided by its own size this entry would be a perfect pivot of 1, but it must still be
    // refused because 1e-8 is below the tolerance 1e-6.
    float one[1] = {1e-8f}, rhs[1] = {1}, sol[1];
    const int32_t single = 1;
    LU_DECOMP_SCALED(one, sol, rhs, &single, &tol, idx, s, &flag);
    EXPECT_EQ(flag, 1);
    // Read by columns, the rows are (1, 2) and (0, 0); the second has no largest entry to scale
    // by.
    float zeroRow[4] = {1, 0, 2, 0}, r2[2] = {1, 1}, x2[2];
    const int32_t two = 2;
    LU_DECOMP_SCALED(zeroRow, x2, r2, &two, &tol, idx, s, &flag);
    EXPECT_EQ(flag, 1);
}

TEST(SortRealAscending, InsertionUpToSixteenThenPartitions)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (const int32_t n : {16, 17, 1000}) {
        SCOPED_TRACE(n);
        std::vector<float> a(n);
        for (float& x : a) x = value(random);
        a[3] = a[5]; // a repeat
        std::vector<float> expected = a;
        std::sort(expected.begin(), expected.end());
        // The partition counter runs on across calls, so the test compares differences.
        const int64_t before = FldSortPartitions();
        SORT_REAL_ASCENDING(a.data(), &n);
        EXPECT_EQ(a, expected);
        if (n == 16) {
            EXPECT_EQ(FldSortPartitions() - before, 0);
        } else if (n == 17) {
            // One partition of 17 values leaves pieces of at most 16, which insertion can finish.
            // For 1000 values the count depends on the data and is not checked.
            EXPECT_EQ(FldSortPartitions() - before, 1);
        }
    }
}

TEST(PowerForms, DerivativesMatchDifferences)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // Three coordinates of 64 coefficients each, stored one coordinate after the other.
    std::vector<float> hyper(192);
    for (float& x : hyper) x = value(random);
    const float u = 0.3f, v = 0.55f, w = 0.7f, h = 1e-3f;
    const int32_t n = 3, cubic = 4;
    float d[10][3];
    FLD_HYPERPATCH_CUBIC_D2(hyper.data(), &u, &v, &w, &n, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9]);
    float plus[3], minus[3];
    const float up = u + h, um = u - h;
    FLD_HYPERPATCH_VALUE(&cubic, hyper.data(), &up, &v, &w, &n, plus);
    FLD_HYPERPATCH_VALUE(&cubic, hyper.data(), &um, &v, &w, &n, minus);
    // d[1] is the derivative along u. The tolerance is wide because rounding in the two float
    // values is divided by 2h = 0.002.
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(d[1][c], (plus[c] - minus[c]) / (2 * h), 2e-3f);
    float layers[3];
    FLD_HYPERPATCH_LAYERS(hyper.data(), &u, &v, &w, &n, layers);
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(layers[c], d[0][c], 1e-5f);
    // The w = 0 layer is the patch of the last 16 slots.
    const float zero = 0.0f;
    float layer[3], patch[3];
    FLD_HYPERPATCH_LAYERS(hyper.data(), &u, &v, &zero, &n, layer);
    const int32_t one = 1;
    for (int32_t c = 0; c < 3; ++c) {
        // At w = 0 just the terms free of w survive. They fill slots 48 to 63 of each coordinate's
        // 64, so coordinate 1 starts at 64 + 48 = 112.
        BICUBIC_PATCH_EVAL(hyper.data() + 64 * c + 48, &u, &v, &one, patch);
        EXPECT_NEAR(layer[c], patch[0], 1e-5f);
    }
    // Expanding along the first three entries gives 2 * (12 - 0) + 1 * (1 - 0) = 25; the transpose
    // has the same determinant, so the storage order does not matter.
    const float m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    EXPECT_FLOAT_EQ(FLD_MAT3_DET(m), 25.0f);
}

} // namespace
