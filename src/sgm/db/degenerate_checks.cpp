/*
 * Decides whether a curve or surface is too small for a tolerance, and whether a surface is flat.
 * Sizes come from the kernel measures and go into the blob's own length or area word, so the
 * checks write to the blob they are given. A face is passed on to the area and planarity routine,
 * which also measures the surface it is trimmed from. Flatness is tested on stored points where
 * their corners span a plane, otherwise on evaluated samples.
 */
#include "sgm/db/degenerate_checks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/db/blob_measures.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/cubic_measures.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kParametricCubic = 111;
constexpr int32_t kNurbSurface = 1001;
constexpr int32_t kRationalBezierNetwork = 1007;
constexpr int32_t kParametricBiCubic = 1009;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kLengthWord = 20;
constexpr int32_t kAreaWord = 26;
constexpr double kFloatMin = 1.1754944e-38;
constexpr float kTwoPi = 6.2831855f;
constexpr const char* kNoSurfacePoint = "%s %d: MSG_SGM_UNABLE_TO_CALC_POINT_ON_SURFACE = %d\n";

// Tail word k, counted from 1.
const int32_t* tailWord(const int32_t* blob, int32_t k)
{
    // Word blob[5] is the one-based position of the tail, hence the 2: with blob[5] = 28, tail
    // word 1 is blob[27].
    return blob + blob[5] - 2 + k;
}

float chordLength(const float* a, const float* b)
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The end points are compared only for a curve at least t long. Given ends win over stored ones,
// and the evaluator is the last resort and the only source of an error status.
int32_t checkCurve(float t, int32_t* blob, const float* ends, int32_t mode, const int32_t* ids, float* measure,
                   int32_t* degenerate)
{
    *degenerate = 0;
    float length = 0;
    CRV_LENGTH(blob, &length);
    *measure = length;
    if (length < t) {
        if (mode == 2 && ids != nullptr && ids[0] != ids[1]) {
            // A short curve between two vertices stays a curve of its true length.
            SetBlobReal(blob, kLengthWord, length);
            return 0;
        }
        *degenerate = 1;
        *measure = 0;
        return 0;
    }
    float a[12], b[12];
    if (ends != nullptr) {
        for (int32_t k = 0; k < 3; ++k) {
            a[k] = ends[k];
            b[k] = ends[3 + k];
        }
    } else if (blob[0] == kParametricCubic) {
        for (int32_t k = 0; k < 3; ++k) {
            a[k] = BlobReal(tailWord(blob, 1 + 4 * k), 0);
            b[k] = BlobReal(tailWord(blob, 4 + 4 * k), 0);
        }
    } else {
        const float zero = 0, one = 1;
        const int32_t level = 0;
        int32_t sa = 0, sb = 0;
        SgmEvalCurveFloat(blob, &zero, &level, a, &sa);
        SgmEvalCurveFloat(blob, &one, &level, b, &sb);
        if (sa == 1 || sb == 1) {
            return kSgmCurveNotEvaluable;
        }
    }
    const float d = chordLength(a, b);
    // The second condition spares closed curves: with t = 0.01, a gap of 0.008 and length 0.012 is
    // degenerate as 0.012 < 0.016, while a full circle has gap 0 and is kept.
    if (d < t && length < 2 * d) {
        // Closes on itself within the tolerance and is barely longer than its gap.
        *degenerate = 1;
        *measure = 0;
    }
    SetBlobReal(blob, kLengthWord, *measure);
    return 0;
}

