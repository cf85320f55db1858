/*
 * Refits a curve, surface or solid blob into cubic form and hands back either a new blob or the
 * one passed in. SgmDbSmartRefit picks the tolerances, sorts the blob by its type code and runs
 * one SmartRefitItem on it. Curves are sampled and fitted again at ever smaller tolerances;
 * surfaces and solids built on a member curve or surface have just that member refitted and
 * spliced back, and the others are refitted whole. Members run through items of their own, so
 * nested blobs recurse. Working memory comes from an arena that ends with the call, so a new
 * result is copied out before the return.
 */
#include "sgm/db/smart_refit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/db/cubic_measures.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/geo_tolerance_setting.h"
#include "sgm/db/six_face_refit.h"
#include "sgm/db/surface_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kApplication = 15;
constexpr int32_t kOwnCompany = 52054;
constexpr int32_t kNotRefittable = 13000022;
constexpr int32_t kNothingUsable = 38002000;
constexpr int32_t kNoMemory = 1000025;
constexpr int32_t kNotEvaluable = 38000450;
constexpr int32_t kLineWords = 33;
constexpr int32_t kSixFaceMostWords = 100000;
// Beyond this the fit's work offsets would not fit an int.
constexpr int64_t kMostFitWords = INT32_MAX / 32;

struct SmartRefitState {
    SmartRefitSettings settings{GEO_BUILD_PW_CUBIC_CURVE};
} state;

// Sorts by type code: below 122 a curve (1), 122 to 1050 a surface (2), 1051 to 2020 a solid (4),
// above that 0, which the entry refuses. So 1005 gives 2 and 2005 gives 4. An item's kind later
// becomes 3 for a spliced blob and 5 for a straight line.
int32_t kindOf(int32_t type)
{
    if (type > 2020) {
        return 0;
    }
    if (type >= 1051) {
        return 4;
    }
    return type < 122 ? 1 : 2;
}

// The arena goes with the call.
struct Arena {
    TxMemBlk blocks{nullptr, nullptr, nullptr, nullptr, kApplication, 4096, 1, 0};
    ~Arena() { TxMemBlkFreeAll(&blocks); }
};

} // namespace

// Works on an arena copy of the blob, whose word 1 is its length in words. If the copy cannot be
// made work_ stays null, which refitCurve reports as no memory.
SmartRefitItem::SmartRefitItem(TxMemBlk* arena, const int32_t* blob, double tol, double tgt)
    : tolerance(tol), target(tgt), kind(kindOf(blob[0])), source(blob), arena_(arena)
{
    work_ = words(blob[1]);
    if (work_ != nullptr) {
        std::memcpy(work_, blob, 4 * static_cast<size_t>(blob[1]));
    }
}

// Arena words, or null when n is not positive or exceeds kMostFitWords. That limit also ends the
// capacity doubling in refitCurve.
int32_t* SmartRefitItem::words(int64_t n)
{
    if (n <= 0 || n > kMostFitWords) {
        return nullptr;
    }
    return static_cast<int32_t*>(TxMemBlkAlloc(arena_, 4 * static_cast<uint64_t>(n)));
}

const int32_t* SmartRefitItem::copyOf(const int32_t* blob)
{
    int32_t* copy = words(blob[1]);
    if (copy != nullptr) {
        std::memcpy(copy, blob, 4 * static_cast<size_t>(blob[1]));
    }
    return copy;
}

// Only a kind 2 result belongs to SurfaceRefit and has to be handed back; the others lie in the
// arena or are the source itself. The decision rests on kind, so call this before changing kind or
// result.
void SmartRefitItem::releaseResult()
{
    if (kind == 2 && result != nullptr && result != source) {
        int32_t* held = const_cast<int32_t*>(result);
        SurfaceRefit(1, nullptr, -1, 0, 0, &held);
    }
    if (kind == 2) {
        result = nullptr;
    }
}

