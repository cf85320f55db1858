// Tensor-product polynomial fits to a filled parameter grid, solved through
// the normal equations, and the quadratic through three points of a bar.
#include "elements/missing/missing_nodes.h"

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/matrix_math.h"

#include <cmath>

namespace {

constexpr float kSolveTolerance = 1.0e-6f;
// Four terms in three directions give 4 * 4 * 4 = 64, the largest system the local arrays can
// hold.
constexpr int32_t kMaxTerms = 64;

// The o basis functions of one direction at t.
void basis(int32_t o, float t, float* b)
{
    // For the orders handled here, b[0] is 1 and the rest 0 at t = 0, and b[1] is 1 and the rest 0
    // at t = 1. The corner constraints of the fits and the shortcut in FEM_U_EVAL_2D rely on this,
    // so new basis functions must keep it. An order other than 2 or 3 takes the cubic branch and
    // writes four values.
    const float t2 = t * t, t3 = t2 * t;
    if (o == 2) {
        b[0] = 1 - t;
        b[1] = t;
    } else if (o == 3) {
        b[0] = 1 - t2;
        b[1] = t2;
        b[2] = t - t2;
    } else {
        b[0] = 2 * t3 - 3 * t2 + 1;
        b[1] = 3 * t2 - 2 * t3;
        b[2] = t3 - 2 * t2 + t;
        b[3] = t3 - t2;
    }
}

const float* point(const float* grid, int32_t p, int32_t nc)
{
    // Points count from 1, and the nc components of a point lie next to one another.
    return &grid[(p - 1) * nc];
}

// The shared steps of both fits once the basis matrix is built.
void solveFit(float* grid, int32_t n, int32_t nc, const float* a, const int32_t* cornerTerms,
              const int32_t* cornerPoints, int32_t corners, float* coef, int32_t* status)
{
    static_assert(kMaxTerms == 64);
    // The right-hand side has room for three components, so nc must not exceed 3.
    float q[kMaxTerms * kMaxTerms], r[kMaxTerms * 3];
    int32_t work[kMaxTerms];
    FEM_U_NORMAL_MATRIX(a, &n, &n, q);
    FEM_U_NORMAL_RHS(a, grid, &n, &n, &nc, r);
    // The constraints go in after both products are formed, since each one edits the finished
    // matrix and right-hand side. They make the fit reproduce the corner values directly instead
    // of through the least-squares equations.
    for (int32_t i = 0; i < corners; ++i) FEM_U_SET_UNIT_ROW(q, r, &cornerTerms[i], &n, &nc, point(grid, cornerPoints[i], nc));
    FEM_U_LINEAR_SOLVE(q, coef, r, &n, &nc, work, status);
}

} // namespace