int32_t checkSurface(float t, int32_t* blob, const int32_t* ids, const float* lengths, float* measure,
                     int32_t* degenerate)
{
    *degenerate = 0;
    int32_t status = 0;
    if (SgmBlobIsFace(blob) != 0) {
        float parent = 0;
        int32_t planar = 0;
        status = SgmDbTSAreaAndPlanarity(blob, t, 0, measure, &parent, &planar);
    } else {
        float area = 0;
        bool small = false;
        if (ids != nullptr && lengths != nullptr) {
            if (ids[0] == ids[1] && ids[1] == ids[2] && ids[2] == ids[3]) {
                SRF_AREA_GET(blob, &area);
                small = t > area;
            } else if ((ids[0] == ids[2] && lengths[1] == 0 && lengths[3] == 0) ||
                       (ids[1] == ids[3] && lengths[0] == 0 && lengths[2] == 0)) {
                // Two opposite sides are the same curve and the other two have no length. The
                // limit is wider here: t = 0.01 makes the surface degenerate below an area of
                // about 0.0628, against 0.01 when all four sides are one curve.
                SRF_AREA_GET(blob, &area);
                small = kTwoPi * t > area;
            } else {
                SRF_AREA_GET(blob, &area);
            }
        } else {
            SRF_AREA_GET(blob, &area);
        }
        *measure = area;
        if (small) {
            *measure = 0;
            SetBlobReal(blob, kAreaWord, 0);
            *degenerate = 1;
        }
    }
    SetBlobReal(blob, kAreaWord, *measure);
    return status;
}

// The four corners of a stored net (P0, Pa, Pb, Pc) and the points tested.
struct Net {
    const int32_t* start = nullptr;
    int32_t coords = 3;      // words per point
    int32_t rowPoints = 0;
    int32_t rows = 0;
    bool patch = false;      // 1009: coordinate blocks of 16
    int32_t count() const { return patch ? 16 : rowPoints * rows; }
    void point(int32_t i, double p[3]) const
    {
        // In a patch x, y and z lie in separate blocks, so point 5 is read from words 5, 21 and
        // 37. In a net a point's coordinates are adjacent, and a fourth word, if there is one, is
        // stepped over.
        for (int32_t k = 0; k < 3; ++k) {
            p[k] = patch ? BlobReal(start, i + 16 * k) : BlobReal(start, int64_t{coords} * i + k);
        }
    }
};

bool netOf(const int32_t* blob, Net* net)
{
    const int32_t* t = tailWord(blob, 1);
    switch (blob[0]) {
    case kNurbSurface:
        net->rowPoints = t[0];
        net->rows = t[1];
        // Before the points come five count words, then t[0] + t[1] + t[2] + t[3] words and, when
        // t[4] is set, one more word per point. A 4 by 4 net with t[2] = t[3] = 4 begins at tail
        // word 22, or at 38 with the extra words.
        net->start = tailWord(blob, 6 + t[0] + t[1] + t[2] + t[3] + (t[4] != 0 ? t[0] * t[1] : 0));
        return net->rowPoints > 0 && net->rows > 0;
    case kRationalBezierNetwork:
        net->rowPoints = t[0] * t[2];
        net->rows = t[1] * t[3];
        net->coords = t[4] != 0 ? 4 : 3;
        net->start = tailWord(blob, 8 + t[0] + t[1] + t[2] + t[3]);
        return net->rowPoints > 0 && net->rows > 0;
    case kParametricBiCubic:
        net->patch = true;
        net->start = t;
        return true;
    default: return false;
    }
}

double dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double norm(const double* a)
{
    return std::sqrt(dot(a, a));
}

