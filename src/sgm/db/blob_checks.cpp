#include "sgm/db/blob_checks.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kTrimSegmentWords = 12;
constexpr int32_t kCubicSegmentWords = 12;
// Parents embedded in parents: deeper than any builder makes them.
constexpr int32_t kMaxNesting = 16;
// The kernels' basis tables hold 100 doubles: four rows of 25.
constexpr int64_t kMaxCatiaCoefficients = 25;
constexpr int64_t kMaxInterpolatedCurves = 100;
constexpr int64_t kTriangleBytes = 56;
constexpr int64_t kTriangleVertices = 24;

const char* const kShort = "type data running past the blob";
const char* const kCount = "a count out of range";
const char* const kFlag = "a form or kind word out of range";
const char* const kOutside = "an embedded blob or table outside its parent";

struct Kind {
    int32_t low, high, headerWords;
};

bool kindOf(int32_t kind, Kind* k)
{
    switch (kind) {
    case 2: *k = {101, 121, 21}; return true;
    case 3: *k = {1001, 1050, 27}; return true;
    case 4: *k = {2001, 2020, 28}; return true;
    default: return false;
    }
}

// count words from word from lie inside the first n words.
bool fits(int64_t from, int64_t count, int64_t n)
{
    return from >= 0 && count >= 0 && count <= n && from <= n - count;
}

// What a check may still walk, in words: each blob walked costs its length,
// so that members named over and over cannot make the walk itself endless.
// Sound blobs hold their members side by side, each level within its
// parent's length.
struct Walk {
    int64_t words;
};

const char* check(int32_t kind, const int32_t* blob, int64_t room, int32_t depth, Walk& walk);

// One blob's type data: b the blob, t its first word, n the blob's length
// (word 1, already checked against its room).
struct Data {
    const int32_t* b;
    int64_t t, n;
    int32_t depth;
    Walk& walk;

    int64_t w(int64_t k) const { return b[t + k]; }
    // The first k type-data words lie inside the blob.
    bool has(int64_t k) const { return fits(t, k, n); }
    const char* need(int64_t k) const { return has(k) ? nullptr : kShort; }

    // The blob of a kind that starts at blob word at, no earlier than word
    // first; its end (the word after it) in *end.
    const char* member(int32_t kind, int64_t at, int64_t first, int64_t* end = nullptr) const
    {
        if (at < first || at < t || at >= n) {
            return kOutside;
        }
        if (const char* fault = check(kind, b + at, n - at, depth + 1, walk)) {
            return fault;
        }
        if (end != nullptr) {
            *end = at + b[at + 1];
        }
        return nullptr;
    }
    // count blobs one after another from blob word at.
    const char* members(int32_t kind, int64_t count, int64_t at, int64_t* end = nullptr) const
    {
        for (int64_t i = 0; i < count; ++i) {
            if (const char* fault = member(kind, at, at, &at)) {
                return fault;
            }
        }
        if (end != nullptr) {
            *end = at;
        }
        return nullptr;
    }
    // The blob of a kind at a 1-based type-data position, after the first
    // `fixed` type-data words.
    const char* at(int32_t kind, int64_t position, int64_t fixed, int64_t* end = nullptr) const
    {
        return member(kind, t + position - 1, t + fixed, end);
    }
};

// n words from the start of the type data, then a blob of a kind right behind.
const char* wordsThen(const Data& d, int64_t n, int32_t kind)
{
    if (const char* fault = d.need(n)) {
        return fault;
    }
    return d.member(kind, d.t + n, d.t + n);
}

// NurbCurve: point count, order, dimension, rational flag; the knots, the
// weights of a rational curve and the points.
const char* nurbCurve(const Data& d)
{
    if (!d.has(4)) {
        return "a NURBS curve without its counts";
    }
    return SgmNurbCurveCountsFault(d.w(0), d.w(1), d.w(2), d.w(3), d.n - d.t);
}

// PieceWiseCubicPolynomialCurve and CubicSpline: m segments, m + 1 breaks,
// twelve coefficients a segment.
const char* cubicCurve(const Data& d)
{
    if (!d.has(1)) {
        return "a cubic curve without its segment count";
    }
    const int64_t m = d.w(0);
    if (m < 1 || m > d.n || !d.has(1 + m + 1 + kCubicSegmentWords * m)) {
        return "a cubic curve segment count out of range";
    }
    return nullptr;
}

