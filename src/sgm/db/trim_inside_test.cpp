/*
 * Decides whether a parameter point lies inside the trimming loops of a surface and, if not, moves
 * it to the boundary. The point is mapped to parent parameters and then into the loop box, and the
 * lines u = U and v = V through it are intersected with the segments of each loop. The crossings
 * become interval ends, and the point belongs to a loop when both lines place it within an
 * interval. Loop 1 is the outer boundary and later loops are holes. Results are 0 inside, 1
 * outside the outer loop (or an unknown mode) and -1 in a hole.
 */
#include "sgm/db/trim_inside_test.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sgm/eval/trim_param_toolkit.h"
#include "sgm/kernel/cubic/project/face_orientation.h"

namespace {

constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kSegmentWords = 12;

// The crossings of one parameter line with one loop.
struct LineCrossings {
    std::vector<TrmSfCrossing> hits;
    bool afterAlong = false;     // the previous segment lay on the line
    bool firstFromAlong = false; // the loop's first crossing came from such a segment

    void add(double value, bool along, double slope, bool firstSegment)
    {
        // A segment lying on the line and its successor share an end point. Reusing the earlier
        // value keeps rounding from splitting that point into two slightly different crossings.
        if (afterAlong && !hits.empty() && !along) {
            value = hits.back().value;
        }
        if (hits.empty() && firstSegment && along) {
            firstFromAlong = true;
        }
        hits.push_back({value, static_cast<int16_t>(along ? 1 : 0), static_cast<int16_t>(slope < 0 ? -1 : 1), 0, 0});
    }
    // Does the same across the loop's start, where the last segment meets the first. Call it once,
    // after the last segment.
    void close()
    {
        if (firstFromAlong && hits.size() > 1) {
            hits.back().value = hits.front().value;
        }
    }
};

struct Box {
    double u0, du, v0, dv;
};

// Crossings of the segment with the line coordinate = at (direction 1: u = U,
// giving v-values; 2: v = V, giving u-values), normalised by the box.
void crossLine(const float* seg, int32_t direction, double at, double tolerance, const Box& box, bool firstSegment,
               LineCrossings& line)
{
    // Words 8 and 9 hold the segment's u range, 10 and 11 its v range, so segments clear of the
    // line are rejected before the intersection is computed.
    const float lo = seg[direction == 1 ? 8 : 10], hi = seg[direction == 1 ? 9 : 11];
    if (at < lo - tolerance || at > hi + tolerance) {
        return;
    }
    int32_t n = 0;
    double others[9], params[3];
    const int32_t kind = TrmSfCbIntDbl(seg, direction, at, tolerance, &n, others, params);
    if (kind == 1) {
        return;
    }
    const bool along = kind == -1;
    for (int32_t k = 0; k < n; ++k) {
        // A u = U line varies in v, so its crossings are scaled by the v side of the box, and the
        // reverse.
        const double value = direction == 1 ? (others[k] - box.v0) / box.dv : (others[k] - box.u0) / box.du;
        line.add(value, along, along ? others[3 + k] : others[6 + k], firstSegment);
    }
    line.afterAlong = along;
}

// ends holds interval pairs, and an unpaired last end is ignored. For the pair 0.2, 0.6, a widen
// of 0.01 accepts 0.195, while -0.01 rejects 0.205.
bool within(const std::vector<double>& ends, double x, double widen)
{
    for (size_t k = 0; k + 1 < ends.size(); k += 2) {
        if (ends[k] - widen < x && x < ends[k + 1] + widen) {
            return true;
        }
    }
    return false;
}

} // namespace

