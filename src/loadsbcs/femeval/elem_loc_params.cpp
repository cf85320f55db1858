/*
 * Works out from natural coordinates where on a face or edge a load is evaluated, and turns the
 * frames at such places into directions. Faces and edges are recognised by sums or equalities of
 * coordinates that lie between 0 and 1, not by topology tables. The pair of indices and the sign
 * that LBC_ELEM_CTR yields have the form the direction routines take, where they pick two frame
 * rows and orient their cross product. Nothing is kept between calls.
 */
#include "loadsbcs/femeval/elem_loc_params.h"

#include <cstring>

#include "femeval/element_maps.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

constexpr float kTol = 1e-6f;

// Sums of parametric corner values are small integers give or take round-off.
int32_t whole(float s)
{
    // The cast truncates, so the added 0.1 lets a sum fall slightly short: 1.95 becomes 2, while
    // 1.85 becomes 1.
    return static_cast<int32_t>(s + 0.1f);
}

void cross(const float* a, const float* b, float* w)
{
    const int32_t one = 1;
    VEC_CROSS_N(&one, a, b, w);
}

// A dim of 1 is tested first and overrides the code. A code other than the four named ones leaves
// out unwritten.
void directions(int32_t code, int32_t dim, int32_t count, const float* frames, int32_t sign, const float* reference,
                int32_t index1, int32_t index2, float* out)
{
    for (int32_t i = 0; i < count; ++i) {
        const float* f = frames + 9 * i;
        float* d = out + 3 * i;
        if (dim == 1) {
            cross(f, f + 6, d);
            for (int32_t c = 0; c < 3; ++c)
                d[c] = -d[c];
            VEC_CLEAN_NORMALIZE(&kTol, d);
        } else if (code == kLbcCodeFace) {
            // The indices are 1-based frame rows, so 2 and 3 cross the second and third. When a
            // reference is given it has the last word on the side, and sign matters only if the
            // two are exactly perpendicular.
            cross(f + 3 * (index1 - 1), f + 3 * (index2 - 1), d);
            for (int32_t c = 0; c < 3; ++c)
                d[c] *= float(sign);
            VEC_CLEAN_NORMALIZE(&kTol, d);
            if (reference && VEC_DOT3(d, reference) < 0.0f)
                for (int32_t c = 0; c < 3; ++c)
                    d[c] = -d[c];
        } else if (code == kLbcCodeEdge) {
            for (int32_t c = 0; c < 3; ++c)
                d[c] = -f[3 + c];
        } else if (code == kLbcCodeElement || code == kLbcCodeEdgeInPlane) {
            cross(f, f + 3, d);
            VEC_CLEAN_NORMALIZE(&kTol, d);
        }
    }
}

} // namespace

