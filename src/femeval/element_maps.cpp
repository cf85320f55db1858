// Element maps from interpolation grids: Lagrange interpolants on the grid
// abscissae expanded into power form (linear and quadratic), or the cubic
// kernel's conversion from point values (cubic); evaluation and frames.
#include "femeval/element_maps.h"

#include <algorithm>
#include <cmath>

#include "femeval/element_lattice.h"
#include "femeval/power_forms.h"
#include "femeval/topo_grid.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// Power-form coefficients (ascending) of the Lagrange polynomial of
// abscissa a among p equally spaced abscissae on [0, 1].
void lagrangePower(int32_t p, int32_t a, double coef[4])
{
    std::fill(coef, coef + 4, 0.0);
    coef[0] = 1.0;
    int32_t degree = 0;
    // Needs p of at least 2. For p = 3, a = 1 the factors are 2t and then -2(t - 1), so coef ends
    // as 0, 4, -4, that is 4t - 4t^2.
    const double xa = double(a) / (p - 1);
    for (int32_t b = 0; b < p; ++b) {
        if (b == a) continue;
        const double xb = double(b) / (p - 1), scale = 1.0 / (xa - xb);
        // coef := coef * (t - xb) * scale
        for (int32_t k = degree + 1; k >= 0; --k)
            coef[k] = ((k > 0 ? coef[k - 1] : 0.0) - xb * coef[k]) * scale;
        ++degree;
    }
}

// Slot of the term u^i v^j w^k. Powers descend with u fastest, so the constant comes last: slot 3,
// 15 or 63. On a patch u is slot 14 and v is slot 11.
int32_t slotOf(int32_t dim, int32_t i, int32_t j, int32_t k)
{
    if (dim == 1) return 3 - i;
    if (dim == 2) return 4 * (3 - j) + (3 - i);
    return 16 * (3 - k) + 4 * (3 - j) + (3 - i);
}

// The tensor-product Lagrange interpolant of the grid in power form.
void fillLagrangeMap(int32_t dim, int32_t p, const float* grid, float* map)
{
    const int32_t slots = LbcMapSlots(dim);
    // Row a holds the coefficients of the basis polynomial that is 1 at abscissa a and 0 at the
    // others. The sums stay in double and are rounded once, when the map is written.
    double basis[4][4];
    for (int32_t a = 0; a < p; ++a) lagrangePower(p, a, basis[a]);
    double sums[3][64] = {};
    const int32_t pj = dim >= 2 ? p : 1, pk = dim >= 3 ? p : 1;
    for (int32_t k = 0; k < pk; ++k)
        for (int32_t j = 0; j < pj; ++j)
            for (int32_t i = 0; i < p; ++i) {
                // The grid is in node order, not in i, j, k order, so each point is looked up. The
                // position would be 0, and the offset negative, for a p that is not tabled.
                const float* g = grid + 3 * (FldLatticePosition(dim, p, i, j, k) - 1);
                for (int32_t ek = 0; ek < pk; ++ek)
                    for (int32_t ej = 0; ej < pj; ++ej)
                        for (int32_t ei = 0; ei < p; ++ei) {
                            // Coefficient of u^ei v^ej w^ek in the product of the point's
                            // one-dimensional polynomials.
                            const double w = basis[i][ei] * (dim >= 2 ? basis[j][ej] : 1.0) *
                                             (dim >= 3 ? basis[k][ek] : 1.0);
                            for (int32_t c = 0; c < 3; ++c) sums[c][slotOf(dim, ei, ej, ek)] += w * g[c];
                        }
            }
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t s = 0; s < slots; ++s) map[c * slots + s] = static_cast<float>(sums[c][s]);
}