// N_DimensionalCubicSpline: m segments, L point lists, m + 1 breaks, twelve
// words a list and segment.
const char* ndCubicSpline(const Data& d)
{
    if (const char* fault = d.need(2)) {
        return fault;
    }
    const int64_t m = d.w(0), lists = d.w(1);
    if (m < 1 || lists < 1 || m > d.n || lists > d.n || m * lists > d.n) {
        return kCount;
    }
    return d.need(2 + m + 1 + kCubicSegmentWords * lists * m);
}

// Conic: its kind (ellipse, hyperbola, parabola) says how many words follow.
const char* conic(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    switch (d.w(0)) {
    case 1: return d.need(10);
    case 2: return d.need(11);
    case 3: return d.need(12);
    default: return kFlag;
    }
}

// PieceWiseLinear: words per point, point count, a parameter and the words
// of each point.
const char* pwLinear(const Data& d)
{
    if (const char* fault = d.need(2)) {
        return fault;
    }
    const int64_t a = d.w(0), m = d.w(1);
    if (a < 3 || m < 2 || a > d.n || m > d.n) {
        return kCount;
    }
    return d.need(2 + m + a * m);
}

// RationalBezier: points a segment, segments, weight flag; breaks,
// binomials, and the segments' shared points.
const char* rationalBezier(const Data& d)
{
    if (const char* fault = d.need(3)) {
        return fault;
    }
    const int64_t k = d.w(0), s = d.w(1), r = d.w(2);
    if (k < 1 || s < 1 || k > d.n || s > d.n) {
        return kCount;
    }
    if (r != 0 && r != 1) {
        return kFlag;
    }
    const int64_t points = s * (k - 1) + 1;
    if (points > d.n) {
        return kCount;
    }
    return d.need(3 + s + 1 + k + (3 + r) * points);
}

// PieceWiseRationalPolynomialCurve: coefficients a span, breaks, rational
// flag; each span's x, y, z (and weight) polynomials.
const char* pwRationalCurve(const Data& d)
{
    if (const char* fault = d.need(3)) {
        return fault;
    }
    const int64_t k = d.w(0), m = d.w(1), r = d.w(2);
    if (k < 1 || m < 2 || k > d.n || m > d.n || k * (m - 1) > d.n) {
        return kCount;
    }
    if (r != 0 && r != 1) {
        return kFlag;
    }
    return d.need(3 + m + (3 + r) * k * (m - 1));
}

// CompositeCurve: n members, n + 1 breaks, each member's position, then the
// members.
const char* compositeCurve(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    const int64_t members = d.w(0);
    if (members < 1 || members > d.n) {
        return kCount;
    }
    const int64_t table = 2 * members + 2;
    if (const char* fault = d.need(table)) {
        return fault;
    }
    for (int64_t k = 0; k < members; ++k) {
        if (const char* fault = d.at(2, d.w(members + 2 + k), table)) {
            return fault;
        }
    }
    return nullptr;
}

// CurveOnSurface: the form, the surface's position; an iso-line's direction
// and value or a (u, v) chain of Hermite segments; the surface embedded or
// named by its id.
const char* curveOnSurface(const Data& d)
{
    if (const char* fault = d.need(2)) {
        return fault;
    }
    const int64_t form = d.w(0), position = d.w(1);
    int64_t words = 4;
    if (form == 2 || form == 12) {
        if (const char* fault = d.need(3)) {
            return fault;
        }
        const int64_t segments = d.w(2);
        if (segments < 1 || segments > d.n) {
            return kCount;
        }
        words = 4 + 9 * segments;
    } else if (form != 1 && form != 11) {
        return kFlag;
    }
    if (const char* fault = d.need(words)) {
        return fault;
    }
    if (form > 10) {
        return position >= 1 && fits(d.t + position - 1, 1, d.n) ? nullptr : kOutside;
    }
    return d.at(3, position, words);
}