// Fits, measures and halves the fit tolerance until the length error is within target / 2 and the
// deviation within half the saved tolerance. Running out of tolerance also returns 0, with the
// last fit as the result.
int32_t SmartRefitItem::refitCurve()
{
    if (work_ == nullptr) {
        return kNoMemory;
    }
    float t = static_cast<float>(tolerance);
    SgmGeoToleranceSetting preference;
    // Read before the first set() so that the bounds stay fixed while t shrinks.
    const float g0 = preference.saved();
    // Starting values that fail the loop test, so at least one fit is made.
    float e = static_cast<float>(2 * target), f = g0;
    // In words: a curve of 33 words gets the minimum of 50000, one of 800 words gets 80000.
    int64_t capacity = std::max<int64_t>(50000, 100 * int64_t{source[1]});
    int32_t* buffer = nullptr;
    int64_t bufferWords = 0;
    const int32_t* fallback = nullptr;
    while (e > target / 2 || f > g0 / 2) {
        if (bufferWords < capacity) {
            // A larger buffer leaves the previous fit intact in its old one, to fall back on.
            // Without growth the next fit overwrites the buffer in place.
            fallback = result;
            if ((buffer = words(capacity)) == nullptr) {
                return kNoMemory;
            }
            bufferWords = capacity;
        }
        int32_t st = 0;
        for (;;) {
            if ((st = preference.set(t)) != 0) {
                return st;
            }
            st = tryCurveFit(work_, t, buffer, static_cast<int32_t>(capacity / 20));
            if (st != kCurveFitOverrun) {
                break;
            }
            // The fit ran past one of its work areas, so its output is dropped and the same
            // tolerance is tried again with twice the room.
            capacity *= 2;
            if ((buffer = words(capacity)) == nullptr) {
                return kNoMemory;
            }
            bufferWords = capacity;
        }
        if (st != 0) {
            return lineFallback();
        }
        result = buffer;
        capacity = std::max<int64_t>(capacity, 10 * int64_t{buffer[1]});
        if (growCapacity != 0) {
            capacity *= 2;
        }

        float sourceLength = 0, fitLength = 0, d1 = -1, d2 = -1;
        int32_t reversed = 0, reversedBack = 0;
        CRV_LENGTH(work_, &sourceLength);
        CRV_LENGTH(buffer, &fitLength);
        CRV_CRV_DEVIATION(work_, buffer, &t, &d1, &reversed);
        f = d1;
        e = std::fabs(sourceLength - fitLength);
        // When the length difference exceeds the deviation, the deviation is measured the other
        // way too and the larger one replaces it. A difference of 0.004 with d1 = 0.001 and d2 =
        // 0.0015 gives e = 0.0015.
        if (d1 < e) {
            CRV_CRV_DEVIATION(buffer, work_, &t, &d2, &reversedBack);
            e = std::max(d1, d2);
        }
        if (reversed == 1) {
            buffer[4] ^= 1;
        }

        // Both measures must shrink; a negative last value means there is nothing to compare with
        // yet.
        const bool improved = (lastLengthError < 0 || e < lastLengthError) && (lastDeviation < 0 || f < lastDeviation);
        // Uniform samples and more room were the last means left, so a round without gain ends the
        // search. reverted makes the callers keep the original blob, whatever result holds.
        if (uniformSampling != 0 && growCapacity != 0 && !improved) {
            if (fallback != nullptr) {
                result = fallback;
            }
            reverted = 1;
            break;
        }
        lastLengthError = e;
        lastDeviation = f;
        // Still more than ten times the saved tolerance off: the next round samples uniformly.
        if (e > 10 * g0 || f > 10 * g0) {
            uniformSampling = 1;
        }
        t /= 2;
        // From a tolerance of 1e-5, ten halvings give about 9.8e-9, so at most ten rounds run.
        if (t < 1e-8f) {
            break;
        }
        growCapacity = 0;
    }
    return 0;
}