double lengthSum(const float* v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

// r must not overlap a or b, because r[0] is written before a[0] and b[0] are read.
void cross(const float* a, const float* b, float* r)
{
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

// Derivatives at one point: d[0..2] along u, d[3..5] along v, d[6..8] along w.
void derivativesAt(int32_t p, int32_t dim, const float* map, float u, float v, float w, float* d)
{
    const float param[3] = {u, v, w};
    const int32_t with = 1;
    float out[12];
    LBC_EVAL_MAP(&p, &dim, map, param, &with, out);
    std::copy(out + 3, out + 12, d);
}

// The surface frame of a point: degenerate tangents replaced from the
// opposite edge, the normal from the centre when still degenerate.
int32_t surfaceFrame(int32_t p, const float* map, const float* param, float tol, float* frame)
{
    float* t1 = frame;
    float* t2 = frame + 3;
    float* n = frame + 6;
    const float u = param[0], v = param[1];
    float d[9];
    if (lengthSum(t2) <= tol) {
        const float factor = v != 0.0f ? 1.0f : -1.0f;
        derivativesAt(p, 2, map, u, v != 0.0f ? 0.0f : 1.0f, 0.0f, d);
        for (int c = 0; c < 3; ++c) t1[c] = factor * d[c];
    }
    // On an edge v = 0 collapsed to a point the u derivative vanishes, but the v derivatives at
    // two different u can still span the tangent plane. So t1 comes from the v derivative at u =
    // 0, or at u = 1 when the point itself has u = 0.
    if (lengthSum(t1) <= tol) {
        const float factor = u != 0.0f ? -1.0f : 1.0f;
        derivativesAt(p, 2, map, u != 0.0f ? 0.0f : 1.0f, v, 0.0f, d);
        for (int c = 0; c < 3; ++c) t1[c] = factor * d[3 + c];
    }
    cross(t1, t2, n);
    // Parallel or vanishing tangents give no normal, so both tangents and the normal are taken
    // from the patch centre instead.
    if (lengthSum(n) < tol) {
        derivativesAt(p, 2, map, 0.5f, 0.5f, 0.0f, d);
        std::copy(d, d + 6, frame);
        cross(t1, t2, n);
    }
    // The three vectors are normalized one by one. The normal is perpendicular to both tangents,
    // but the tangents keep whatever angle the parametrization gives them.
    const float clean = 1e-6f;
    for (int k = 0; k < 3; ++k)
        if (VEC_CLEAN_NORMALIZE(&clean, frame + 3 * k) != 0) return kLbcRegionFailed;
    return 0;
}

} // namespace

int32_t LbcMapSlots(int32_t dim) { return dim == 1 ? 4 : dim == 2 ? 16 : dim == 3 ? 64 : 1; }

// Builds the interpolation grid first, then picks the filler by points per direction and
// dimension. A grid failure returns its own status and leaves mapOut untouched.
int32_t LbcBuildMap(int32_t topologyId, int32_t nNodes, const int32_t* nodeIdx, const float* nodeCoords,
                    float* mapOut, int32_t* dimOut, int32_t* pOut)
{
    float grid[3 * kLbcGridPoints];
    if (const int32_t st = LBC_BUILD_INTERP(&topologyId, &nNodes, nodeIdx, nodeCoords, grid, dimOut, pOut); st != 0)
        return st;
    // The fillers write only 3 * LbcMapSlots(dim) words, so this gives the rest of the record a
    // defined value.
    std::fill(mapOut, mapOut + kLbcMapWords, 0.0f);
    // Tested before the dimension, so four points per direction always take the cubic conversion,
    // which refuses a dimension outside 1 to 3.
    if (*pOut == 4) {
        int32_t status = 0;
        LBC_FILL_CUBIC_MAP(dimOut, grid, mapOut, &status);
        return status == 0 ? 0 : 1;
    }
    if (*dimOut == 1) LBC_FILL_CURVE_MAP(pOut, grid, mapOut);
    else if (*dimOut == 2) LBC_FILL_SURF_MAP(pOut, grid, mapOut);
    else if (*dimOut == 3) LBC_FILL_SOLID_MAP(pOut, grid, mapOut);
    else std::copy(grid, grid + 3, mapOut);
    return 0;
}

extern "C" {

void LBC_FILL_CURVE_MAP(const int32_t* p, const float* grid, float* map) { fillLagrangeMap(1, *p, grid, map); }
void LBC_FILL_SURF_MAP(const int32_t* p, const float* grid, float* map) { fillLagrangeMap(2, *p, grid, map); }
void LBC_FILL_SOLID_MAP(const int32_t* p, const float* grid, float* map) { fillLagrangeMap(3, *p, grid, map); }

// Reorders the grid from node order to u fastest with x, y and z in separate blocks, then
// converts. The status starts at 1 so that a bad dimension is reported without touching map.
void LBC_FILL_CUBIC_MAP(const int32_t* dim, const float* grid, float* map, int32_t* status)
{
    *status = 1;
    if (*dim < 1 || *dim > 3) return;
    const int32_t slots = LbcMapSlots(*dim), p = 4;
    // Point values u fastest, one block per coordinate, for the converter.
    float points[kLbcMapWords];
    for (int32_t s = 0; s < slots; ++s) {
        // On a patch s = 5 is the point (1, 1), position 13, so its coordinates move from grid
        // words 36 to 38 into points[5], points[21] and points[37].
        const int32_t position = FldLatticePosition(*dim, p, s % 4, (s / 4) % 4, s / 16);
        for (int32_t c = 0; c < 3; ++c) points[c * slots + s] = grid[3 * (position - 1) + c];
    }
    const int32_t kind = 5, n = 3; // four-point to power
    if (*dim == 1) GEO_BASIS_CONVERT_CURVE(points, &kind, &n, map, status);
    else if (*dim == 2) GEO_BASIS_CONVERT_PATCH(points, &kind, &n, map, status);
    else GEO_BASIS_CONVERT_HYPERPATCH(points, &kind, &n, map, status);
}

void LBC_EVAL_MAP(const int32_t* p, const int32_t* dim, const float* map, const float* param,
                  const int32_t* withDerivatives, float* out)
{
    const int32_t n = 3;
    // Clears the derivatives beyond the dimension, which the evaluators below do not write. Any
    // nonzero flag counts as a request, so out then needs room for 12 reals.
    std::fill(out, out + (*withDerivatives ? 12 : 3), 0.0f);
    if (*dim == 1) {
        if (*withDerivatives) {
            // The evaluators return second derivatives as well; they are dropped here and in the
            // branches below.
            float seconds[3];
            CUBIC_SEG_EVAL(map, &param[0], &n, out, out + 3, seconds);
        } else {
            GEO_CUBIC_EVAL(map, &param[0], &n, out);
        }
    } else if (*dim == 2) {
        if (*withDerivatives) {
            float duu[3], duv[3], dvv[3];
            FLD_PATCH_VALUE_D2(p, map, &param[0], &param[1], &n, out, out + 3, out + 6, duu, duv, dvv);
        } else {
            FLD_PATCH_VALUE(p, map, &param[0], &param[1], &n, out);
        }
    } else if (*dim == 3) {
        if (*withDerivatives) {
            float second[6][3];
            FLD_HYPERPATCH_VALUE_D2(p, map, &param[0], &param[1], &param[2], &n, out, out + 3, out + 6, out + 9,
                                    second[0], second[1], second[2], second[3], second[4], second[5]);
        } else {
            FLD_HYPERPATCH_VALUE(p, map, &param[0], &param[1], &param[2], &n, out);
        }
    } else {
        std::copy(map, map + 3, out);
    }
}

int32_t LBC_BUILD_REGION_MAP(const int32_t* topologyId, const int32_t* nNodes, const int32_t* nodeIdx,
                             const float* nodeCoords, float* mapOut, int32_t* dimOut, int32_t* pOut)
{
    return LbcBuildMap(*topologyId, *nNodes, nodeIdx, nodeCoords, mapOut, dimOut, pOut) == 0 ? 0 : kLbcRegionFailed;
}

// Builds the map once and evaluates it at every point. Positions are stored as the loop goes, so a
// failure on a later frame leaves the earlier results in the output arrays.
int32_t LBC_EVAL_REGION(const int32_t* topologyId, const int32_t* nNodes, const int32_t* nodeIdx,
                        const float* nodeCoords, const int32_t* n, const float* params, const int32_t* frameFlag,
                        float* positionsOut, float* framesOut)
{
    float map[kLbcMapWords];
    int32_t dim = 0, p = 0;
    if (LBC_BUILD_REGION_MAP(topologyId, nNodes, nodeIdx, nodeCoords, map, &dim, &p) != 0) return kLbcRegionFailed;
    const bool frames = *frameFlag == 1;
    float tol = 0.0f;
    if (frames) {
        // The corners' box, from the map at the parametric corners.
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        const int32_t none = 0;
        // The bits of corner are its u, v and w: corner 5 is (1, 0, 1). A point entity has one
        // corner, giving a box of zero size.
        for (int32_t corner = 0; corner < (1 << std::max(dim, 0)); ++corner) {
            const float at[3] = {float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1)};
            float out[3];
            LBC_EVAL_MAP(&p, &dim, map, at, &none, out);
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], out[c]);
                hi[c] = std::max(hi[c], out[c]);
            }
        }
        // Relative to the entity's size, so the degeneracy tests do not depend on the length unit.
        // A box of 2 by 1 by 0.5 gives 0.001.
        tol = 0.0005f * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    }
    int32_t lastValid = -1;
    for (int32_t k = 0; k < *n; ++k) {
        float out[12];
        // Points are always three reals apart, whatever the dimension.
        LBC_EVAL_MAP(&p, &dim, map, params + 3 * k, frameFlag, out);
        std::copy(out, out + 3, positionsOut + 3 * k);
        if (!frames) continue;
        float* frame = framesOut + 9 * k;
        // Curves and solids keep these raw derivatives, so their lengths are not 1; only surface
        // frames are normalized.
        std::copy(out + 3, out + 12, frame);
        if (dim == 2) {
            if (surfaceFrame(p, map, params + 3 * k, tol, frame) != 0) return kLbcRegionFailed;
        } else if (dim == 3) {
            // All three directions must exceed the tolerance. A NaN derivative fails these
            // comparisons too, so a valid frame never carries the marker by accident.
            if (lengthSum(frame) > tol && lengthSum(frame + 3) > tol && lengthSum(frame + 6) > tol) lastValid = k;
            else frame[0] = NAN; // marked; takes a valid point's frame below
        }
    }
    if (frames && dim == 3 && *n > 0) {
        // A degenerate point borrows the frame of the last valid point in input order, not the
        // nearest one, which is why the copying waits until the loop has ended.
        if (lastValid < 0) return kLbcRegionFailed;
        for (int32_t k = 0; k < *n; ++k)
            if (std::isnan(framesOut[9 * k])) std::copy(framesOut + 9 * lastValid, framesOut + 9 * lastValid + 9,
                                                        framesOut + 9 * k);
    }
    return 0;
}

} // extern "C"