// OffsetCurve: the base curve's position, the distance law's kind and map
// flag, the reference direction and the law; a law curve for kind 3 (any
// kind but 1 and 2 is read as 3).
const char* offsetCurve(const Data& d)
{
    if (const char* fault = d.need(3)) {
        return fault;
    }
    const int64_t kind = d.w(1);
    const bool mapped = d.w(2) == 1;
    const int64_t words = kind == 1 ? 7 : kind == 2 ? (mapped ? 14 : 10) : (mapped ? 12 : 8);
    if (const char* fault = d.need(words)) {
        return fault;
    }
    if (const char* fault = d.at(2, d.w(0), words)) {
        return fault;
    }
    if (kind == 1 || kind == 2) {
        return nullptr;
    }
    if (d.w(6) < 1 || d.w(6) > 3) {
        return kFlag;
    }
    return d.at(2, d.w(7), words);
}

// CatiaCurve, in 8-byte slots: the segment count, each segment's first slot
// and coefficient count, and its x, y, z blocks of doubles.
const char* catiaCurve(const Data& d)
{
    if (const char* fault = d.need(2)) {
        return fault;
    }
    const int64_t m = d.w(0);
    if (m < 1 || m > d.n) {
        return kCount;
    }
    if (const char* fault = d.need(2 + 2 * m)) {
        return fault;
    }
    for (int64_t k = 1; k <= m; ++k) {
        const int64_t slot = d.w(2 * k), f = d.w(2 * k + 1);
        if (f < 1 || f > kMaxCatiaCoefficients) {
            return kCount;
        }
        if (slot < 1 || slot > d.n || !fits(d.t + 2 * (slot - 1), 6 * f, d.n)) {
            return kOutside;
        }
    }
    return nullptr;
}

// PlaneProjectCurve: the mode, the plane (and the direction), then the base
// curve.
const char* planeProjectCurve(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    return wordsThen(d, d.w(0) == 1 ? 5 : 8, 2);
}

const char* curve(const Data& d)
{
    switch (d.b[0]) {
    case 101:
    case 103: return cubicCurve(d);
    case 102: return nurbCurve(d);
    case 104:
    case 106: return d.need(6);
    case 105: return compositeCurve(d);
    case 107: return conic(d);
    case 108: return pwLinear(d);
    case 109: return rationalBezier(d);
    case 110: return curveOnSurface(d);
    case 111: return d.need(12);
    case 112: return d.need(2);
    case 113: return offsetCurve(d);
    case 114: return catiaCurve(d);
    case 116: return pwRationalCurve(d);
    case 117: return ndCubicSpline(d);
    case 118: return d.need(4);
    case 119: return d.need(2);
    case 120: return planeProjectCurve(d);
    case 121: return d.need(3);
    default: return nullptr; // no type data is read
    }
}

// NurbSurface: point counts and orders along u and v, rational flag; the
// knots, the weights of a rational surface and the net.
const char* nurbSurface(const Data& d)
{
    if (!d.has(5)) {
        return "a NURBS surface without its counts";
    }
    return SgmNurbSurfaceCountsFault(d.w(0), d.w(1), d.w(2), d.w(3), d.w(4), d.n - d.t);
}

// The loop data of a face from its loop-count word L: the count, the box,
// and each loop's segment count with its TrimSegments; the word after it in
// *end.
const char* loopData(const int32_t* b, int64_t L, int64_t n, int64_t* end)
{
    if (!fits(L, 6, n)) {
        return "a trimmed surface without its loop data";
    }
    const int64_t loops = b[L];
    if (loops < 0 || loops > n) {
        return "a trimmed surface loop count out of range";
    }
    int64_t w = L + 6;
    for (int64_t k = 0; k < loops; ++k) {
        if (!fits(w, 1, n) || b[w] < 0 || b[w] > n || !fits(w + 1, kTrimSegmentWords * int64_t{b[w]}, n)) {
            return "a trimmed surface loop running past the blob";
        }
        w += 1 + kTrimSegmentWords * int64_t{b[w]};
    }
    *end = w;
    return nullptr;
}

