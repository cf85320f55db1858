/*
 * Treats each trimming segment as a pair of cubics u(s), v(s) over s from 0 to 1, built from its
 * Hermite floats. Line crossings come from closed-form roots of one cubic, nearest points from a
 * Newton search on both. The loop lookup yields the segment pointer the other routines step
 * through, and crossings gathered segment by segment must reach the pairing step in loop order,
 * since it compares neighbours. Nothing is kept between calls, and loop data is pointed at inside
 * the blob, not copied.
 */
#include "sgm/eval/trim_param_toolkit.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/db/kernel_blob_access.h"

namespace {

constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kCompositeTrimSurface = 1030;
// Four u floats, four v floats and four box floats; a float fills one blob word, so this strides
// both the int32_t and the float view.
constexpr int32_t kSegmentWords = 12;
// Sizes the swap buffer of the row sort, which refuses wider rows.
constexpr int32_t kMaxRowWidth = 21;
constexpr double kPi = 3.14159265358979323846;

// Power coefficients a s^3 + b s^2 + c s + d of one Hermite coordinate.
struct Cubic {
    double a, b, c, d;
    explicit Cubic(const float* h)
    {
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

// Zero counts as positive: with c = 0 the quadratic below still gets a non-zero q and so both of
// its roots.
double sign(double x)
{
    return x < 0 ? -1.0 : 1.0;
}

// Real roots of a s^3 + b s^2 + c s + d = 0 in the segment's terms; -1 when
// the coordinate is constant and within h of the value.
int32_t roots(const Cubic& k, double d, double h, std::vector<double>& out)
{
    const double a = k.a, b = k.b, c = k.c;
    // Leading coefficients under 1e-8 count as zero, so the equation drops to a lower degree
    // instead of being divided by a tiny number.
    if (std::fabs(a) >= 1e-8) {
        const double p = b / a;
        const double q = (p * p - 3 * c / a) / 9;
        const double r = (2 * p * p * p - 9 * p * (c / a) + 27 * d / a) / 54;
        // This test implies q >= 0, so the square root is valid. A repeated root is pushed more
        // than once.
        if (q * q * q - r * r >= 0) {
            const double sq = std::sqrt(q);
            // The clamp keeps rounding from pushing acos out of its domain; q = 0 means a triple
            // root at -p / 3 and would divide by zero.
            const double arg = q > 0 ? std::clamp(r / std::sqrt(q * q * q), -1.0, 1.0) : 0.0;
            const double theta = std::acos(arg);
            // Roots come out unsorted: s^3 - 1.5 s^2 + 0.5 s gives p = -1.5, r = 0, theta = pi / 2
            // and then 0, 1, 0.5.
            for (int32_t i = 0; i < 3; ++i) {
                out.push_back(-2 * sq * std::cos((theta + 2 * kPi * i) / 3) - p / 3);
            }
        } else {
            const double big = std::cbrt(std::sqrt(r * r - q * q * q) + std::fabs(r));
            out.push_back(-sign(r) * (big + (big != 0 ? q / big : 0)) - p / 3);
        }
        return 0;
    }
    if (std::fabs(b) >= 1e-8) {
        const double disc = c * c - 4 * b * d;
        if (disc < 0) {
            return 0;
        }
        // Adding terms of equal sign avoids cancellation; the second root follows from the product
        // d / b. For s^2 - 3 s + 2, q = 2 gives the roots 2 and 1.
        const double q = -(c + sign(c) * std::sqrt(disc)) / 2;
        out.push_back(q / b);
        // A vanishing q means both roots lie close to 0, and the first one stands for them.
        if (std::fabs(q) > 1e-10) {
            out.push_back(d / q);
        }
        return 0;
    }
    if (std::fabs(c) >= 1e-8) {
        out.push_back(-d / c);
        return 0;
    }
    if (std::fabs(d) < h) {
        out.push_back(0);
        out.push_back(1);
        return -1;
    }
    return 1;
}

struct Point {
    double u, v;
};

Point at(const Cubic& cu, const Cubic& cv, double s)
{
    return {cu.at(s), cv.at(s)};
}

double dist2(Point p, double u, double v)
{
    return (p.u - u) * (p.u - u) + (p.v - v) * (p.v - v);
}

} // namespace

int32_t BubbleSortDbl(int32_t merge, int32_t keyColumn, double* rows, int32_t* count, int32_t width,
                      double tolerance)
{
    const int32_t n = *count;
    if (n <= 1 || width < 1 || width > kMaxRowWidth || keyColumn < 1 || keyColumn > width) {
        return 1;
    }
    const size_t bytes = sizeof(double) * static_cast<size_t>(width);
    double temp[kMaxRowWidth];
    auto row = [&](int32_t i) { return rows + static_cast<ptrdiff_t>(i) * width; };
    const int32_t key = keyColumn - 1;
    // Exchange sort that moves whole rows; rows with equal keys may change their relative order.
    for (int32_t i = 0; i < n - 1; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            if (row(i)[key] > row(j)[key]) {
                std::memcpy(temp, row(i), bytes);
                std::memcpy(row(i), row(j), bytes);
                std::memcpy(row(j), temp, bytes);
            }
        }
    }
    if (merge == 0) {
        return 0;
    }
    // Each row is compared with the last one kept, not with its direct predecessor, so a chain of
    // small gaps cannot collapse entirely.
    int32_t kept = 1;
    for (int32_t i = 1; i < n - 1; ++i) {
        if (row(i)[key] - row(kept - 1)[key] > tolerance) {
            if (kept != i) {
                std::memcpy(row(kept), row(i), bytes);
            }
            ++kept;
        }
    }
    // The last row is added without a test. Keys 0, 0.05, 0.1, 0.12 with tolerance 0.08 leave 0,
    // 0.1, 0.12. The check avoids copying a row onto itself.
    if (kept != n - 1) {
        std::memcpy(row(kept), row(n - 1), bytes);
    }
    *count = kept + 1;
    return 0;
}

int32_t SgmTrmLpGt(int32_t n, const int32_t* blob, int32_t* count, const float** data)
{
    *count = 0;
    if (blob == nullptr || (blob[0] != kTrimmedSurface && blob[0] != kCompositeTrimSurface)) {
        return 1;
    }
    int32_t index = 0;
    if (SgmBlobGetLoopDataIndex(blob, &index) != 0) {
        return 1;
    }
    // The index is 1-based, hence the -1.
    const int32_t* loops = blob + index - 1;
    if (n <= 0) {
        *count = loops[0];
        *data = reinterpret_cast<const float*>(loops + 2);
        return 0;
    }
    if (loops[0] < n) {
        return -1;
    }
    // Loops start after six header words, each a segment count followed by its segments. With 4
    // segments in loop 1, loop 2 has its count at loops + 6 + 49.
    const int32_t* w = loops + 6;
    for (int32_t k = 1; k < n; ++k) {
        w += 1 + kSegmentWords * w[0];
    }
    *count = w[0];
    *data = reinterpret_cast<const float*>(w + 1);
    return 0;
}

int32_t TrmSfCbIntDbl(const float* segment, int32_t direction, double value, double tolerance, int32_t* count,
                      double* others, double* params)
{
    *count = 0;
    if (direction != 1 && direction != 2) {
        return 1;
    }
    const Cubic solved(segment + (direction == 1 ? 0 : 4));
    const Cubic other(segment + (direction == 1 ? 4 : 0));
    // The same h serves as the distance for lying on the line and as the slack on s at both ends.
    const double h = std::clamp(tolerance, 1e-10, 1e-4);
    std::vector<double> found;
    const int32_t kind = roots(solved, solved.d - value, h, found);
    if (kind == 1) {
        return 1;
    }
    for (double s : found) {
        // A root just outside the segment is pulled to its end, so a crossing at a joint is not
        // lost to rounding; both adjoining segments may then report it.
        if (s < -h || s > 1 + h) {
            continue;
        }
        s = std::clamp(s, 0.0, 1.0);
        const int32_t k = *count;
        params[k] = s;
        others[k] = other.at(s);
        others[3 + k] = other.slope(s);
        others[6 + k] = solved.slope(s);
        ++*count;
    }
    if (*count == 0) {
        return 1;
    }
    return kind;
}

void TrmSfuvsrt(int32_t, int32_t, int32_t hitCount, TrmSfCrossing* hits, int32_t* intervalCount, double* values)
{
    *intervalCount = 0;
    const int32_t n = hitCount;
    if (n < 2) {
        return;
    }
    const bool along = std::any_of(hits, hits + n, [](const TrmSfCrossing& c) { return c.alongLine != 0; });
    // Plain case: sorted values pair up as intervals, so 0.8, 0.1, 0.6, 0.3 gives 0.1 to 0.3 and
    // 0.6 to 0.8. The hits themselves stay untouched here.
    if (n == 2 || (n % 2 == 0 && !along)) {
        for (int32_t k = 0; k < n; ++k) {
            values[k] = hits[k].value;
        }
        std::sort(values, values + n);
        *intervalCount = n;
        return;
    }
    // One interval: walk the crossings in loop order from the lowest one.
    int32_t i = 0, big = 0;
    for (int32_t k = 1; k < n; ++k) {
        if (hits[k].value < hits[i].value) {
            i = k;
        }
        if (hits[k].value > hits[big].value) {
            big = k;
        }
    }
    const double m = hits[i].value, mx = hits[big].value;
    // The last other crossing level with the lowest one, or -1; a segment along the line can
    // produce such twins.
    int32_t e = -1;
    for (int32_t k = 0; k < n; ++k) {
        if (k != i && std::fabs(hits[k].value - m) <= 1e-6) {
            e = k;
        }
    }
    auto nearMin = [&](int32_t k) { return std::fabs(hits[k].value - m) <= 1e-6; };
    auto nearMax = [&](int32_t k) { return std::fabs(hits[k].value - mx) <= 1e-6; };
    enum class Walk { Stored, Forward, Backward };
    Walk walk = Walk::Backward;
    // Picks the direction in which the walk from the lowest crossing ends at the highest. At least
    // three hits remain here, and i is 2 or more in the last branch, so every index is valid.
    if (i == 0) {
        if (big == n - 1 || (nearMax(n - 1) && nearMax(n - 2))) {
            walk = Walk::Stored;
        } else if (nearMin(n - 1) && nearMax(n - 2)) {
            walk = Walk::Forward;
        }
    } else if (i == 1) {
        if (nearMax(0)) {
            walk = Walk::Forward;
        } else if (nearMin(0) && nearMax(n - 1)) {
            walk = Walk::Stored;
        }
    } else if (nearMax(i - 1) || (nearMin(i - 1) && nearMax(i - 2))) {
        walk = Walk::Forward;
    }
    // The walk ends at the cyclic neighbour of its start. Hits 0.2, 0.9, 0.2 go forward with e =
    // 2: first is 2, last is 1, and the interval is 0.2 to 0.9.
    int32_t first = 0, last = n - 1;
    if (walk == Walk::Forward) {
        first = (e == i - 1 || e > i + 1) && e >= 0 ? e : i;
        last = (first + n - 1) % n;
    } else if (walk == Walk::Backward) {
        first = (e == i + 1 || (e >= 0 && e < i - 1)) ? e : i;
        last = (first + 1) % n;
        // Walking against the stored order reverses the sense of every crossing.
        for (int32_t k = 0; k < n; ++k) {
            hits[k].direction = static_cast<int16_t>(-hits[k].direction);
        }
    }
    for (int32_t k = 0; k < n; ++k) {
        hits[k].keep = 1;
    }
    values[0] = std::min(hits[first].value, hits[last].value);
    values[1] = std::max(hits[first].value, hits[last].value);
    *intervalCount = 2;
}

int32_t TrmSfuvmd(int32_t, const float* segments, int32_t count, double u, double v, double* nearestU,
                  double* nearestV, int32_t* segmentIndex)
{
    *nearestU = u;
    *nearestV = v;
    *segmentIndex = 0;
    if (count <= 0) {
        return 1;
    }
    double best = 1e10;
    int32_t result = 1;
    auto take = [&](Point p, int32_t k, int32_t kind) {
        const double d = dist2(p, u, v);
        // Strict comparison: on a tie the earlier candidate stays, so a joint belongs to the first
        // segment offering it, and a search that converges onto an end still counts as an end
        // point.
        if (d < best) {
            best = d;
            *nearestU = p.u;
            *nearestV = p.v;
            *segmentIndex = k;
            result = kind;
        }
    };
    for (int32_t k = 1; k <= count; ++k) {
        const float* seg = segments + static_cast<ptrdiff_t>(kSegmentWords) * (k - 1);
        const Cubic cu(seg), cv(seg + 4);
        const Point p0 = at(cu, cv, 0), p1 = at(cu, cv, 1);
        take(p0, k, 1);
        take(p1, k, 1);
        const double du = p1.u - p0.u, dv = p1.v - p0.v;
        // Positive when the point projects beyond the chord on either side. For a chord from (0,
        // 0) to (1, 0) and the point (2, 0) it is 1 * 2 = 2.
        const double beyond = ((u - p1.u) * du + (v - p1.v) * dv) * ((u - p0.u) * du + (v - p0.v) * dv);
        const double tangents = ((u - p0.u) * cu.slope(0) + (v - p0.v) * cv.slope(0)) *
                                ((u - p1.u) * cu.slope(1) + (v - p1.v) * cv.slope(1));
        // Only when the end tangents agree is the search skipped, because a curved segment can
        // bulge past its chord.
        if (beyond > 1e-6 && tangents > 1e-6) {
            continue;
        }
        double s = 0.5, previousS = 0.5, previousStep = 0;
        for (int32_t it = 0; it < 15; ++it) {
            const Point p = at(cu, cv, s);
            const double ru = u - p.u, rv = v - p.v;
            const double tu = cu.slope(s), tv = cv.slope(s);
            // Second derivative of half the squared distance; the step's numerator is the negated
            // first derivative.
            double denominator = tu * tu + tv * tv - (cu.curvature(s) * ru + cv.curvature(s) * rv);
            if (std::fabs(denominator) < 1e-12) {
                denominator = 1e-12;
            }
            double step = std::clamp((tu * ru + tv * rv) / denominator, -0.34, 0.34);
            if (it > 0 && std::fabs(step - previousStep) > 1e-10) {
                // Secant correction from the last move: going from 0.5 to 0.7 with steps 0.2 then
                // 0.1 gives ratio 2 and doubles the step.
                const double ratio = (s - previousS) / (previousStep - step);
                if (ratio > 1e-12 && ratio < 3) {
                    step *= ratio;
                }
            }
            if (std::fabs(step) < 1e-10) {
                take(p, k, 0);
                break;
            }
            previousS = s;
            previousStep = step;
            // A search held at an end keeps a non-zero step and takes nothing, which is fine as
            // both ends were offered before.
            s = std::clamp(s + step, 0.0, 1.0);
        }
    }
    return result;
}
