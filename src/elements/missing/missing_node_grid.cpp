// Placing an element's nodes on a regular parameter grid and filling the
// grid's unset points from their neighbours.
#include "elements/missing/missing_nodes.h"

#include "materials/util/material_matrix.h"
#include "utilities/util/array_ops.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

float unsetValue()
{
    float f;
    // The marker is copied as bits, since a numeric conversion would not preserve the pattern.
    std::memcpy(&f, &UnsetMarker, sizeof f);
    return f;
}

bool isUnset(const float* grid, int32_t point, int32_t nc)
{
    // The first component stands for the whole point, so a point must be set or unset as a unit.
    // Points count from 1.
    return MAT_IS_UNSET(&grid[(point - 1) * nc]) != 0;
}

void copyPoint(float* grid, int32_t to, int32_t from, int32_t nc)
{
    for (int32_t c = 0; c < nc; ++c) grid[(to - 1) * nc + c] = grid[(from - 1) * nc + c];
}

// The value at position p of a line of count points starting at point
// first, stride apart, from its nearest set neighbours (one further along
// when the next one is unset). False when a neighbour lies off the line.
bool interpolate(const float* grid, int32_t first, int32_t stride, int32_t count, int32_t p, int32_t nc,
                 float* out)
{
    const auto at = [&](int32_t q) { return first + (q - 1) * stride; };
    int32_t lo = p - 1, hi = p + 1;
    // On a line of four points the second step can land only on an end point. On a line of three
    // it leaves the line, and the interpolation fails.
    if (lo >= 1 && isUnset(grid, at(lo), nc)) lo = p - 2;
    if (hi <= count && isUnset(grid, at(hi), nc)) hi = p + 2;
    if (lo < 1 || hi > count) return false;
    // Weight of the upper neighbour by distance. For p = 2 with point 3 unset, lo is 1 and hi is
    // 4, so f = 1/3 and the lower point counts 2/3.
    const float f = static_cast<float>(p - lo) / static_cast<float>(hi - lo);
    for (int32_t c = 0; c < nc; ++c)
        out[c] = grid[(at(hi) - 1) * nc + c] * f + grid[(at(lo) - 1) * nc + c] * (1 - f);
    return true;
}

void store(float* grid, int32_t point, const float* v, int32_t nc)
{
    for (int32_t c = 0; c < nc; ++c) grid[(point - 1) * nc + c] = v[c];
}

void params(int32_t o, float* values)
{
    // Needs at least two points per direction; the callers' arrays hold at most four. Four points
    // give steps of one third.
    const float step = 1.0f / static_cast<float>(o - 1);
    float u = 0;
    for (int32_t i = 0; i < o; ++i, u += step) values[i] = u;
}

// One face of a solid grid to a plane grid and back: point (a, b) of the
// face is grid point first + (a-1)*sa + (b-1)*sb.
void copyFace(float* grid, float* face, int32_t first, int32_t sa, int32_t na, int32_t sb, int32_t nb, int32_t nc,
              bool toFace)
{
    for (int32_t b = 1; b <= nb; ++b)
        for (int32_t a = 1; a <= na; ++a) {
            float* g = &grid[(first + (a - 1) * sa + (b - 1) * sb - 1) * nc];
            float* f = &face[(a - 1 + (b - 1) * na) * nc];
            // The same index pair serves both directions of the copy, so a face written back lands
            // on the points it was read from.
            for (int32_t c = 0; c < nc; ++c) (toFace ? f[c] : g[c]) = toFace ? g[c] : f[c];
        }
}

} // namespace