// TrimmedSurface: loop count, the parent's offset, the parameter box, the
// loops' segments; the parent surface blob; per loop its edges' segment
// counts, which the loop's segments must cover.
const char* trimmedSurface(const Data& d)
{
    const int32_t* b = d.b;
    const int64_t t = d.t, n = d.n;
    int64_t w = 0;
    if (const char* fault = loopData(b, t, n, &w)) {
        return fault;
    }
    const int64_t loops = b[t];
    const int64_t parent = t + int64_t{b[t + 1]} - 1;
    if (parent < w || !fits(parent, 6, n)) {
        return "a trimmed surface parent offset outside the blob";
    }
    if (const char* fault = d.member(3, parent, w)) {
        return fault;
    }
    int64_t loop = t + 6;
    int64_t edges = parent + b[parent + 1];
    for (int64_t k = 0; k < loops; ++k) {
        if (!fits(edges, 1, n) || b[edges] < 0 || !fits(edges + 1, b[edges], n)) {
            return "a trimmed surface edge list running past the blob";
        }
        int64_t segments = 0;
        for (int64_t e = 1; e <= b[edges]; ++e) {
            if (b[edges + e] < 0) {
                return "a trimmed surface edge segment count out of range";
            }
            segments += b[edges + e];
        }
        if (segments > b[loop]) {
            return "trimmed surface edges holding more segments than their loop";
        }
        loop += 1 + kTrimSegmentWords * int64_t{b[loop]};
        edges += 1 + b[edges];
    }
    return nullptr;
}

// BiCubicPatchNetwork (and the CylindricalSplineSurface's network): the
// form, the breakpoint counts, the breaks, then 48-word patches or 12-word
// nodes; the grid form's words lie where its counts put them in the blob.
const char* patchNetwork(const Data& d, bool gridAllowed)
{
    if (const char* fault = d.need(3)) {
        return fault;
    }
    const int64_t form = d.w(0), nu = d.w(1), nv = d.w(2);
    if (nu < 2 || nv < 2 || nu > d.n || nv > d.n || nu * nv > d.n) {
        return kCount;
    }
    if (form == 5 && gridAllowed) {
        const int64_t points = 2 * ((int64_t{d.b[5]} + nu + nv + 103) / 2);
        const int64_t derivatives = points + 6 * nu * nv;
        const int64_t block = 2 * nv * (nu - 1) + 2 * nu * (nv - 1) + 4 * (nu - 1) * (nv - 1);
        return derivatives + 3 * block <= d.n ? nullptr : kShort;
    }
    if (form < 1 || form > 4) {
        return kFlag;
    }
    const int64_t body = form == 4 ? 12 * nu * nv : 48 * (nu - 1) * (nv - 1);
    return d.need(3 + nu + nv + body);
}

// RuledSurface: the map flag, the two parameter maps when it is 0, and the
// two curves one after the other.
const char* ruledSurface(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    if (d.w(0) != 0) {
        return d.members(2, 2, d.t + 1);
    }
    if (const char* fault = d.need(2)) {
        return fault;
    }
    const int64_t m1 = d.w(1);
    if (m1 < 2 || m1 > d.n || !d.has(5 * m1 - 1)) {
        return kCount;
    }
    const int64_t m2 = d.w(5 * m1 - 2);
    if (m2 < 2 || m2 > d.n) {
        return kCount;
    }
    const int64_t first = 5 * m1 + 5 * m2 - 5;
    if (const char* fault = d.need(first)) {
        return fault;
    }
    return d.members(2, 2, d.t + first);
}

// RationalBezierNetwork: points a patch along u and v, patch counts, weight
// flag; breaks, binomials and the shared net.
const char* rationalBezierNet(const Data& d)
{
    if (const char* fault = d.need(5)) {
        return fault;
    }
    const int64_t ku = d.w(0), kv = d.w(1), su = d.w(2), sv = d.w(3), r = d.w(4);
    if (ku < 1 || kv < 1 || su < 1 || sv < 1 || ku > d.n || kv > d.n || su > d.n || sv > d.n) {
        return kCount;
    }
    if (r != 0 && r != 1) {
        return kFlag;
    }
    const int64_t columns = (ku - 1) * su + 1, rows = (kv - 1) * sv + 1;
    if (columns > d.n || rows > d.n || columns * rows > d.n) {
        return kCount;
    }
    return d.need(5 + su + 1 + sv + 1 + ku + kv + (3 + r) * columns * rows);
}