// One fit into buffer, which holds the output first and then five work areas. refitCurve passes a
// twentieth of the capacity: 50000 words give n = 2500 and k = 625, the last area starts at word
// 48830 and ends at 49455, inside the buffer.
int32_t SmartRefitItem::tryCurveFit(const int32_t* curve, float fitTolerance, int32_t* buffer, int32_t maxPoints)
{
    const int32_t n = maxPoints, k = maxPoints / 4;
    float* points = reinterpret_cast<float*>(buffer + 2 * n + 16);
    float* tangents = reinterpret_cast<float*>(buffer + 2 * n + 3 * k + 32);
    float* areaA = reinterpret_cast<float*>(buffer + 3 * n + 6 * k + 48);
    int32_t* areaB = buffer + 10 * n + 6 * k + 64;
    int32_t* flags = buffer + 18 * n + 6 * k + 80;
    const int32_t* areas[5] = {reinterpret_cast<int32_t*>(points), reinterpret_cast<int32_t*>(tangents),
                               reinterpret_cast<int32_t*>(areaA), areaB, flags};
    for (const int32_t* area : areas) {
        // Guard words right before each area; a changed one shows afterwards that the output or
        // the area in front ran over.
        std::copy(kCurveFitGuard.begin(), kCurveFitGuard.end(), const_cast<int32_t*>(area) - 4);
    }
    // The uniform step divides by k - 1, so at least two points are needed.
    if (k < 2) {
        return 1;
    }

    int32_t m = 0;
    if (uniformSampling == 0) {
        std::fill(flags, flags + k, 1);
        const float t0 = 0, t1 = 1;
        CRV_TESS_RANGE_2(&t0, &t1, &fitTolerance, curve, &k, points, tangents, &m);
        if (m == 0) {
            uniformSampling = 1;
        }
        // The sampler filled its room, or all but one point of it, so the sampling may have been
        // cut short.
        if (k - m < 2) {
            growCapacity = 1;
        }
    }
    if (uniformSampling != 0) {
        m = k;
        // Flags are 0 here because uniform sampling fills in no tangents; the adaptive branch sets
        // them to 1.
        std::fill(flags, flags + k, 0);
        const int32_t level = 0;
        for (int32_t i = 0; i < k; ++i) {
            // Runs from 0 to exactly 1: with k = 625 the step is 1/624.
            const float u = static_cast<float>(i) / static_cast<float>(k - 1);
            float r[12];
            int32_t st = 0;
            SgmEvalCurveFloat(curve, &u, &level, r, &st);
            if (st != 0) {
                return kNotEvaluable;
            }
            std::copy(r, r + 3, points + 3 * i);
        }
    }
    // As many points as last time promise no better fit. Adaptive sampling gives way to uniform on
    // the next try; uniform sampling, whose count is always k, asks for a larger buffer.
    if (lastPointCount > 0 && m == lastPointCount) {
        if (uniformSampling == 0) {
            uniformSampling = 1;
        } else {
            growCapacity = 1;
        }
    }
    lastPointCount = m;

    const int32_t mode = 3, company = kOwnCompany;
    // Starts as a failure, so a builder that leaves the status alone is not taken for a success.
    int32_t st = 1;
    state.settings.fitBuilder(points, &m, &mode, buffer, areaA, areaB, &st, &fitTolerance, flags, tangents,
                              &company);
    // Tested before the status is used, since a fit that overran its areas cannot be relied on
    // even if it reports success.
    for (const int32_t* area : areas) {
        if (!std::equal(kCurveFitGuard.begin(), kCurveFitGuard.end(), area - 4)) {
            return kCurveFitOverrun;
        }
    }
    return st;
}