extern "C" {

// Compares to a relative precision of the given number of digits, after an exact match and an
// absolute tolerance have been tried. With 2 digits, 0.333 and 0.3333 are equal (relative
// difference 0.001), while 0.33 and 0.34 are not (about 0.03).
int32_t FEM_U_REAL_EQUAL(const float* a, const float* b, const int32_t* digits, const float* tolerance)
{
    if (*a == *b) return 1;
    const double x = std::fabs(*a), y = std::fabs(*b);
    if (x <= *tolerance && y <= *tolerance) return 1;
    const double big = x > y ? x : y, small = x > y ? y : x;
    if (small > 0) {
        // Values of opposite sign differ once either exceeds the tolerance. After this test the
        // magnitudes cannot be equal either, so the logarithm below never receives zero.
        if ((*a < 0) != (*b < 0)) return 0;
        return std::log10(big - small) - std::log10(big) + *digits <= 0 ? 1 : 0;
    }
    // One value is exactly zero here, so a relative difference means nothing and the other is
    // measured against 10 to the power -digits: with 2 digits 0.005 still equals zero.
    return std::log10(big) + *digits <= 0 ? 1 : 0;
}

// Marks the whole grid unset, then turns a node's parameters into a grid point by matching them to
// the regular spacing. With 3 points per direction, parameters 0.5 and 1 give indices 2 and 3,
// hence point 1 + 1 + 2 * 3 = 8.
void FEM_U_GRID_PLACE_NODES(const int32_t* n, const int32_t* ids, const float* xyz, const int32_t* nc,
                            const int32_t* o, const int32_t* g, const float* params, float* grid)
{
    const int32_t dirs = *g, size = *o, comps = *nc;
    int32_t points = 1;
    for (int32_t d = 0; d < dirs; ++d) points *= size;
    const float unset = unsetValue();
    for (int32_t i = 0; i < points * comps; ++i) grid[i] = unset;
    const int32_t digits = 2;
    const float tolerance = 1.0e-6f;
    const float step = 1.0f / static_cast<float>(size - 1);
    for (int32_t node = 0; node < *n; ++node) {
        int32_t point = 1, scale = 1;
        for (int32_t d = 0; d < dirs; ++d, scale *= size) {
            int32_t index = 1;
            for (int32_t j = 0; j < size; ++j) {
                const float value = step * static_cast<float>(j);
                if (FEM_U_REAL_EQUAL(&params[node * dirs + d], &value, &digits, &tolerance)) {
                    index = j + 1;
                    break;
                }
            }
            point += (index - 1) * scale;
        }
        // A node id of 0 marks a node that is absent; its point keeps the unset marker for the
        // fill routines to find.
        if (ids[node] != 0)
            for (int32_t c = 0; c < comps; ++c) grid[(point - 1) * comps + c] = xyz[node * comps + c];
    }
}

// Spreads one value over grid points that coincide in a collapsed element, so the fill finds
// neighbours there. It belongs after the nodes are placed and before the fill. Shape codes other
// than the three tested leave the grid as it is.
void FEM_U_GRID_COLLAPSE(const int32_t* shape, float* grid, const int32_t* o, const int32_t* nc)
{
    const int32_t s = *o, comps = *nc;
    const auto at = [s](int32_t i, int32_t j, int32_t k) { return i + (j - 1) * s + (k - 1) * s * s; };
    if (*shape == 3) {
        // The whole first row becomes its first point, reducing one side of the square to a
        // corner.
        for (int32_t i = 1; i <= s; ++i) copyPoint(grid, at(i, 1, 1), at(1, 1, 1), comps);
    } else if (*shape == 5) {
        // The whole first layer becomes its first point; in the last layer just the first row is
        // merged, and only if its first point is set.
        for (int32_t j = 1; j <= s; ++j)
            for (int32_t i = 1; i <= s; ++i) copyPoint(grid, at(i, j, 1), at(1, 1, 1), comps);
        if (!isUnset(grid, at(1, 1, s), comps))
            for (int32_t i = 1; i <= s; ++i) copyPoint(grid, at(i, 1, s), at(1, 1, s), comps);
    } else if (*shape == 7) {
        for (int32_t i = 1; i <= s; ++i)
            for (int32_t k = 1; k <= s; ++k)
                if (!isUnset(grid, at(i, 1, k), comps))
                    for (int32_t other = 1; other <= s; ++other) copyPoint(grid, at(other, 1, k), at(i, 1, k), comps);
    }
}

// Writes the pairs in grid point order, so pair p, counted from 0, belongs to point p + 1. On a 3
// by 2 grid the fourth pair is (0, 1).
void FEM_U_GRID_PARAMS_2D(const int32_t* o1, const int32_t* o2, float* uv)
{
    float u[4], v[4];
    params(*o1, u);
    params(*o2, v);
    for (int32_t j = 0; j < *o2; ++j)
        for (int32_t i = 0; i < *o1; ++i, uv += 2) {
            uv[0] = u[i];
            uv[1] = v[j];
        }
}

// Same ordering with a third index running slowest, which matches the rows FEM_U_FIT_3D builds.
void FEM_U_GRID_PARAMS_3D(const int32_t* o1, const int32_t* o2, const int32_t* o3, float* uvw)
{
    float u[4], v[4], w[4];
    params(*o1, u);
    params(*o2, v);
    params(*o3, w);
    for (int32_t k = 0; k < *o3; ++k)
        for (int32_t j = 0; j < *o2; ++j)
            for (int32_t i = 0; i < *o1; ++i, uvw += 3) {
                uvw[0] = u[i];
                uvw[1] = v[j];
                uvw[2] = w[k];
            }
}

// Fills the border first and the interior afterwards, in place, leaving points that are already
// set untouched. A value filled early serves as a neighbour for later points, so the scan order
// affects the result. An edge point whose needed corner is unset makes the fill fail, with the
// points filled so far left in the grid.
void FEM_U_GRID_FILL_2D(float* grid, const int32_t* s1, const int32_t* s2, const int32_t* nc, int32_t* fail)
{
    const int32_t a = *s1, b = *s2, comps = *nc;
    const auto at = [a](int32_t i, int32_t j) { return i + (j - 1) * a; };
    // Room for three components; nc must not exceed that.
    float v[3], w[3];
    *fail = 0;
    for (int32_t j = 1; j <= b; ++j) {
        const bool edgeRow = j == 1 || j == b;
        for (int32_t i = 1; i <= a; ++i) {
            if (!edgeRow && i != 1 && i != a) continue;
            const int32_t p = at(i, j);
            if (!isUnset(grid, p, comps)) continue;
            bool ok = true;
            if (edgeRow) {
                if (i == 1 || i == a) continue; // corners are never filled
                ok = interpolate(grid, at(1, j), 1, a, i, comps, v);
            } else {
                // Points on the left and right borders are interpolated along their column, those
                // in the first and last rows along the row.
                ok = interpolate(grid, at(i, 1), a, b, j, comps, v);
            }
            if (!ok) {
                *fail = 1;
                return;
            }
            store(grid, p, v, comps);
        }
    }
    for (int32_t j = 2; j < b; ++j)
        for (int32_t i = 2; i < a; ++i) {
            const int32_t p = at(i, j);
            if (!isUnset(grid, p, comps)) continue;
            // Edges are set by now, so both neighbours lie on the lines.
            if (!interpolate(grid, at(i, 1), a, b, j, comps, v) || !interpolate(grid, at(1, j), 1, a, i, comps, w)) {
                *fail = 1;
                return;
            }
            // The two directions count equally, whatever the distance to the neighbours used.
            for (int32_t c = 0; c < comps; ++c) v[c] = (v[c] + w[c]) / 2;
            store(grid, p, v, comps);
        }
}

// Works from the outside in: the two end layers, then the four side faces, then the interior. The
// interior lines end on the faces, so these must be complete first.
void FEM_U_GRID_FILL_3D(float* grid, const int32_t* s1, const int32_t* s2, const int32_t* s3, const int32_t* nc,
                        int32_t* fail)
{
    const int32_t a = *s1, b = *s2, d = *s3, comps = *nc;
    const auto at = [a, b](int32_t i, int32_t j, int32_t k) { return i + (j - 1) * a + (k - 1) * a * b; };
    *fail = 0;
    bool anyUnset = false;
    for (int32_t p = 1; p <= a * b * d && !anyUnset; ++p) anyUnset = isUnset(grid, p, comps);
    if (!anyUnset) return;
    for (int32_t k : {1, d}) {
        // An end layer is contiguous in memory and can be filled in place. The subtraction turns
        // the point number into an offset from 0.
        FEM_U_GRID_FILL_2D(&grid[(at(1, 1, k) - 1) * comps], s1, s2, nc, fail);
        if (*fail) return;
    }
    // Holds a side face of up to 64 points with three components.
    float face[64 * 3];
    const struct {
        // Stride and point count along the face's first direction; the second direction is always
        // the third grid direction, with stride a * b. The first entry covers the faces at j = 1
        // and j = b, the second those at i = 1 and i = a.
        int32_t sa, na;
    } sides[2] = {{1, a}, {a, b}};
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t sa = sides[side].sa, na = sides[side].na;
        const int32_t lines = side == 0 ? b : a;
        for (int32_t line : {1, lines}) {
            const int32_t first = side == 0 ? at(1, line, 1) : at(line, 1, 1);
            copyFace(grid, face, first, sa, na, a * b, d, comps, true);
            FEM_U_GRID_FILL_2D(face, &na, s3, nc, fail);
            if (*fail) return;
            // Written back before the next face is read, so points on a shared edge are filled
            // once and the neighbouring face sees them as set.
            copyFace(grid, face, first, sa, na, a * b, d, comps, false);
        }
    }
    float v[3][3];
    for (int32_t k = 2; k < d; ++k)
        for (int32_t j = 2; j < b; ++j)
            for (int32_t i = 2; i < a; ++i) {
                const int32_t p = at(i, j, k);
                if (!isUnset(grid, p, comps)) continue;
                if (!interpolate(grid, at(1, j, k), 1, a, i, comps, v[0]) ||
                    !interpolate(grid, at(i, 1, k), a, b, j, comps, v[1]) ||
                    !interpolate(grid, at(i, j, 1), a * b, d, k, comps, v[2])) {
                    *fail = 1;
                    return;
                }
                // Plain mean of the three line interpolations. All three must succeed, otherwise
                // the fill has already stopped with fail set.
                for (int32_t c = 0; c < comps; ++c) v[0][c] = (v[0][c] + v[1][c] + v[2][c]) / 3;
                store(grid, p, v[0], comps);
            }
}

} // extern "C"