int32_t TrmSfuvioo(int32_t mode, const int32_t* blob, double u, double v, double tolerance, int32_t* nu,
                   int32_t* nv, double* values, double* uOut, double* vOut)
{
    *nu = 0;
    *nv = 0;
    // Modes 1 and 11 test the outer loop only, 2 and 12 the holes too; 11 and 12 also return the
    // crossings.
    if (mode != 1 && mode != 2 && mode != 11 && mode != 12) {
        return 1;
    }
    u = std::clamp(u, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    *uOut = u;
    *vOut = v;
    // Other surfaces have no loops to test, so the clamped point counts as inside.
    if (blob == nullptr || (blob[0] != kTrimmedSurface && blob[0] != kCompositeTrimSurface)) {
        return 0;
    }
    const int32_t code = blob[4];
    double a = 0, b = 0;
    FaceToParent(code, u, v, &a, &b);
    int32_t loops = 0;
    const float* boxWords = nullptr;
    if (SgmTrmLpGt(0, blob, &loops, &boxWords) != 0) {
        return 0;
    }
    // The floor of 1e-10 keeps the later divisions by the box size finite.
    const Box box{boxWords[0], std::max(double{boxWords[1]} - boxWords[0], 1e-10), boxWords[2],
                  std::max(double{boxWords[3]} - boxWords[2], 1e-10)};
    // With a box from 2 to 6 in u, a = 0.25 gives U = 3.
    const double U = box.u0 + a * box.du, V = box.v0 + b * box.dv;
    const bool allLoops = mode == 2 || mode == 12;
    const bool collect = mode == 11 || mode == 12;
    const int32_t last = allLoops ? loops : std::min(loops, 1);

    std::vector<double> uValues, vValues;
    int32_t result = 0;
    bool decided = false;
    bool earlyStop = false;
    double outA = a, outB = b;
    for (int32_t n = 1; n <= last; ++n) {
        int32_t count = 0;
        const float* segs = nullptr;
        if (SgmTrmLpGt(n, blob, &count, &segs) != 0) {
            break;
        }
        LineCrossings alongU, alongV;  // crossings of u = U (v-values) and v = V (u-values)
        for (int32_t s = 0; s < count; ++s) {
            const float* seg = segs + static_cast<ptrdiff_t>(kSegmentWords) * s;
            crossLine(seg, 1, U, tolerance, box, s == 0, alongU);
            crossLine(seg, 2, V, tolerance, box, s == 0, alongV);
        }
        alongU.close();
        alongV.close();
        for (const TrmSfCrossing& c : alongV.hits) {
            uValues.push_back(c.value);
        }
        for (const TrmSfCrossing& c : alongU.hits) {
            vValues.push_back(c.value);
        }
        std::vector<double> uEnds(alongV.hits.size() + 2), vEnds(alongU.hits.size() + 2);
        int32_t nuEnds = 0, nvEnds = 0;
        TrmSfuvsrt(n - 1, count, static_cast<int32_t>(alongV.hits.size()), alongV.hits.data(), &nuEnds, uEnds.data());
        TrmSfuvsrt(n - 1, count, static_cast<int32_t>(alongU.hits.size()), alongU.hits.data(), &nvEnds, vEnds.data());
        uEnds.resize(static_cast<size_t>(nuEnds));
        vEnds.resize(static_cast<size_t>(nvEnds));
        // Only mode 12 gets here after a verdict: it keeps gathering crossings from the remaining
        // loops, but the first verdict stands.
        if (decided) {
            continue;
        }
        int32_t verdict = 0;
        if (n == 1) {
            const bool inside = nuEnds >= 2 && nvEnds >= 2 && within(uEnds, a, tolerance) && within(vEnds, b, tolerance);
            verdict = inside ? 0 : 1;
        } else if (within(uEnds, a, -tolerance) && within(vEnds, b, -tolerance)) {
            // Both lines must place the point in the hole: a point within the
            // tolerance of the hole's boundary, on either side, stays inside.
            verdict = -1;
        }
        if (verdict == 0) {
            continue;
        }
        result = verdict;
        decided = true;
        double nearU = U, nearV = V;
        int32_t segment = 0;
        TrmSfuvmd(0, segs, count, U, V, &nearU, &nearV, &segment);
        // The boundary point is scaled back to parent parameters, ready for ParentToFace.
        outA = (nearU - box.u0) / box.du;
        outB = (nearV - box.v0) / box.dv;
        if (mode != 12) {
            earlyStop = n == 1;
            break;
        }
    }
    *nu = static_cast<int32_t>(uValues.size());
    *nv = static_cast<int32_t>(vValues.size());
    if (collect) {
        // In mode 11 a point outside the outer loop gets its crossings back in segment order,
        // unsorted.
        if (!(mode == 11 && earlyStop)) {
            BubbleSortDbl(0, 1, uValues.data(), nu, 1, 0);
            BubbleSortDbl(0, 1, vValues.data(), nv, 1, 0);
        }
        // values receives the nu u-values followed directly by the nv v-values, in parent rather
        // than face parameters, so it needs room for both.
        std::copy(uValues.begin(), uValues.end(), values);
        std::copy(vValues.begin(), vValues.end(), values + uValues.size());
    }
    ParentToFace(code, outA, outB, uOut, vOut);
    // An inside point is returned exactly as clamped, without rounding from the trip through the
    // parent parameters.
    if (result == 0) {
        *uOut = u;
        *vOut = v;
    }
    return result;
}