// PieceWiseRationalPolynomialSurface: coefficients a patch along u and v,
// breakpoint counts, rational flag; breaks and the patches' blocks.
const char* pwRationalSurface(const Data& d)
{
    if (const char* fault = d.need(5)) {
        return fault;
    }
    const int64_t ku = d.w(0), kv = d.w(1), mu = d.w(2), mv = d.w(3), r = d.w(4);
    if (ku < 1 || kv < 1 || mu < 2 || mv < 2 || ku > d.n || kv > d.n || mu > d.n || mv > d.n ||
        ku * kv > d.n || (mu - 1) * (mv - 1) > d.n) {
        return kCount;
    }
    if (r != 0 && r != 1) {
        return kFlag;
    }
    const int64_t patch = (3 + r) * ku * kv;
    if (patch > d.n) {
        return kCount;
    }
    return d.need(5 + mu + mv + patch * (mu - 1) * (mv - 1));
}

// SimplyTrimmedSurface and OverParametrizedSurface: the parent's offset, the
// region block of four (u, v) chains and four corners, the parent.
const char* simplyTrimmed(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    const int64_t parent = d.w(0);
    if (parent < 1 || parent > d.n) {
        return kOutside;
    }
    int64_t w = 1;
    for (int c = 0; c < 4; ++c) {
        if (const char* fault = d.need(w + 1)) {
            return fault;
        }
        const int64_t segments = d.w(w);
        if (segments < 1 || segments > d.n) {
            return kCount;
        }
        w += 1 + segments + 1 + 8 * segments;
    }
    w += 8;
    if (w > parent) {
        return "a region block running into its parent";
    }
    return d.member(3, d.t + parent, d.t + parent);
}

// BilinearCoonsSurface: the positions of four curves and of the corner
// block.
const char* bilinearCoons(const Data& d)
{
    if (const char* fault = d.need(5)) {
        return fault;
    }
    for (int k = 0; k < 4; ++k) {
        if (const char* fault = d.at(2, d.w(k), 5)) {
            return fault;
        }
    }
    const int64_t corners = d.w(4);
    return corners >= 6 && fits(d.t + corners - 1, 12, d.n) ? nullptr : kOutside;
}

// OffsetSurface: the kind, the base surface's position, the distance.
const char* offsetSurface(const Data& d)
{
    if (const char* fault = d.need(3)) {
        return fault;
    }
    return d.at(3, d.w(1), 3);
}

// CatiaSurface, in 8-byte slots: the patch counts, each patch's first slot
// and coefficient counts, and its x, y, z blocks of doubles.
const char* catiaSurface(const Data& d)
{
    if (const char* fault = d.need(2)) {
        return fault;
    }
    const int64_t a = d.w(0), b = d.w(1);
    if (a < 1 || b < 1 || a > d.n || b > d.n || a * b > d.n) {
        return kCount;
    }
    if (const char* fault = d.need(2 + 4 * a * b)) {
        return fault;
    }
    for (int64_t e = 1; e <= a * b; ++e) {
        const int64_t slot = d.w(4 * e - 2), cu = d.w(4 * e), cv = d.w(4 * e + 1);
        if (cu < 1 || cv < 1 || cu > kMaxCatiaCoefficients || cv > kMaxCatiaCoefficients) {
            return kCount;
        }
        if (slot < 1 || slot > d.n || !fits(d.t + 2 * (slot - 1), 6 * cu * cv, d.n)) {
            return kOutside;
        }
    }
    return nullptr;
}

// FenceSurface: the kind and two heights; a side of the surface (kinds 1 to
// 4) or a (u, v) curve of Hermite spans over it (kind 5).
const char* fenceSurface(const Data& d)
{
    if (const char* fault = d.need(3)) {
        return fault;
    }
    const int64_t kind = d.w(0);
    if (kind >= 1 && kind <= 4) {
        return d.member(3, d.t + 3, d.t + 3);
    }
    if (kind != 5) {
        return kFlag;
    }
    if (const char* fault = d.need(5)) {
        return fault;
    }
    const int64_t spans = d.w(4);
    if (spans < 1 || spans > d.n) {
        return kCount;
    }
    const int64_t words = 6 + spans + kCubicSegmentWords * spans;
    if (const char* fault = d.need(words)) {
        return fault;
    }
    return d.at(3, d.w(3), words);
}

