/*
 * Works on trimming loops stored as runs of cubic segments in the (u, v) plane. One routine
 * locates a loop's segments in the blob, another solves a segment's cubic for its crossings with a
 * constant-parameter line, and a third turns a loop's crossings into interval ends. The
 * nearest-point search instead takes Newton steps along each segment. The row sort stands apart
 * and takes any table of doubles. No state is kept between calls; results go to the caller's
 * storage.
 */
#include "sgm/toolkit/trim_param_toolkit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "sgm/db/kernel_blob_access.h"

namespace {

constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kSegmentWords = 12;
// Sizes the buffer in swapRows, so BubbleSortDbl has to refuse wider rows before it sorts.
constexpr int32_t kMaxRowWidth = 21;
constexpr double kNear = 1e-6;

// One Hermite coordinate of a segment in power form a s^3 + b s^2 + c s + d.
struct Cubic {
    double a, b, c, d;
    explicit Cubic(const float* h)
    {
        // The coefficients are chosen so that at(0) = p0, at(1) = p1, slope(0) = t0 and slope(1) =
        // t1.
        const double p0 = h[0], p1 = h[1], t0 = h[2], t1 = h[3];
        a = 2 * (p0 - p1) + t0 + t1;
        b = 3 * (p1 - p0) - 2 * t0 - t1;
        c = t0;
        d = p0;
    }
    double at(double s) const { return ((a * s + b) * s + c) * s + d; }
    double slope(double s) const { return (3 * a * s + 2 * b) * s + c; }
    double curvature(double s) const { return 6 * a * s + 2 * b; }
};

// Zero counts as positive, so the root formulas keep their square-root term when c or R is 0.
double signOf(double x) { return x < 0 ? -1.0 : 1.0; }

// Real roots of a s^3 + b s^2 + c s + d = 0 by the closed forms; count < 0
// when the coordinate is constant and on the line, 0 with none.
int32_t cubicRoots(double a, double b, double c, double d, double h, double* roots)
{
    if (std::fabs(a) >= 1e-8) {
        const double p = b / a, ca = c / a;
        const double Q = (p * p - 3 * ca) / 9;
        const double R = (2 * p * p * p - 9 * p * ca + 27 * d / a) / 54;
        // Three real roots, found by the cosine form and not in ascending order: s^3 - s has Q =
        // 1/3 and R = 0, so theta = pi/2 and the roots come out as -1, 1, 0.
        if (Q * Q * Q - R * R >= 0) {
            const double theta = std::acos(std::clamp(R / std::sqrt(Q * Q * Q), -1.0, 1.0));
            for (int32_t k = 0; k < 3; ++k)
                roots[k] = -2 * std::sqrt(Q) * std::cos((theta + 2 * std::numbers::pi * k) / 3) - p / 3;
            return 3;
        }
        // One real root. Adding |R| and restoring its sign afterwards avoids cancellation, and A
        // stays above zero for the division because R^2 exceeds Q^3 here.
        const double A = std::cbrt(std::sqrt(R * R - Q * Q * Q) + std::fabs(R));
        roots[0] = -signOf(R) * (A + Q / A) - p / 3;
        return 1;
    }
    if (std::fabs(b) >= 1e-8) {
        const double disc = c * c - 4 * b * d;
        if (disc < 0)
            return 0;
        // Both terms have the same sign, so nothing cancels; the other root follows from the
        // product d / b. For s^2 - 3s + 2, q = 2 gives the roots 2 and 1.
        const double q = -(c + signOf(c) * std::sqrt(disc)) / 2;
        roots[0] = q / b;
        if (std::fabs(q) > 1e-10) {
            roots[1] = d / q;
            return 2;
        }
        return 1;
    }
    if (std::fabs(c) >= 1e-8) {
        roots[0] = -d / c;
        return 1;
    }
    return std::fabs(d) < h ? -1 : 0;
}

// Rows are compared and moved whole; tmp holds one row.
void swapRows(double* x, double* y, int32_t width)
{
    double tmp[kMaxRowWidth];
    std::memcpy(tmp, x, sizeof(double) * width);
    std::memcpy(x, y, sizeof(double) * width);
    std::memcpy(y, tmp, sizeof(double) * width);
}

bool near(double x, double y) { return std::fabs(x - y) <= kNear; }

} // namespace