extern "C" {

// Finds a quadratic in cubic form for each component: y holds the values at 0, t and 1, component
// by component, and coef receives four coefficients per component, highest power first. With t =
// 0.5 and values 0, 1, 0 the result is 0, -4, 4, 0. At t = 0 or t = 1 two rows of the matrix
// coincide and it has no inverse.
void FEM_U_FIT_1D(const float* y, const float* t, const int32_t* nc, float* coef, int32_t* status)
{
    *status = 0;
    if (*t < 0 || *t > 1) {
        *status = 1;
        return;
    }
    const float s = *t;
    // Rows: value at 0, at t, at 1, no cubic term; columns a3, a2, a1, a0.
    float m[16] = {0, s * s * s, 1, 1, 0, s * s, 1, 0, 0, s, 1, 0, 1, 1, 1, 0};
    const int32_t order = 4;
    const float tolerance = 1.0e-6f;
    MATRIX_INVERT(m, &order, &tolerance, status);
    if (*status != 0) return;
    // Twelve values are four equations for at most three components.
    float rhs[12];
    for (int32_t c = 0; c < *nc; ++c) {
        rhs[c * 4] = y[c * 3];
        rhs[c * 4 + 1] = y[c * 3 + 1];
        rhs[c * 4 + 2] = y[c * 3 + 2];
        rhs[c * 4 + 3] = 0;
    }
    MathMatMultiply(m, rhs, coef, 4, 4, *nc);
}

// The index of the first direction runs fastest, so term (k, l), counted from 0, is stored at k +
// l * o1. Coefficients, matrix columns and the evaluators share this order.
void FEM_U_INTERP_BASIS(const float* u, const float* v, const int32_t* o1, const int32_t* o2, float* out)
{
    float bu[4], bv[4];
    basis(*o1, *u, bu);
    basis(*o2, *v, bv);
    for (int32_t l = 0; l < *o2; ++l)
        for (int32_t k = 0; k < *o1; ++k) out[k + l * *o1] = bu[k] * bv[l];
}

// Extends the two-direction order by a third index: term (k, l, m) is at k + l * o1 + m * o1 * o2,
// which FEM_U_EVAL_3D repeats when it reads the coefficients.
void FEM_U_INTERP_BASIS_3D(const float* u, const float* v, const float* w, const int32_t* o1, const int32_t* o2,
                           const int32_t* o3, float* out)
{
    float bu[4], bv[4], bw[4];
    basis(*o1, *u, bu);
    basis(*o2, *v, bv);
    basis(*o3, *w, bw);
    for (int32_t m = 0; m < *o3; ++m)
        for (int32_t l = 0; l < *o2; ++l)
            for (int32_t k = 0; k < *o1; ++k) out[k + l * *o1 + m * *o1 * *o2] = bu[k] * bv[l] * bw[m];
}

// Forms the transpose of a times a, with a stored by columns: n rows for the points and m columns
// for the terms. The sums run in double to limit rounding before they are stored as float.
void FEM_U_NORMAL_MATRIX(const float* a, const int32_t* n, const int32_t* m, float* q)
{
    const int32_t rows = *n, cols = *m;
    for (int32_t j = 0; j < cols; ++j)
        for (int32_t i = 0; i < cols; ++i) {
            double sum = 0;
            for (int32_t p = 0; p < rows; ++p) sum += static_cast<double>(a[p + i * rows]) * a[p + j * rows];
            q[i + j * cols] = static_cast<float>(sum);
        }
}

void FEM_U_NORMAL_RHS(const float* a, const float* grid, const int32_t* n, const int32_t* m, const int32_t* nc,
                      float* r)
{
    const int32_t rows = *n, cols = *m;
    for (int32_t c = 0; c < *nc; ++c)
        for (int32_t i = 0; i < cols; ++i) {
            double sum = 0;
            // The grid is interleaved by point while r is stored by component, so the two index
            // expressions differ on purpose.
            for (int32_t p = 0; p < rows; ++p) sum += static_cast<double>(a[p + i * rows]) * grid[p * *nc + c];
            r[i + c * cols] = static_cast<float>(sum);
        }
}

// Fixes unknown k, counted from 1, at the given values and keeps the matrix symmetric. With rows
// (2, 1) and (1, 3), right-hand side 5 and 11, fixing the first unknown at 2 turns the second
// equation into 3x = 11 - 2 = 9. An unknown fixed earlier is not disturbed, because its row
// already has 0 in column k.
void FEM_U_SET_UNIT_ROW(float* q, float* r, const int32_t* k, const int32_t* m, const int32_t* nc,
                        const float* values)
{
    const int32_t size = *m, row = *k - 1;
    for (int32_t j = 0; j < size; ++j) q[row + j * size] = j == row ? 1.0f : 0.0f;
    for (int32_t c = 0; c < *nc; ++c) {
        r[row + c * size] = values[c];
        for (int32_t i = 0; i < size; ++i)
            if (i != row) r[i + c * size] -= q[i + row * size] * values[c];
    }
    // The column may be cleared only after the loop above has used it to move the known value to
    // the right-hand side.
    for (int32_t i = 0; i < size; ++i)
        if (i != row) q[i + row * size] = 0;
}

// Gaussian elimination with row scaling and partial pivoting, followed by back substitution. It
// overwrites q and r. Status is 1 from the start and becomes 0 only at the end, so an early return
// reports a singular or nearly singular system, in which case x is not written.
void FEM_U_LINEAR_SOLVE(float* q, float* x, float* r, const int32_t* m, const int32_t* nc, int32_t* work,
                        int32_t* status)
{
    const int32_t size = *m, comps = *nc;
    const auto Q = [&](int32_t i, int32_t j) -> float& { return q[i + j * size]; };
    const auto R = [&](int32_t i, int32_t c) -> float& { return r[i + c * size]; };
    *status = 1;
    for (int32_t i = 0; i < size; ++i) {
        float s = 0;
        // Dividing a row by its largest entry lets one pivot tolerance serve equations of very
        // different magnitude. The right-hand side is divided by the same number to keep the
        // solution unchanged.
        for (int32_t j = 0; j < size; ++j) s = std::fmax(s, std::fabs(Q(i, j)));
        if (s < kSolveTolerance) return;
        for (int32_t j = 0; j < size; ++j) Q(i, j) /= s;
        for (int32_t c = 0; c < comps; ++c) R(i, c) /= s;
        work[i] = i;
    }
    for (int32_t i = 0; i + 1 < size; ++i) {
        int32_t best = i;
        for (int32_t p = i + 1; p < size; ++p)
            if (std::fabs(Q(work[p], i)) > std::fabs(Q(work[best], i))) best = p;
        if (std::fabs(Q(work[best], i)) < kSolveTolerance) return;
        // Rows are exchanged through the index list work, not in memory; from here on the row at
        // elimination position i is work[i].
        std::swap(work[i], work[best]);
        const int32_t pivot = work[i];
        for (int32_t p = i + 1; p < size; ++p) {
            const int32_t row = work[p];
            const float e = Q(row, i) / Q(pivot, i);
            for (int32_t j = 0; j < size; ++j) Q(row, j) -= e * Q(pivot, j);
            for (int32_t c = 0; c < comps; ++c) R(row, c) -= e * R(pivot, c);
        }
    }
    // The elimination loop stops before the last row, so its pivot needs a test of its own.
    if (std::fabs(Q(work[size - 1], size - 1)) < kSolveTolerance) return;
    for (int32_t c = 0; c < comps; ++c)
        for (int32_t n = size - 1; n >= 0; --n) {
            const int32_t row = work[n];
            float sum = R(row, c);
            for (int32_t j = n + 1; j < size; ++j) sum -= Q(row, j) * x[j + c * size];
            x[n + c * size] = sum / Q(row, n);
        }
    *status = 0;
}

// Fills the grid's gaps in place, evaluates the basis at the n points and solves for n
// coefficients per component. The pairs in uv must follow grid point order, first direction
// fastest, as FEM_U_GRID_PARAMS_2D writes them. The array a needs n * n words.
void FEM_U_FIT_2D(float* grid, const int32_t* o, const int32_t* nc, const float* uv, float* a,
                  const int32_t* corners, float* coef, int32_t* status)
{
    const int32_t o1 = o[0], o2 = o[1], n = o1 * o2;
    int32_t fail = 0;
    FEM_U_GRID_FILL_2D(grid, &o1, &o2, nc, &fail);
    if (fail) {
        *status = 1;
        return;
    }
    for (int32_t p = 0; p < n; ++p) {
        float row[kMaxTerms];
        FEM_U_INTERP_BASIS(&uv[2 * p], &uv[2 * p + 1], &o1, &o2, row);
        for (int32_t q = 0; q < n; ++q) a[p + q * n] = row[q];
    }
    // Terms 1 and 2 are the end functions of the first direction, and adding o1 moves to the
    // second end function of the other. For a 3 by 3 grid terms 1, 2, 4, 5 are tied to points 1,
    // 3, 7, 9.
    const int32_t terms[4] = {1, 2, o1 + 1, o1 + 2};
    const int32_t points[4] = {1, o1, 1 + (o2 - 1) * o1, n};
    solveFit(grid, n, *nc, a, terms, points, *corners ? 4 : 0, coef, status);
}

void FEM_U_FIT_3D(float* grid, const int32_t* o, const int32_t* nc, const float* uvw, float* a,
                  const int32_t* corners, float* coef, int32_t* status)
{
    const int32_t o1 = o[0], o2 = o[1], o3 = o[2], layer = o1 * o2, n = layer * o3;
    int32_t fail = 0;
    FEM_U_GRID_FILL_3D(grid, &o1, &o2, &o3, nc, &fail);
    if (fail) {
        *status = 1;
        return;
    }
    for (int32_t p = 0; p < n; ++p) {
        float row[kMaxTerms];
        FEM_U_INTERP_BASIS_3D(&uvw[3 * p], &uvw[3 * p + 1], &uvw[3 * p + 2], &o1, &o2, &o3, row);
        for (int32_t q = 0; q < n; ++q) a[p + q * n] = row[q];
    }
    const int32_t top = layer * (o3 - 1);
    // The same pairing for eight corners. For a 3 by 3 by 3 grid the layer size is 9, so terms 1,
    // 2, 4, 5, 10, 11, 13, 14 are tied to points 1, 3, 7, 9, 19, 21, 25, 27.
    const int32_t terms[8] = {1, 2, o1 + 1, o1 + 2, layer + 1, layer + 2, layer + o1 + 1, layer + o1 + 2};
    const int32_t points[8] = {1, o1, 1 + (o2 - 1) * o1, layer, top + 1, top + o1, top + 1 + (o2 - 1) * o1, n};
    solveFit(grid, n, *nc, a, terms, points, *corners ? 8 : 0, coef, status);
}

void FEM_U_EVAL_2D(const float* coef, const int32_t* o1, const int32_t* o2, const float* u, const float* v,
                   const int32_t* nc, float* out)
{
    const int32_t m = *o1 * *o2;
    const auto edge = [](float t) { return t == 0 || t == 1; };
    // At a corner a single basis product is 1 and the others are 0, so the coefficient is the
    // value and no rounding enters. With o1 = 3, u = 0 and v = 1 give term 1 + 3 = 4.
    if (edge(*u) && edge(*v)) {
        const int32_t term = (*u == 0 ? 1 : 2) + (*v == 0 ? 0 : *o1);
        for (int32_t c = 0; c < *nc; ++c) out[c] = coef[term - 1 + c * m];
        return;
    }
    float bu[4], bv[4];
    basis(*o1, *u, bu);
    basis(*o2, *v, bv);
    for (int32_t c = 0; c < *nc; ++c) {
        float sum = 0;
        for (int32_t l = 0; l < *o2; ++l)
            for (int32_t k = 0; k < *o1; ++k) sum += bu[k] * bv[l] * coef[k + l * *o1 + c * m];
        out[c] = sum;
    }
}

void FEM_U_EVAL_3D(const float* coef, const int32_t* o1, const int32_t* o2, const int32_t* o3, const float* u,
                   const float* v, const float* w, const int32_t* nc, float* out)
{
    const int32_t m = *o1 * *o2 * *o3;
    float bu[4], bv[4], bw[4];
    basis(*o1, *u, bu);
    basis(*o2, *v, bv);
    basis(*o3, *w, bw);
    for (int32_t c = 0; c < *nc; ++c) {
        // Sums over the full tensor product for one component; m is the distance between the
        // coefficient blocks of successive components.
        float sum = 0;
        for (int32_t n = 0; n < *o3; ++n)
            for (int32_t l = 0; l < *o2; ++l)
                for (int32_t k = 0; k < *o1; ++k)
                    sum += bu[k] * bv[l] * bw[n] * coef[k + l * *o1 + n * *o1 * *o2 + c * m];
        out[c] = sum;
    }
}

} // extern "C"