extern "C" {

void ELEM_MAP_TYPE_CODES(const int32_t* n, const int32_t* femTypes, int32_t* codes)
{
    for (int32_t i = 0; i < *n; ++i)
        codes[i] = femTypes[i] == 153    ? kLbcCodeFace
                   : femTypes[i] == 154  ? kLbcCodeEdge
                   : femTypes[i] == 1154 ? kLbcCodeEdgeInPlane
                                         : kLbcCodeElement;
}

void VEC_SUM_ROWS(const float* rows, const int32_t* k, const int32_t* n, float* out)
{
    // These are means despite the name, summed in double to limit round-off; with no rows the
    // result is zeros.
    for (int32_t j = 0; j < *k; ++j) {
        double s = 0.0;
        for (int32_t i = 0; i < *n; ++i)
            s += rows[i * *k + j];
        out[j] = *n > 0 ? float(s / *n) : 0.0f;
    }
}

float VEC_DOT3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void LBC_GATHER_XYZ(const int32_t* n, const float* table, const int32_t* positions, float* out)
{
    for (int32_t i = 0; i < *n; ++i)
        std::memcpy(out + 3 * i, table + 3 * (positions[i] - 1), 3 * sizeof(float));
}

int32_t LBC_ELEM_CTR(const int32_t* nCorners, const float* cornerParams, float* centre, int32_t* sign,
                     int32_t* index1, int32_t* index2)
{
    float s[3] = {};
    for (int32_t i = 0; i < *nCorners; ++i)
        for (int32_t c = 0; c < 3; ++c)
            s[c] += cornerParams[3 * i + c];
    const int32_t su = whole(s[0]), sv = whole(s[1]), sw = whole(s[2]);
    auto set = [&](float u, float v, float w, int32_t i1, int32_t i2, int32_t sg) {
        centre[0] = u;
        centre[1] = v;
        centre[2] = w;
        *index1 = i1;
        *index2 = i2;
        *sign = sg;
        return 0;
    };
    // Triangular faces of tetrahedra and wedges, told apart by their corner
    // sums in natural coordinates; centres are the faces' centroids in the
    // element map, whose triangle collapses its corner (1, 1) onto (1, 0).
    if (*nCorners == 3) {
        // Each sum becomes a decimal digit: corners (0, 0, 0), (1, 0, 0) and (0, 1, 0) sum to 1,
        // 1, 0 and give 110. Three corners sum to 3 at most, so the digits cannot run together.
        const int32_t key = 100 * su + 10 * sv + sw;
        switch (key) {
        case 110: return set(kLbcThird, 0.5f, 0.0f, 1, 2, -1);  // zeta = 0
        case 113: return set(kLbcThird, 0.5f, 1.0f, 1, 2, 1);   // zeta = 1 of a wedge
        case 101: return set(0.5f, 0.0f, kLbcThird, 3, 1, -1);  // eta = 0 of a tetrahedron
        case 11: return set(0.0f, 0.5f, kLbcThird, 2, 3, -1);   // xi = 0 of a tetrahedron
        case 111: return set(0.5f, 1.0f, kLbcThird, 3, 1, 1);   // the slanted face
        default: return kLbcRegionFailed;
        }
    }
    if (*nCorners != 4)
        return kLbcRegionFailed;
    // Four corners sum to 2 in a coordinate that varies over the face and to 0 or 4 in one that is
    // constant. At u = 0 the directions 2 x 3 point to positive u, into the solid, hence the sign
    // -1. Each later test may assume a sum of 2 in the coordinates before it.
    if (su != 2)
        return set(su != 0 ? 1.0f : 0.0f, 0.5f, 0.5f, 2, 3, su != 0 ? 1 : -1);
    if (sv != 2)
        return set(0.5f, sv != 0 ? 1.0f : 0.0f, 0.5f, 3, 1, sv != 0 ? 1 : -1);
    // Only a wedge's slanted face sums to 2 in every coordinate.
    if (sw == 2)
        return set(0.5f, 1.0f, 0.5f, 3, 1, 1);
    return set(0.5f, 0.5f, sw != 0 ? 1.0f : 0.0f, 1, 2, sw != 0 ? 1 : -1);
}

void LBC_ELEM_FACE_SIGN(const float* corner1, const float* corner2, int32_t* sign, int32_t* index)
{
    // A sum of 1 in v means that v runs along the edge; otherwise v is constant and u does. For
    // the same side the sign is the reverse of the one LBC_EDGE_PARAM_SIDE gives, so the two are
    // not interchangeable.
    const int32_t a = whole(corner1[1] + corner2[1]), b = whole(corner1[0] + corner2[0]);
    if (a == 1) {
        *index = 2;
        *sign = b != 0 ? -1 : 1;
    } else {
        *index = 1;
        *sign = a == 2 ? 1 : -1;
    }
}

// The sign is 1 where the tangent runs counter-clockwise round the unit square, which holds on
// sides 1 and 2, and -1 on sides 3 and 4.
void LBC_EDGE_PARAM_SIDE(const int32_t* count, const float* params, int32_t* side, int32_t* tangent, int32_t* sign)
{
    auto set = [&](int32_t sd, int32_t t, int32_t sg) {
        *side = sd;
        *tangent = t;
        *sign = sg;
    };
    if (*count == 1) {
        const float u = params[0], v = params[1];
        // The comparisons are exact and u goes first, so the corner (0, 0) counts as side 4 and
        // the point (0.5, 0.5) has no side.
        if (u == 0.0f)
            set(4, 2, -1);
        else if (u == 1.0f)
            set(2, 2, 1);
        else if (v == 0.0f)
            set(1, 1, 1);
        else if (v == 1.0f)
            set(3, 1, -1);
        else
            set(0, 1, 1);
        return;
    }
    // A coordinate is constant along the edge when two locations share it.
    bool uConst = false, vConst = false;
    // Points (0.2, 1) and (0.8, 1) share only v, which is not 0, and give side 3. When neither
    // coordinate is shared, as on the slanted edge of a triangle, the last branch below gives side
    // 2.
    for (int32_t i = 0; i < *count && !(uConst && vConst); ++i)
        for (int32_t j = i + 1; j < *count; ++j) {
            uConst = uConst || params[3 * i] == params[3 * j];
            vConst = vConst || params[3 * i + 1] == params[3 * j + 1];
        }
    if (uConst && vConst)
        set(0, 1, 1);
    else if (uConst && params[0] == 0.0f)
        set(4, 2, -1);
    else if (vConst && !uConst)
        params[1] != 0.0f ? set(3, 1, -1) : set(1, 1, 1);
    else
        set(2, 2, 1);
}

void LBC_ELEM_LOC_DIRECTIONS(const int32_t* code, const int32_t* dim, const int32_t* count, const float* frames,
                             const int32_t* sign, const float* reference, const int32_t* index1,
                             const int32_t* index2, float* out)
{
    directions(*code, *dim, *count, frames, *sign, reference, *index1, *index2, out);
}

void LBC_ELEM_LOC_DIRECTIONS_2(const int32_t* code, const int32_t* dim, const int32_t* count, const float* frames,
                               const int32_t* sign, const int32_t* index1, const int32_t* index2, float* out)
{
    directions(*code, *dim, *count, frames, *sign, nullptr, *index1, *index2, out);
}

void LBC_FACE_ELEM_CENTROIDS(const int32_t* nodeCount, const float* coords, const int32_t* cornerCount,
                             const int32_t* cornerPositions, const int32_t* nodeIdx, float* elemCentroid,
                             float* faceCentroid)
{
    // Divides by the number of nodes actually used, so absent ones do not pull the mean towards
    // the origin; with none left the result is the origin itself.
    auto mean = [&](int32_t n, auto position, float* out) {
        double s[3] = {};
        int32_t used = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t p = position(i);
            if (p < 1 || nodeIdx[p - 1] <= 0)
                continue;
            for (int32_t c = 0; c < 3; ++c)
                s[c] += coords[3 * (p - 1) + c];
            ++used;
        }
        for (int32_t c = 0; c < 3; ++c)
            out[c] = used > 0 ? float(s[c] / used) : 0.0f;
    };
    mean(*nodeCount, [](int32_t i) { return i + 1; }, elemCentroid);
    mean(*cornerCount, [&](int32_t i) { return cornerPositions[i]; }, faceCentroid);
}

} // extern "C"