// SurfaceOnSolid: the kind, the fixed parameter, the solid embedded (kinds 1
// to 3) or named by its id (11 to 13).
const char* surfaceOnSolid(const Data& d)
{
    if (const char* fault = d.need(3)) {
        return fault;
    }
    const int64_t kind = d.w(0), position = d.w(2);
    if (kind >= 1 && kind <= 3) {
        return d.at(4, position, 3);
    }
    if (kind >= 11 && kind <= 13) {
        return position >= 1 && fits(d.t + position - 1, 1, d.n) ? nullptr : kOutside;
    }
    return kFlag;
}

// CurveInterpolatingSurface: n curves, their v values, and per curve two
// slopes and its blob.
const char* curveInterpolating(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    const int64_t curves = d.w(0);
    if (curves < 2 || curves > kMaxInterpolatedCurves) {
        return kCount;
    }
    if (const char* fault = d.need(1 + curves)) {
        return fault;
    }
    int64_t at = d.t + 1 + curves;
    for (int64_t i = 0; i < curves; ++i) {
        if (!fits(at, 2, d.n)) {
            return kShort;
        }
        if (const char* fault = d.member(2, at + 2, at + 2, &at)) {
            return fault;
        }
    }
    return nullptr;
}

// GlideSurface: the kind; a frame or an anchor and the scale, then profile
// and path (kinds 0 and 1); two rails and a profile at positions counted
// from word 16 (kinds 2 and 3).
const char* glideSurface(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    switch (d.w(0)) {
    case 0:
        if (const char* fault = d.need(14)) {
            return fault;
        }
        return d.members(2, 2, d.t + 14);
    case 1:
        if (const char* fault = d.need(5)) {
            return fault;
        }
        return d.members(2, 2, d.t + 5);
    case 2:
    case 3: {
        if (const char* fault = d.need(16)) {
            return fault;
        }
        const int64_t rails = d.t + 16;
        if (const char* fault = d.member(2, rails, rails)) {
            return fault;
        }
        if (const char* fault = d.member(2, rails + d.w(1) - 1, rails)) {
            return fault;
        }
        return d.member(2, rails + d.w(2) - 1, rails);
    }
    default: return kFlag;
    }
}

// CompositeTrimSurface and OrdinaryCompositeTrimSurface: the projection
// record, the parameter history, the member table with the reference
// surface and the members stored inside, the member kept from the last
// point; a CompositeTrimSurface's loops at its reference surface's tail.
const char* compositeTrim(const Data& d)
{
    if (const char* fault = d.need(8)) {
        return fault;
    }
    const int64_t projection = d.w(2), history = d.w(3), entries = d.w(4), block = d.w(5);
    if (projection < 0 || history < 0 || !fits(d.t + projection, 12, d.n) || !fits(d.t + history, 16, d.n)) {
        return kOutside;
    }
    if (entries < 1 || entries > d.n) {
        return kCount;
    }
    if (block < 0 || !fits(d.t + block, 12 + 10 * entries, d.n)) {
        return kOutside;
    }
    auto entry = [&](int64_t i, int64_t word) { return d.w(block + 12 + 10 * i + word); };
    const int64_t reference = entry(0, 3);
    if (const char* fault = d.member(3, d.t + reference, d.t)) {
        return fault;
    }
    for (int64_t i = 1; i < entries; ++i) {
        if (entry(i, 0) != 0) {
            if (const char* fault = d.member(3, d.t + entry(i, 3), d.t)) {
                return fault;
            }
        }
    }
    if (d.w(block + 4) != 0 && d.w(block + 6) != 0) {
        if (const char* fault = d.member(3, d.t + d.w(block + 5), d.t)) {
            return fault;
        }
    }
    if (d.b[0] != 1030) {
        return nullptr;
    }
    const int32_t* ref = d.b + d.t + reference;
    int64_t end = 0;
    return loopData(d.b, d.t + reference + int64_t{ref[5]} - 1, d.n, &end);
}