// A curve that cannot be fitted but is shorter than the tolerance becomes the straight line
// between its ends. With tolerance 0.001, a length of 0.0004 qualifies and 0.002 gives
// kNotEvaluable.
int32_t SmartRefitItem::lineFallback()
{
    float length = 0;
    CRV_LENGTH(work_, &length);
    if (length >= tolerance) {
        return kNotEvaluable;
    }
    float start[3], end[3];
    if (!SgmCurvePointFloat(work_, 0.0f, start) || !SgmCurvePointFloat(work_, 1.0f, end)) {
        return kNotEvaluable;
    }
    releaseResult();
    int32_t* line = words(kLineWords);
    if (line == nullptr) {
        return kNoMemory;
    }
    const int32_t none = 0, company = kOwnCompany;
    GEO_BUILD_STRAIGHT_LINE(start, end, &none, nullptr, &company, line);
    result = line;
    kind = 5;
    return 0;
}

// The member at word at, or null unless its first six words and its whole stated length lie inside
// the blob. In a blob of 100 words, at = 95 is refused because 101 exceeds 100.
const int32_t* SmartRefitItem::memberAt(const int32_t* blob, int32_t at) const
{
    if (at < 0 || at + 6 > blob[1]) {
        return nullptr;
    }
    const int32_t* member = blob + at;
    return member[1] > 0 && at + member[1] <= blob[1] ? member : nullptr;
}

int32_t SmartRefitItem::refitSurface(int32_t whole)
{
    // Word 5 is a one-based index, hence the - 1: a value of 9 puts td at word 8.
    const int32_t* td = source + source[5] - 1;
    int32_t first = -1;
    if (whole == 0) {
        switch (source[0]) {
        case 1004: // SurfaceOfRevolution
        case 1026: // ExtrudedSurface
            return spliceMemberCurve(8, source);
        case 1006: // TabulatedCylinder
            return spliceMemberCurve(0, source);
        case 1028: // SweepNormalSurface
            return spliceMemberCurve(2, source);
        case 1005: // RuledSurface
            if (td[0] != 0) {
                first = 1;
            } else {
                // With td[1] = 2, j is 8; if td[8] is 3, the first member starts 15 + 8 - 3 = 20
                // words into td.
                const int32_t j = 5 * td[1] - 2;
                first = 5 * td[j] + j - 3;
            }
            break;
        case 1027: // GlideSurface
            first = td[0] == 0 ? 14 : td[0] == 1 ? 5 : -1;
            break;
        default:
            break;
        }
    }
    if (first >= 0) {
        return spliceTwo(source[5] - 1 + first, false, false);
    }
    // Reached when whole is set or no member position is known. Setting kind to 2 afterwards lets
    // releaseResult hand the new surface back to SurfaceRefit.
    releaseResult();
    int32_t* refitted = nullptr;
    const int32_t st = SurfaceRefit(2, source, -1, 0, tolerance, &refitted);
    kind = 2;
    if (st == kRefitAlreadyInForm) {
        // A network of the asked form is already a blob of our own making.
        result = source;
        return 0;
    }
    if (st == 0) {
        result = refitted;
    }
    return st;
}

// Types already in an accepted form return the source as success. Types built on members refit
// only those, and the rest go through the six-face refit, as does any solid when whole is set.
int32_t SmartRefitItem::refitSolid(int32_t whole)
{
    if (whole != 0) {
        return refitSixFace();
    }
    const int32_t* td = source + source[5] - 1;
    switch (source[0]) {
    case 2001:
    case 2002:
    case 2003:
    case 2010:
    case 2011:
    case 2013:
        result = source;
        return 0;
    case 2005: // SolidOfRevolution
    case 2007: // ExtrudedSolid
        return spliceMemberSurface(8, source);
    case 2009: // SweepNormalSolid
        return spliceMemberSurface(4, source);
    case 2008: // GlideSolid
        if (td[0] != 0 && td[0] != 1) {
            // Leaves result unset, which the entry reports as kNothingUsable.
            return 0;
        }
        return spliceTwo(source[5] - 1 + (td[0] == 0 ? 14 : 5), true, false);
    default:
        return refitSixFace();
    }
}