// The plane through the net's corners; false when they span none.
bool cornerPlane(const Net& net, double n[3], double* d)
{
    double p0[3], pa[3], pb[3], pc[3];
    const int32_t g = net.rowPoints;
    net.point(0, p0);
    net.point(net.patch ? 12 : g * (net.rows - 1), pa);
    net.point(net.patch ? 3 : g - 1, pb);
    net.point(net.patch ? 15 : net.count() - 1, pc);
    double v1[3], v2[3];
    for (int32_t k = 0; k < 3; ++k) {
        v1[k] = pa[k] - p0[k];
        v2[k] = pb[k] - p0[k];
    }
    // Where one side of the net collapses to a point, the diagonal to the far corner takes its
    // place. If both collapse, v2 stays zero and the length test below refuses the plane.
    if (norm(v1) < kFloatMin) {
        for (int32_t k = 0; k < 3; ++k) {
            v1[k] = pc[k] - p0[k];
        }
    } else if (norm(v2) < kFloatMin) {
        for (int32_t k = 0; k < 3; ++k) {
            v2[k] = pc[k] - p0[k];
        }
    }
    const double l1 = norm(v1), l2 = norm(v2);
    if (!(l1 > kFloatMin && l2 > kFloatMin)) {
        return false;
    }
    for (int32_t k = 0; k < 3; ++k) {
        v1[k] /= l1;
        v2[k] /= l2;
    }
    if (!(std::fabs(1 - dot(v1, v2)) > kFloatMin)) {
        return false;
    }
    n[0] = v1[1] * v2[2] - v1[2] * v2[1];
    n[1] = v1[2] * v2[0] - v1[0] * v2[2];
    n[2] = v1[0] * v2[1] - v1[1] * v2[0];
    // A unit normal, so that the test below measures distances; anti-parallel
    // corners span no plane and are sampled instead.
    const double ln = norm(n);
    if (!(ln >= kFloatMin)) {
        return false;
    }
    for (int32_t k = 0; k < 3; ++k) {
        n[k] /= ln;
    }
    *d = dot(n, p0);
    return true;
}

// Samples per direction, held to 1..4 because size - 1 picks a row of kAbscissae: a 2 by 3 net of
// kind 1001 gives 3, a 9 by 2 net gives 4.
int32_t gridSize(const int32_t* blob)
{
    const int32_t* t = tailWord(blob, 1);
    int32_t n = 4;
    switch (blob[0]) {
    case kNurbSurface: n = std::min(std::max(t[0], t[1]), 4); break;
    case 1004: case 1013: case 1014: case 1015: case 1016: case 1019: n = 2; break;
    case kRationalBezierNetwork: n = std::min(std::max(t[0] * t[2], t[3] * t[1]), 4); break;
    case kParametricBiCubic: n = 3; break;
    default: break;
    }
    return std::max(n, 1);
}

// Gauss-Legendre points on 0..1, with n of them in row n - 1. They lie strictly inside the
// interval, so no sample falls on the edge of the parameter range.
constexpr double kAbscissae[4][4] = {
    {0.5},
    {0.211324865405, 0.788675134595},
    {0.112701665379, 0.5, 0.887298334621},
    {0.069431844203, 0.330009478208, 0.669990521792, 0.930568155797},
};

// Expects *flag to be 1 already and only ever clears it. The reference plane is the tangent plane
// at the middle of the surface.
int32_t samplePlanar(const int32_t* blob, double t, int32_t* flag)
{
    double r[kSurfaceEvalDoubles] = {};
    int32_t st = 0;
    SgmEvalSurfaceD(blob, 0.5, 0.5, 1, r, &st);
    if (st == 1) {
        SGM_TRACE(kNoSurfacePoint, st);
        return kSgmSurfaceNotEvaluable;
    }
    double n[3] = {r[kSrfN], r[kSrfN + 1], r[kSrfN + 2]};
    const double ln = norm(n);
    // Without a usable normal there is no plane to compare with, so the surface counts as not
    // planar, and this is no error.
    if (st == 2 || ln <= 1e-10) {
        *flag = 0;
        return 0;
    }
    for (double& x : n) {
        x /= ln;
    }
    const double p0[3] = {r[0], r[1], r[2]};
    const int32_t size = gridSize(blob);
    for (int32_t i = 0; i < size; ++i) {
        for (int32_t j = 0; j < size; ++j) {
            double q[kSurfaceEvalDoubles] = {};
            SgmEvalSurfaceD(blob, kAbscissae[size - 1][i], kAbscissae[size - 1][j], 0, q, &st);
            if (st == 1) {
                SGM_TRACE(kNoSurfacePoint, st);
                return kSgmSurfaceNotEvaluable;
            }
            const double d[3] = {q[0] - p0[0], q[1] - p0[1], q[2] - p0[2]};
            // A sample with a positive status other than 1 is left out. The limit is a tenth of
            // the tolerance, 0.001 for t = 0.01, where the net test allows all of it.
            if (st <= 0 && std::fabs(dot(n, d)) > t / 10) {
                *flag = 0;
                return 0;
            }
        }
    }
    return 0;
}

} // namespace

