#include "sgm/db/blob_checks.h"

namespace {

constexpr int32_t kNurbCurve = 102;
constexpr int32_t kPwCubicCurve = 101;
constexpr int32_t kCubicSpline = 103;
constexpr int32_t kNurbSurface = 1001;
constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kTrimSegmentWords = 12;
constexpr int32_t kCubicSegmentWords = 12;
// Parents embedded in parents: deeper than any builder makes them.
constexpr int32_t kMaxNesting = 16;

struct Kind {
    int32_t low, high, headerWords;
};

bool kindOf(int32_t kind, Kind* k)
{
    switch (kind) {
    case 2: *k = {101, 121, 21}; return true;
    case 3: *k = {1001, 1050, 27}; return true;
    default: return false;
    }
}

// count words from word from lie inside the first n words.
bool fits(int64_t from, int64_t count, int64_t n)
{
    return from >= 0 && count >= 0 && count <= n && from <= n - count;
}

const char* check(int32_t kind, const int32_t* blob, int64_t room, int32_t depth);

// NurbCurve: point count, order, dimension, rational flag; the knots, the
// weights of a rational curve and the points.
const char* nurbCurve(const int32_t* b, int64_t t, int64_t n)
{
    if (!fits(t, 4, n))
        return "a NURBS curve without its counts";
    const int64_t count = b[t], order = b[t + 1], dim = b[t + 2], rational = b[t + 3];
    if (order < 1 || count < order || count > n)
        return "a NURBS curve point count or order out of range";
    if (dim < 1 || dim > 3)
        return "a NURBS curve dimension out of range";
    if (rational != 0 && rational != 1)
        return "a NURBS curve rational flag out of range";
    if (!fits(t + 4, count + order + count * (dim + rational), n))
        return "NURBS curve data running past the blob";
    return nullptr;
}

// PieceWiseCubicPolynomialCurve and CubicSpline: m segments, m + 1 breaks,
// twelve coefficients a segment.
const char* cubicCurve(const int32_t* b, int64_t t, int64_t n)
{
    if (!fits(t, 1, n))
        return "a cubic curve without its segment count";
    const int64_t m = b[t];
    if (m < 1 || m > n || !fits(t + 1, m + 1 + kCubicSegmentWords * m, n))
        return "a cubic curve segment count out of range";
    return nullptr;
}

// NurbSurface: point counts and orders along u and v, rational flag; the
// knots, the weights of a rational surface and the net.
const char* nurbSurface(const int32_t* b, int64_t t, int64_t n)
{
    if (!fits(t, 5, n))
        return "a NURBS surface without its counts";
    const int64_t nu = b[t], nv = b[t + 1], ku = b[t + 2], kv = b[t + 3], rational = b[t + 4];
    if (ku < 1 || kv < 1 || nu < ku || nv < kv || nu > n || nv > n || nu * nv > n)
        return "a NURBS surface point count or order out of range";
    if (rational != 0 && rational != 1)
        return "a NURBS surface rational flag out of range";
    if (!fits(t + 5, nu + ku + nv + kv + (3 + rational) * nu * nv, n))
        return "NURBS surface data running past the blob";
    return nullptr;
}

// TrimmedSurface: loop count, the parent's offset, the parameter box, the
// loops' segments; the parent surface blob; per loop its edges' segment
// counts, which the loop's segments must cover.
const char* trimmedSurface(const int32_t* b, int64_t t, int64_t n, int32_t depth)
{
    if (!fits(t, 6, n))
        return "a trimmed surface without its loop data";
    const int64_t loops = b[t];
    if (loops < 0 || loops > n)
        return "a trimmed surface loop count out of range";
    const int64_t parent = t + int64_t{b[t + 1]} - 1;
    int64_t w = t + 6;
    for (int64_t k = 0; k < loops; ++k) {
        if (!fits(w, 1, n) || b[w] < 0 || b[w] > n || !fits(w + 1, kTrimSegmentWords * int64_t{b[w]}, n))
            return "a trimmed surface loop running past the blob";
        w += 1 + kTrimSegmentWords * int64_t{b[w]};
    }
    if (parent < w || !fits(parent, 6, n))
        return "a trimmed surface parent offset outside the blob";
    if (const char* fault = check(3, b + parent, n - parent, depth + 1))
        return fault;
    int64_t loop = t + 6;
    int64_t edges = parent + b[parent + 1];
    for (int64_t k = 0; k < loops; ++k) {
        if (!fits(edges, 1, n) || b[edges] < 0 || !fits(edges + 1, b[edges], n))
            return "a trimmed surface edge list running past the blob";
        int64_t segments = 0;
        for (int64_t e = 1; e <= b[edges]; ++e) {
            if (b[edges + e] < 0)
                return "a trimmed surface edge segment count out of range";
            segments += b[edges + e];
        }
        if (segments > b[loop])
            return "trimmed surface edges holding more segments than their loop";
        loop += 1 + kTrimSegmentWords * int64_t{b[loop]};
        edges += 1 + b[edges];
    }
    return nullptr;
}

const char* check(int32_t kind, const int32_t* blob, int64_t room, int32_t depth)
{
    Kind k{};
    if (!kindOf(kind, &k))
        return nullptr;
    if (depth > kMaxNesting)
        return "embedded blobs nested too deep";
    if (room < 6)
        return "a blob shorter than its header";
    if (blob[0] < k.low || blob[0] > k.high)
        return "a type code of another kind";
    const int64_t n = blob[1];
    if (n < k.headerWords || n > room)
        return "a length outside its record";
    const int64_t tail = blob[5];
    if (tail <= k.headerWords || tail > n + 1)
        return "a type-data index outside the blob";
    const int64_t t = tail - 1;
    switch (blob[0]) {
    case kNurbCurve: return nurbCurve(blob, t, n);
    case kPwCubicCurve:
    case kCubicSpline: return cubicCurve(blob, t, n);
    case kNurbSurface: return nurbSurface(blob, t, n);
    case kTrimmedSurface: return trimmedSurface(blob, t, n, depth);
    default: return nullptr;
    }
}

} // namespace

const char* SgmBlobStructureFault(int32_t kind, const int32_t* blob, int64_t room)
{
    if (blob == nullptr)
        return "no blob";
    return check(kind, blob, room, 0);
}