int32_t SmartRefitItem::refitSixFace()
{
    float deviation = 0;
    const int32_t st = SixFaceRefit(source, static_cast<float>(tolerance), &deviation, kSixFaceMostWords, 1);
    // Stricter than the six-face check, which also accepts a deviation equal to the tolerance.
    if (st == 0 && tolerance > deviation) {
        int32_t* copy = words(SixFaceRefitSize());
        if (copy == nullptr) {
            SixFaceRefitFree();
            return kNoMemory;
        }
        SixFaceRefitCopy(SixFaceRefitSize(), copy);
        releaseResult();
        result = copy;
        return 0;
    }
    // A failed refit can leave its net in the six-face module, so it is freed here too.
    SixFaceRefitFree();
    result = source;
    return kNothingUsable;
}

// Always returns 0: a member that is of another kind, fails or is reverted comes back as itself,
// and callers compare pointers to see whether anything changed. A new member is copied into the
// shared arena so that it does not depend on the local item.
int32_t SmartRefitItem::refitMemberCurve(const int32_t* member, const int32_t** out)
{
    *out = member;
    if (kindOf(member[0]) != 1) {
        return 0;
    }
    SmartRefitItem item(arena_, member, tolerance, target);
    if (item.refitCurve() == 0 && item.result != nullptr && item.result != member && item.reverted == 0) {
        if (const int32_t* copy = copyOf(item.result); copy != nullptr) {
            *out = copy;
        }
    }
    return 0;
}

int32_t SmartRefitItem::refitMemberSurface(const int32_t* member, const int32_t** out)
{
    *out = member;
    if (kindOf(member[0]) != 2) {
        return 0;
    }
    SmartRefitItem item(arena_, member, tolerance, target);
    if (item.refitSurface(0) == 0 && item.result != nullptr && item.result != member && item.reverted == 0) {
        if (const int32_t* copy = copyOf(item.result); copy != nullptr) {
            *out = copy;
        }
    }
    return 0;
}

// The source's words up to the member, then the refitted member.
int32_t SmartRefitItem::splice(int32_t at, const int32_t* member, const int32_t* refitted, const int32_t* blob)
{
    if (refitted == member) {
        return 0;
    }
    int32_t* spliced = words(int64_t{at} + refitted[1]);
    if (spliced == nullptr) {
        return kNoMemory;
    }
    std::memcpy(spliced, blob, 4 * static_cast<size_t>(at));
    std::memcpy(spliced + at, refitted, 4 * static_cast<size_t>(refitted[1]));
    spliced[1] = at + refitted[1];
    releaseResult();
    result = spliced;
    kind = 3;
    return 0;
}

int32_t SmartRefitItem::spliceMemberCurve(int32_t tailWord, const int32_t* blob)
{
    return spliceMember(tailWord, blob, &SmartRefitItem::refitMemberCurve);
}

int32_t SmartRefitItem::spliceMemberSurface(int32_t tailWord, const int32_t* blob)
{
    return spliceMember(tailWord, blob, &SmartRefitItem::refitMemberSurface);
}

int32_t SmartRefitItem::spliceMember(int32_t tailWord, const int32_t* blob, MemberRefit refit)
{
    // tailWord counts from the data that word 5 points to, as td does elsewhere.
    const int32_t at = blob[5] - 1 + tailWord;
    const int32_t* member = memberAt(blob, at);
    if (member == nullptr) {
        return 0;
    }
    const int32_t* refitted = nullptr;
    (this->*refit)(member, &refitted);
    return splice(at, member, refitted, blob);
}