int32_t SgmDbCheckDegenerate(int32_t kind, float tolerance, int32_t* blob, const float* endPoints, int32_t mode,
                             const int32_t* ids, const float* edgeLengths, float* measure, int32_t* degenerate)
{
    if (kind == 2) {
        return checkCurve(tolerance, blob, endPoints, mode, ids, measure, degenerate);
    }
    if (kind == 3) {
        return checkSurface(tolerance, blob, ids, edgeLengths, measure, degenerate);
    }
    return 0;
}

int32_t SgmCalcSurfacePlanar(const int32_t* blob, float tolerance, int32_t* flag)
{
    const double t = tolerance;
    *flag = 1;
    Net net;
    double n[3], d = 0;
    // The net route never calls the evaluator and so cannot fail. Sampling can, with the flag
    // still 1, so the flag means something only when the status is 0.
    if (netOf(blob, &net) && cornerPlane(net, n, &d)) {
        const int32_t first = 1, last = net.patch ? 15 : net.count() - 2;
        for (int32_t i = first; i <= last; ++i) {
            double p[3];
            net.point(i, p);
            if (std::fabs(dot(n, p) - d) > t) {
                *flag = 0;
                break;
            }
        }
        return 0;
    }
    return samplePlanar(blob, t, flag);
}

int32_t SgmDbTSAreaAndPlanarity(int32_t* blob, float tolerance, int32_t degenerate, float* area, float* parentArea,
                                int32_t* planar)
{
    if (degenerate != 0) {
        *area = 0;
        *parentArea = 0;
        return 0;
    }
    SRF_AREA_GET(blob, area);
    int32_t* parent = nullptr;
    if (blob[0] != kMdcSurface) {
        const int32_t* base = nullptr;
        int32_t at = 0;
        if (const int32_t st = sgmLoopData(blob, &base, &at); st != 0) {
            SGM_TRACE(kSgmTraceStatusOut, st);
            return st;
        }
        // The parent is measured in the caller's blob only when the loop data is its own.
        const int32_t* p = base + at + base[at + 1] - 1;
        // p is found through word at + 1, a one-based distance from at: a value of 10 puts the
        // parent at word at + 9. The area word must be reset to -1 before measuring, so foreign
        // loop data is measured in a copy.
        parent = base == blob ? blob + (p - base) : nullptr;
        if (parent != nullptr) {
            SetBlobReal(parent, kAreaWord, -1);
            SRF_AREA_GET(parent, parentArea);
        } else {
            std::vector<int32_t> copy(p, p + p[1]);
            SetBlobReal(copy.data(), kAreaWord, -1);
            SRF_AREA_GET(copy.data(), parentArea);
        }
        // A trimmed face cannot be larger than its parent, so a measured area of 10.02 against a
        // parent's 10 can be cut to 10. A determinant other than 1 or -1 means the placement
        // scales, and then the two areas cannot be compared.
        const double det = blob[3] == 0 ? 1 : SgmPlacementDeterminant(blob);
        const bool unitPlacement = det == 1 || det == -1;
        if (blob[0] != kCompositeTrimSurface && *parentArea < *area && p[24] == 0 && unitPlacement) {
            *area = *parentArea;
        }
        if (blob[0] != kCompositeTrimSurface) {
            return SgmCalcSurfacePlanar(p, tolerance, planar);
        }
    }
    return SgmCalcSurfacePlanar(blob, tolerance, planar);
}