// TessellatedSurface(V2): the triangle count, the byte offsets of the vertex
// and triangle arrays; every triangle's vertices inside the vertex array.
const char* tessellated(const Data& d)
{
    if (const char* fault = d.need(4)) {
        return fault;
    }
    const int64_t triangles = d.w(0), vertexBytes = d.w(1), triangleBytes = d.w(2);
    const int64_t bytes = 4 * (d.n - d.t);
    const int64_t stride = 8 * (d.b[0] == 1042 ? 6 : 5);
    if (triangles < 1 || triangles > bytes / kTriangleBytes) {
        return kCount;
    }
    if (vertexBytes < 0 || !fits(triangleBytes, kTriangleBytes * triangles, bytes)) {
        return kOutside;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(d.b + d.t);
    for (int64_t i = 0; i < triangles; ++i) {
        int32_t vertex[3];
        std::memcpy(vertex, data + triangleBytes + kTriangleBytes * i + kTriangleVertices, sizeof vertex);
        for (const int32_t v : vertex) {
            if (v < 0 || !fits(vertexBytes + stride * v, stride, bytes)) {
                return "a triangle vertex outside the vertex array";
            }
        }
    }
    return nullptr;
}

const char* surface(const Data& d)
{
    switch (d.b[0]) {
    case 1001: return nurbSurface(d);
    case 1002: return trimmedSurface(d);
    case 1003: return patchNetwork(d, true);
    case 1004:
    case 1026: return wordsThen(d, 8, 2);
    case 1005: return ruledSurface(d);
    case 1006: return wordsThen(d, 3, 2);
    case 1007: return rationalBezierNet(d);
    case 1008:
    case 1037: return simplyTrimmed(d);
    case 1009: return d.need(48);
    case 1010:
    case 1035: return d.need(3);
    case 1011: return bilinearCoons(d);
    case 1012: return offsetSurface(d);
    case 1014:
    case 1015:
    case 1032: return d.need(1);
    case 1016: return d.need(6);
    case 1017: return d.members(2, 3, d.t);
    case 1018: return d.has(96) ? d.members(2, 4, d.t + 96) : kShort;
    case 1019: return patchNetwork(d, false);
    case 1020: return catiaSurface(d);
    case 1022: return pwRationalSurface(d);
    case 1023: return fenceSurface(d);
    case 1024: return surfaceOnSolid(d);
    case 1025: return curveInterpolating(d);
    case 1027: return glideSurface(d);
    case 1028: return wordsThen(d, 2, 2);
    case 1029: return d.need(4);
    case 1030:
    case 1034: return compositeTrim(d);
    case 1031: return d.need(2);
    case 1036:
    case 1042: return tessellated(d);
    case 1038: return d.need(3);
    case 1039:
    case 1041: return d.need(14);
    case 1040: return d.need(13);
    default: return nullptr; // no type data is read
    }
}

// SurfaceInterpolatingSolid: n surfaces, their w values, the surfaces one
// after another.
const char* surfaceInterpolatingSolid(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    const int64_t surfaces = d.w(0);
    if (surfaces < 2 || surfaces > d.n) {
        return kCount;
    }
    if (const char* fault = d.need(1 + surfaces)) {
        return fault;
    }
    return d.members(3, surfaces, d.t + 1 + surfaces);
}

// Solid6face: six faces one after another, then eight corner points.
const char* sixFaceSolid(const Data& d)
{
    int64_t end = 0;
    if (const char* fault = d.members(3, 6, d.t, &end)) {
        return fault;
    }
    return fits(end, 24, d.n) ? nullptr : kShort;
}

// GlideSolid: the mode; a frame or an origin and the scale; the profile
// surface and the path curve behind it.
const char* glideSolid(const Data& d)
{
    if (const char* fault = d.need(1)) {
        return fault;
    }
    const int64_t mode = d.w(0);
    if (mode != 0 && mode != 1) {
        return kFlag;
    }
    const int64_t words = mode == 0 ? 14 : 5;
    if (const char* fault = d.need(words)) {
        return fault;
    }
    int64_t end = 0;
    if (const char* fault = d.member(3, d.t + words, d.t + words, &end)) {
        return fault;
    }
    return d.member(2, end, end);
}

// TricubicNet: break counts along u, v and w, the breaks, 192 words a cell.
const char* tricubicNet(const Data& d)
{
    if (const char* fault = d.need(3)) {
        return fault;
    }
    const int64_t nu = d.w(0), nv = d.w(1), nw = d.w(2);
    if (nu < 2 || nv < 2 || nw < 2 || nu > d.n || nv > d.n || nw > d.n || (nu - 1) * (nv - 1) > d.n ||
        (nu - 1) * (nv - 1) * (nw - 1) > d.n) {
        return kCount;
    }
    return d.need(3 + nu + nv + nw + 192 * (nu - 1) * (nv - 1) * (nw - 1));
}

const char* solid(const Data& d)
{
    switch (d.b[0]) {
    case 2001: return d.need(192);
    case 2002:
    case 2003:
    case 2010:
    case 2011: return d.need(3); // a body's centre, a trilinear solid's scales
    case 2004: return surfaceInterpolatingSolid(d);
    case 2005:
    case 2007: return wordsThen(d, 8, 3);
    case 2006: return sixFaceSolid(d);
    case 2008: return glideSolid(d);
    case 2009: return wordsThen(d, 4, 3);
    case 2012: return d.need(2);
    case 2013: return tricubicNet(d);
    case 2014: return d.need(13);
    default: return nullptr; // no type data is read
    }
}

const char* check(int32_t kind, const int32_t* blob, int64_t room, int32_t depth, Walk& walk)
{
    Kind k{};
    if (!kindOf(kind, &k)) {
        return nullptr;
    }
    if (depth > kMaxNesting) {
        return "embedded blobs nested too deep";
    }
    if (room < 6) {
        return "a blob shorter than its header";
    }
    if (blob[0] < k.low || blob[0] > k.high) {
        return "a type code of another kind";
    }
    const int64_t n = blob[1];
    if (n < k.headerWords || n > room) {
        return "a length outside its record";
    }
    walk.words -= n;
    if (walk.words < 0) {
        return "embedded blobs named over and over";
    }
    const int64_t tail = blob[5];
    if (tail <= k.headerWords || tail > n + 1) {
        return "a type-data index outside the blob";
    }
    const Data d{blob, tail - 1, n, depth, walk};
    switch (kind) {
    case 2: return curve(d);
    case 3: return surface(d);
    default: return solid(d);
    }
}

} // namespace