// Two members, the second right after the first (blob word at): both
// refitted, then the source's words up to the first member (a RuledSurface
// keeps its length less both members') and the members in order. Nothing
// changes when neither could be refitted.
int32_t SmartRefitItem::spliceTwo(int32_t at, bool firstIsSurface, bool secondIsSurface)
{
    const int32_t* m1 = memberAt(source, at);
    // The second member is found through the first one's original length, so both are located
    // before either is refitted.
    const int32_t* m2 = m1 != nullptr ? memberAt(source, at + m1[1]) : nullptr;
    if (m2 == nullptr) {
        return 0;
    }
    const int32_t* r1 = nullptr;
    const int32_t* r2 = nullptr;
    firstIsSurface ? refitMemberSurface(m1, &r1) : refitMemberCurve(m1, &r1);
    secondIsSurface ? refitMemberSurface(m2, &r2) : refitMemberCurve(m2, &r2);
    if (r1 == m1 && r2 == m2) {
        return 0;
    }
    // A RuledSurface of 500 words with members of 200 and 220 keeps a prefix of 80.
    const int32_t prefix = source[0] == 1005 ? source[1] - m1[1] - m2[1] : at;
    if (prefix < 0) {
        return 0;
    }
    int32_t* spliced = words(int64_t{prefix} + r1[1] + r2[1]);
    if (spliced == nullptr) {
        return kNoMemory;
    }
    std::memcpy(spliced, source, 4 * static_cast<size_t>(prefix));
    std::memcpy(spliced + prefix, r1, 4 * static_cast<size_t>(r1[1]));
    std::memcpy(spliced + prefix + r1[1], r2, 4 * static_cast<size_t>(r2[1]));
    spliced[1] = prefix + r1[1] + r2[1];
    releaseResult();
    result = spliced;
    kind = 3;
    return 0;
}

// On return *result is either blob itself or a new MemAlloc block that the caller then owns;
// comparing the two pointers tells which.
int32_t SgmDbSmartRefit(const int32_t* blob, int32_t whole, double tolerance, const int32_t** result)
{
    if (result == nullptr) {
        return kNotRefittable;
    }
    *result = blob;
    if (blob == nullptr || blob[1] <= 0) {
        return kNotRefittable;
    }
    const float geometric = SgmDbGeoTolerance();
    double target = 0.005;
    // Without a tolerance from the caller, a geometric tolerance of 0.005 gives a fit tolerance of
    // 0.001 and a target of 0.005. A given tolerance keeps the fixed target.
    if (tolerance <= 0) {
        tolerance = geometric / 5.0;
        target = geometric;
    }
    tolerance = std::max(tolerance, 1e-5);

    // Declared before the item so that it is destroyed after it; the item's blobs lie in this
    // arena.
    Arena arena;
    SmartRefitItem item(&arena.blocks, blob, tolerance, target);
    int32_t st = 0;
    switch (item.kind) {
    case 1: st = item.refitCurve(); break;
    case 2:
    case 3: st = item.refitSurface(whole); break;
    case 4: st = item.refitSolid(whole); break;
    default: return kNotRefittable;
    }
    if (st != 0) {
        // Unless whole is set, a failed refit is no error: the caller gets its own blob back with
        // status 0.
        return whole != 0 ? st : 0;
    }
    // A result that was never set gives kNothingUsable even when whole is 0; an unchanged or
    // reverted one gives 0. In each case *result is still blob.
    if (item.result == nullptr || item.result == blob || item.reverted != 0) {
        return item.result == nullptr ? kNothingUsable : 0;
    }
    auto* copy =
        static_cast<int32_t*>(MemAlloc(kApplication, 4 * static_cast<uint64_t>(item.result[1]), __FILE__, __LINE__));
    if (copy == nullptr) {
        return kNoMemory;
    }
    std::memcpy(copy, item.result, 4 * static_cast<size_t>(item.result[1]));
    *result = copy;
    return 0;
}

// Changes made through this reference last across calls until SmartRefitStateReset.
SmartRefitSettings& SmartRefitSettingsRef()
{
    return state.settings;
}

void SmartRefitStateReset()
{
    state.settings = SmartRefitSettings{GEO_BUILD_PW_CUBIC_CURVE};
}
