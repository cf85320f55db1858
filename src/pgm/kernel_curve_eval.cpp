// Kernel-backed curves: the interval of the last kernel curve asked is kept,
// since a sampled curve asks for it at every point.
#include "pgm/kernel_curve_eval.h"

#include <algorithm>
#include <cmath>

#include "pgm/kernel_session.h"
#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Bounds from OUGEEF larger than this in magnitude are not used, and the interval is asked through
// PK_CURVE_ask_interval instead.
constexpr double kBoundLimit = 1e6;
constexpr double kFloatTiny = 1.1754943508222875e-38;
constexpr double kFloatHuge = 3.4028234663852886e38;
constexpr int kMaxTries = 15;
constexpr int32_t kEvalFailed = 1;
// ENPOPC answers the evaluation reacts to.
constexpr int kOutside = 120;
constexpr int kStepOn = 900;
constexpr int kNoDerivatives = 1010;

struct CurveIntervalCache {
    int32_t curve = 0;
    double lower = 0.0;
    double upper = 0.0;
} g_curveCache;

// Which end a parameter was clamped to.
enum class Clamp { None, Start, End };

int askBounds(int32_t entity, int enquiry, int32_t* tag, double bounds[2])
{
    int sense = 0;
    int ifail = 0;
    OUGEEF(&entity, &enquiry, tag, &sense, bounds, &ifail);
    return EdsPsCheckStatus(ifail);
}

// Rounds to single precision as a stored range holds it.
float narrowed(double x)
{
    if (std::fabs(x) < kFloatTiny) {
        return 0.0f;
    }
    if (std::fabs(x) > kFloatHuge) {
        return static_cast<float>(std::copysign(kFloatHuge, x));
    }
    return static_cast<float>(x);
}

// Gives the exact bound closer to the stored single-precision value; a tie goes to lo.
double nearer(double stored, double lo, double hi)
{
    return std::fabs(stored - lo) <= std::fabs(stored - hi) ? lo : hi;
}

} // namespace

void EdsPsCurveCacheReset()
{
    g_curveCache.curve = 0;
}

// A nonzero answer says nothing about range, which may or may not have been written, so callers
// test the answer first.
int32_t EdsPsCurveInterval(int32_t curve, double range[2])
{
    int32_t tag = 0;
    double bounds[2] = {0.0, 0.0};
    const int ifail = askBounds(curve, 1, &tag, bounds);
    if (std::fabs(bounds[0]) <= kBoundLimit && std::fabs(bounds[1]) <= kBoundLimit) {
        range[0] = std::min(bounds[0], bounds[1]);
        range[1] = std::max(bounds[0], bounds[1]);
        return ifail;
    }
    double interval[2] = {0.0, 0.0};
    if (const PK_ERROR_code_t rc = PK_CURVE_ask_interval(curve, interval); rc != 0) {
        return SgmPkErrorAskLast(rc);
    }
    range[0] = std::min(interval[0], interval[1]);
    range[1] = std::max(interval[0], interval[1]);
    return ifail;
}

int32_t EdsPsCurveClampParam(int32_t curve, double* param, int32_t* clamped)
{
    double range[2];
    if (const int32_t st = EdsPsCurveInterval(curve, range); st != 0) {
        return st;
    }
    g_curveCache = CurveIntervalCache{curve, range[0], range[1]};
    if (range[0] > *param) {
        *param = range[0];
        *clamped = 1;
    } else if (range[1] < *param) {
        *param = range[1];
        *clamped = -1;
    }
    return 0;
}

int32_t SgmPsEdgeCurve(int32_t edge, int32_t* curve)
{
    int32_t tag = 0;
    double bounds[2] = {0.0, 0.0};
    const int ifail = askBounds(edge, 0, &tag, bounds);
    *curve = tag;
    return ifail;
}