extern "C" {

int32_t BubbleSortDbl(int32_t merge, int32_t keyColumn, double* rows, int32_t* count, int32_t width,
                      double tolerance)
{
    const int32_t n = *count;
    if (n <= 1 || width < 1 || width > kMaxRowWidth || keyColumn < 1 || keyColumn > width)
        return 1;
    const int32_t key = keyColumn - 1;
    // Rows with equal keys may change their relative order.
    for (int32_t i = 0; i < n - 1; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (rows[i * width + key] > rows[j * width + key])
                swapRows(rows + i * width, rows + j * width, width);
    if (merge == 0)
        return 0;
    // The first row is always kept and the last is never dropped, so they
    // end at the first and new last positions without being saved apart.
    int32_t kept = 1;
    for (int32_t i = 1; i < n; ++i) {
        const double* row = rows + i * width;
        // The gap is measured from the last kept row, not from the neighbour: keys 0, 0.6, 1.2, 5
        // with tolerance 1 leave 0, 1.2, 5.
        if (i < n - 1 && row[key] - rows[(kept - 1) * width + key] <= tolerance)
            continue;
        if (kept != i)
            std::memmove(rows + kept * width, row, sizeof(double) * width);
        ++kept;
    }
    *count = kept;
    return 0;
}

int32_t SgmTrmLpGt(int32_t n, const int32_t* blob, int32_t* count, const int32_t** data)
{
    if (blob == nullptr || (blob[0] != kTrimmedSurface && blob[0] != kCompositeTrimSurface))
        return 1;
    int32_t index = 0;
    if (const int32_t st = SgmBlobGetLoopDataIndex(blob, &index); st != 0)
        return st;
    if (index < 1)
        return 1;
    const int32_t* loops = blob + index - 1;
    if (n <= 0) {
        *count = loops[0];
        *data = loops + 2;
        return 0;
    }
    if (loops[0] < n) {
        *count = 0;
        return -1;
    }
    // Loops start after two words and the four-word box, each as a segment count followed by its
    // segments. If loop 1 has 3 segments, loop 2 starts at word 6 + 1 + 36 = 43.
    const int32_t* loop = loops + 6;
    for (int32_t k = 1; k < n; ++k)
        loop += 1 + kSegmentWords * loop[0];
    *count = loop[0];
    *data = loop + 1;
    return 0;
}

int32_t TrmSfCbIntDbl(const float* segment, int32_t direction, double value, double tolerance, int32_t* count,
                      double* others, double* params)
{
    *count = 0;
    if (direction != 1 && direction != 2)
        return 1;
    const Cubic solved(segment + (direction == 1 ? 0 : 4));
    const Cubic other(segment + (direction == 1 ? 4 : 0));
    // One slack serves twice: as a distance for a constant coordinate, and as an overshoot in s at
    // the segment's ends.
    const double h = std::clamp(tolerance, 1e-10, 1e-4);
    double roots[3] = {};
    // Shifting the constant term by value turns the crossings into roots of the cubic.
    int32_t found = cubicRoots(solved.a, solved.b, solved.c, solved.d - value, h, roots);
    int32_t result = 0;
    if (found < 0) {
        roots[0] = 0;
        roots[1] = 1;
        found = 2;
        result = -1;
    } else if (found == 0 && std::fabs(solved.a) < 1e-8 && std::fabs(solved.b) < 1e-8) {
        // A quadratic without real roots does not stop here: it ends with status 0 and count 0, so
        // callers must read count as well as the status.
        return 1; // constant off the line
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < found; ++i) {
        if (roots[i] < -h || roots[i] > 1 + h)
            continue;
        // A root just past an end is pulled onto it, so a line through the joint of two segments
        // can be reported by both.
        const double s = std::clamp(roots[i], 0.0, 1.0);
        params[kept] = s;
        // others needs room for nine doubles and params for three. Crossings keep the order of the
        // roots, which need not ascend in s.
        others[kept] = other.at(s);
        others[3 + kept] = other.slope(s);
        others[6 + kept] = solved.slope(s);
        ++kept;
    }
    *count = kept;
    if (found > 0 && kept == 0)
        return 1;
    return result;
}

int32_t TrmSfuvsrt(int32_t, int32_t, int32_t hitCount, TrimCrossing* hits, int32_t* intervalCount,
                   double* values)
{
    *intervalCount = 0;
    const int32_t n = hitCount;
    if (n < 2)
        return 0;
    bool alongLine = false;
    for (int32_t k = 0; k < n; ++k)
        alongLine = alongLine || hits[k].alongLine == 1;
    // Sorted hits pair up as intervals: 3, 1, 4, 2 becomes 1, 2, 3, 4, that is [1, 2] and [3, 4].
    if (n == 2 || (n % 2 == 0 && !alongLine)) {
        for (int32_t k = 0; k < n; ++k)
            values[k] = hits[k].value;
        std::sort(values, values + n);
        *intervalCount = n;
        return 0;
    }
    // One interval: walk the crossings cyclically from the minimum to the
    // maximum.
    int32_t i = 0, iMax = 0;
    for (int32_t k = 1; k < n; ++k) {
        if (hits[k].value < hits[i].value)
            i = k;
        if (hits[k].value > hits[iMax].value)
            iMax = k;
    }
    const double m = hits[i].value, M = hits[iMax].value;
    int32_t e = -1;
    // Finds a second hit at the minimum, as a segment lying across the line's start can leave two.
    for (int32_t k = 0; k < n; ++k)
        if (k != i && near(hits[k].value, m))
            e = k;
    // When the second minimum hit comes cyclically just before i, the walk starts there so that it
    // covers both. Values 1, 3, 5, 1 start at index 3 and end at index 2.
    const int32_t forwardStart = (e >= 0 && (e == i - 1 || e > i + 1)) ? e : i;
    const int32_t backwardStart = (e >= 0 && (e == i + 1 || e < i - 1)) ? e : i;
    enum class Walk { Stored, Forward, Backward } walk = Walk::Backward;
    const auto nearM = [&](int32_t k) { return near(hits[k].value, M); };
    const auto nearm = [&](int32_t k) { return near(hits[k].value, m); };
    if (i == 0) {
        if (iMax == n - 1 || (nearM(n - 1) && nearM(n - 2)))
            walk = Walk::Stored;
        else if (nearm(n - 1) && nearM(n - 2))
            walk = Walk::Forward;
    } else if (i == 1) {
        if (nearM(0))
            walk = Walk::Forward;
        else if (nearm(0) && nearM(n - 1))
            walk = Walk::Stored;
    } else if (nearM(i - 1) || (nearm(i - 1) && nearM(i - 2))) {
        walk = Walk::Forward;
    }
    int32_t first = 0, last = n - 1;
    if (walk == Walk::Forward) {
        first = forwardStart;
        last = (forwardStart + n - 1) % n;
    } else if (walk == Walk::Backward) {
        first = backwardStart;
        last = (backwardStart + 1) % n;
        // The loop is now walked against its stored order, so each crossing direction flips.
        // Values 1, 5, 3 take this path, from index 0 to index 1.
        for (int32_t k = 0; k < n; ++k)
            hits[k].direction = static_cast<int16_t>(-hits[k].direction);
    }
    // Set on this path only; the sorted path above leaves keep as the caller had it.
    for (int32_t k = 0; k < n; ++k)
        hits[k].keep = 1;
    values[0] = hits[first].value;
    values[1] = hits[last].value;
    *intervalCount = 2;
    return 0;
}

int32_t TrmSfuvmd(int32_t, const float* segments, int32_t count, double u, double v, double* nearestU,
                  double* nearestV, int32_t* segmentIndex)
{
    *nearestU = u;
    *nearestV = v;
    *segmentIndex = 0;
    if (count <= 0)
        return 1;
    double best = 1e10;
    bool interior = false;
    const auto offer = [&](double pu, double pv, int32_t index) {
        const double d2 = (pu - u) * (pu - u) + (pv - v) * (pv - v);
        // Ties keep the earlier candidate, so a joint shared by two segments is credited to the
        // one offered first.
        if (d2 >= best)
            return false;
        best = d2;
        *nearestU = pu;
        *nearestV = pv;
        *segmentIndex = index;
        return true;
    };
    for (int32_t k = 0; k < count; ++k) {
        const float* seg = segments + kSegmentWords * k;
        const Cubic cu(seg), cv(seg + 4);
        const double u0 = seg[0], u1 = seg[1], v0 = seg[4], v1 = seg[5];
        offer(u0, v0, k + 1);
        offer(u1, v1, k + 1);
        // Skip a segment whose chord and end tangents both point past the
        // same end.
        const double du = u1 - u0, dv = v1 - v0;
        const double chord = ((u - u1) * du + (v - v1) * dv) * ((u - u0) * du + (v - v0) * dv);
        const double tangents =
            ((u - u0) * seg[2] + (v - v0) * seg[6]) * ((u - u1) * seg[3] + (v - v1) * seg[7]);
        // Only the search inside the segment is skipped; both of its ends have already been
        // offered.
        if (chord > 1e-6 && tangents > 1e-6)
            continue;
        double s = 0.5, previousStep = 0.0, previousMove = 0.0;
        for (int32_t it = 0; it < 15; ++it) {
            const double pu = cu.at(s), pv = cv.at(s);
            const double tu = cu.slope(s), tv = cv.slope(s);
            const double qu = u - pu, qv = v - pv;
            // Newton on the squared distance: its half-derivative over its half-second-derivative.
            // For u = s, v = 0 and the point (0.7, 1), the first step from 0.5 is 0.2 and lands on
            // the answer.
            double denominator = tu * tu + tv * tv - (cu.curvature(s) * qu + cv.curvature(s) * qv);
            if (std::fabs(denominator) < 1e-12)
                denominator = 1e-12;
            double step = std::clamp((tu * qu + tv * qv) / denominator, -0.34, 0.34);
            if (std::fabs(step) < 1e-10) {
                // A stationary point may also be a farthest one, so it counts only when it beats
                // the best so far.
                if (offer(pu, pv, k + 1))
                    interior = true;
                break;
            }
            const double raw = step;
            if (it > 0 && std::fabs(previousStep - raw) > 1e-10) {
                // Secant estimate from the last move: if the raw step fell from 0.2 to 0.1 over a
                // move of 0.2, the ratio is 2 and the step becomes 0.2. Ratios outside the range
                // leave the plain Newton step.
                const double ratio = previousMove / (previousStep - raw);
                if (ratio > 1e-12 && ratio < 3)
                    step *= ratio;
            }
            previousStep = raw;
            const double moved = std::clamp(s + step, 0.0, 1.0);
            // Records the move after clamping, since the secant ratio needs the real change in s.
            previousMove = moved - s;
            s = moved;
        }
    }
    return interior ? 0 : 1;
}

} // extern "C"