const char* SgmNurbCurveCountsFault(int64_t count, int64_t order, int64_t dimension, int64_t rational,
                                    int64_t words)
{
    if (order < 1 || count < order || count > words) {
        return "a NURBS curve point count or order out of range";
    }
    if (dimension < 1 || dimension > 3) {
        return "a NURBS curve dimension out of range";
    }
    if (rational != 0 && rational != 1) {
        return "a NURBS curve rational flag out of range";
    }
    if (4 + count + order + count * (dimension + rational) > words) {
        return "NURBS curve data running past the blob";
    }
    return nullptr;
}

const char* SgmNurbSurfaceCountsFault(int64_t nu, int64_t nv, int64_t ku, int64_t kv, int64_t rational,
                                      int64_t words)
{
    if (ku < 1 || kv < 1 || nu < ku || nv < kv || nu > words || nv > words || nu * nv > words) {
        return "a NURBS surface point count or order out of range";
    }
    if (rational != 0 && rational != 1) {
        return "a NURBS surface rational flag out of range";
    }
    if (5 + nu + ku + nv + kv + (3 + rational) * nu * nv > words) {
        return "NURBS surface data running past the blob";
    }
    return nullptr;
}

const char* SgmBlobStructureFault(int32_t kind, const int32_t* blob, int64_t room)
{
    if (blob == nullptr) {
        return "no blob";
    }
    switch (kind) {
    case 1:
    case 174:
    case 175: return room < 6 ? "a blob shorter than its six words" : nullptr;
    default: {
        Walk walk{2 * (kMaxNesting + 1) * (room > 0 ? room : 0)};
        return check(kind, blob, room, 0, walk);
    }
    }
}