int32_t EdsPsEvalCurveEntry(const int32_t* curve, double t, const int32_t* header, int32_t request,
                            double tMapped, double* result)
{
    // Word 5 is the 1-based position of the kernel tag: a value of 25 selects index 24. The tag
    // may be that of an edge, which is then replaced by its curve.
    int32_t entity = curve[curve[5] - 1];
    PK_LOGICAL_t isCurve = 0;
    if (const PK_ERROR_code_t rc = PK_ENTITY_is_curve(entity, &isCurve); rc != 0) {
        SgmPkErrorAskLast(rc);
        return kEvalFailed;
    }
    if (!isCurve && SgmPsEdgeCurve(entity, &entity) != 0) {
        return kEvalFailed;
    }

    const float s0 = BlobReal(header, 18);
    const float s1 = BlobReal(header, 19);
    double start = s0;
    double end = s1;
    double lo = 0.0;
    double hi = 0.0;
    double p = tMapped;
    Clamp clamp = Clamp::None;
    bool known = entity == g_curveCache.curve;
    if (known) {
        lo = g_curveCache.lower;
        hi = g_curveCache.upper;
    } else {
        double range[2];
        known = EdsPsCurveInterval(entity, range) == 0;
        if (known) {
            lo = range[0];
            hi = range[1];
            g_curveCache = CurveIntervalCache{entity, lo, hi};
        }
    }
    // Without an interval the parameter stays as the dispatcher mapped it
    // and the stored range gives the steps.
    if (known) {
        // Where the stored range repeats the interval in single precision,
        // the exact bounds are used.
        const float fmin = std::min(s0, s1);
        const float fmax = std::max(s0, s1);
        // The references let a descending stored range work too. With s0 = 2, s1 = 0.1f and an
        // exact lower bound of 0.1, atMin is end, so end becomes the double 0.1.
        double& atMin = s0 <= s1 ? start : end;
        double& atMax = s0 <= s1 ? end : start;
        if (narrowed(lo) == fmin) {
            atMin = nearer(fmin, lo, hi);
        }
        if (narrowed(hi) == fmax) {
            atMax = nearer(fmax, lo, hi);
        }
        // A nonzero word 4 runs the curve backwards. With start 2, end 6 and t = 0.25, p is 3
        // forwards and 5 backwards.
        p = header[4] == 0 ? start + t * (end - start) : end + t * (start - end);
        // Rounding can carry p just past an exact bound. The end it was clamped to is kept so that
        // a retry knows which way to step.
        if (p < lo) {
            p = lo;
            clamp = Clamp::Start;
        } else if (p > hi) {
            p = hi;
            clamp = Clamp::End;
        }
    }

    int n = request;
    int ifail = 0;
    // At most 15 evaluations are tried, each retry after an answer that allows p or n to be
    // changed; when they run out, the last failure code is returned.
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        ENPOPC(&entity, &p, &n, result, &ifail);
        if (ifail == 0) {
            return 0;
        }
        EdsPsCheckStatus(ifail);
        if (ifail == kOutside) {
            if (clamp == Clamp::None) {
                // p is pulled to the bound it passed; where it already lies inside the interval, a
                // retry would change nothing and 120 is returned.
                double range[2];
                if (EdsPsCurveInterval(entity, range) != 0) {
                    return kOutside;
                }
                if (range[0] > p) {
                    p = range[0];
                    clamp = Clamp::Start;
                } else if (range[1] < p) {
                    p = range[1];
                    clamp = Clamp::End;
                } else {
                    return kOutside;
                }
            } else if (clamp == Clamp::Start) {
                // Still refused at the lower bound, so p moves on by a ten-millionth of the range:
                // 1e-6 for a range from 0 to 10.
                p += 1e-7 * (end - start);
            } else {
                p -= 1e-7 * (end - start);
            }
        } else if (ifail == kStepOn) {
            // Steps past the refused parameter by a thousandth of the range, 0.01 for 0 to 10.
            p += 0.001 * (end - start);
        } else if (ifail == kNoDerivatives && n > 1) {
            // Retries with a request one lower, never below 1; a success then returns 0 for the
            // smaller request.
            --n;
        } else {
            return ifail;
        }
    }
    return ifail;
}
