// Trimming loops to one curve (their edge curves, optionally refitted as
// piecewise cubics, joined into a composite), and cubic Hermite segments
// grown greedily through rows of points with tangent directions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/fit/fit_state.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/utilities/counted_text.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kCompany = 52054;
constexpr int32_t kMaxTessPoints = 1000;
constexpr double kTinyTol = 1e-6;

double Length3(const double* v)
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double Normalise3(double* v)
{
  const double l = Length3(v);
  if (l > 0)
    for (int32_t c = 0; c < 3; ++c)
      v[c] /= l;
  return l;
}

double Dot3(const double* a, const double* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The areas of one loop, all taken with MemGet and released together.
struct Areas {
  void* slot[6] = {};
  ~Areas()
  {
    for (void*& p : slot)
      MemGet(2, 0, &p);
  }
  // The byte count is computed in 64 bits and refused above INT32_MAX, because MemGet receives it
  // as a 32-bit value and a larger one would be cut short by the cast.
  bool take(int32_t i, int64_t bytes)
  {
    return bytes <= INT32_MAX && MemGet(1, static_cast<int32_t>(bytes), &slot[i]) == 0;
  }
};

// Rebuilds the curve at edge as a piecewise cubic through its tessellation.
// The extracted curve stays when the rebuild fails (so no half-written blob
// is left in the buffer).
void Refit(int32_t* edge, float tol, Areas& a)
{
  float* pts = static_cast<float*>(a.slot[2]);
  float* tan = static_cast<float*>(a.slot[3]);
  const float zero = 0, one = 1;
  int32_t count = 0;
  CRV_TESS_RANGE_2(&zero, &one, &tol, edge, &kMaxTessPoints, pts, tan, &count);
  // With fewer than three points there is no interior point to fit through, so the extracted curve
  // is left as it is.
  if (count < 3) return;
  const int64_t m = std::max<int64_t>(3 * int64_t{count}, 1200), k = std::max<int64_t>(count, 200);
  // The larger of two byte needs is taken. For 3 points that is 20 * 3 + 16000 = 16060 against
  // 15260; for 1000 points the second wins with 60000 against 36000.
  const int64_t scratch = std::max<int64_t>(20 * int64_t{count} + 16000, 4 * (3 * m + k + 5 * int64_t{count}));
  void* work = nullptr;
  void* flags = nullptr;
  void* built = nullptr;
  if (scratch > INT32_MAX || MemGet(1, static_cast<int32_t>(scratch), &work) != 0 ||
      MemGet(1, 4 * count, &flags) != 0 || MemGet(1, 4 * (13 * count + 10), &built) != 0) {
    MemGet(2, 0, &work);
    MemGet(2, 0, &flags);
    MemGet(2, 0, &built);
    return;
  }
  int32_t* f = static_cast<int32_t*>(flags);
  std::fill(f, f + count, 1);
  const int32_t mode = 3;
  int32_t status = 1;
  int32_t* b = static_cast<int32_t*>(built);
  // The one work area is passed twice, as the real and as the integer scratch array, so its size
  // has to cover both uses.
  GEO_BUILD_PW_CUBIC_CURVE(pts, &count, &mode, b, static_cast<float*>(work), static_cast<int32_t*>(work), &status,
                           &tol, f, tan, &kCompany);
  // Word 2 of the built blob is its length in words. Copying only after success keeps the
  // extracted curve whole when the build fails.
  if (status == 0 && b[1] > 0) std::copy(b, b + b[1], edge);
  MemGet(2, 0, &work);
  MemGet(2, 0, &flags);
  MemGet(2, 0, &built);
}

// Measures an edge by the chords from parameter 0 to 0.5 and from 0.5 to 1. The middle point keeps
// a closed edge from counting as empty: a full circle of radius 1, halved at 0.5, gives 2 + 2 = 4,
// although its ends coincide.
double HalfChords(const int32_t* edge)
{
  double p[3][6];
  int32_t st = 0;
  const double ts[3] = {0, 0.5, 1};
  for (int32_t i = 0; i < 3; ++i)
    SgmEvalCurveD(edge, ts[i], 0, p[i], &st);
  double s = 0;
  for (int32_t i = 0; i < 2; ++i) {
    const double d[3] = {p[i + 1][0] - p[i][0], p[i + 1][1] - p[i][1], p[i + 1][2] - p[i][2]};
    s += Length3(d);
  }
  return s;
}

// Power coefficients (t^3, t^2, t, 1) per coordinate of a Hermite segment.
void HermiteToPower(const double* seg, double* pc)
{
  for (int32_t c = 0; c < 3; ++c) {
    const double P0 = seg[4 * c], P1 = seg[4 * c + 1], T0 = seg[4 * c + 2], T1 = seg[4 * c + 3];
    pc[4 * c] = 2 * (P0 - P1) + T0 + T1;
    pc[4 * c + 1] = 3 * (P1 - P0) - 2 * T0 - T1;
    pc[4 * c + 2] = T0;
    pc[4 * c + 3] = P0;
  }
  // The weight row is the constant 1, so PowerEval can treat a Hermite segment like a rational
  // one.
  pc[12] = pc[13] = pc[14] = 0;
  pc[15] = 1;
}

// Q, Q' and Q'' of four rows of power coefficients, the last the weight.
void PowerEval(const double* pc, double t, double* q, double* q1, double* q2)
{
  double v[4], d1[4], d2[4];
  for (int32_t r = 0; r < 4; ++r) {
    const double a = pc[4 * r], b = pc[4 * r + 1], c = pc[4 * r + 2], d = pc[4 * r + 3];
    v[r] = ((a * t + b) * t + c) * t + d;
    d1[r] = (3 * a * t + 2 * b) * t + c;
    d2[r] = 6 * a * t + 2 * b;
  }
  // A zero weight is replaced by 1 to avoid dividing by zero. The lines below apply the quotient
  // rule, each derivative using the lower ones already divided by the weight, so their order
  // matters.
  const double w = v[3] != 0 ? v[3] : 1.0;
  for (int32_t c = 0; c < 3; ++c) {
    q[c] = v[c] / w;
    q1[c] = (d1[c] - d1[3] * q[c]) / w;
    q2[c] = (d2[c] - 2 * d1[3] * q1[c] - d2[3] * q[c]) / w;
  }
}

// The Hermite segment's value at t (basis 1 - 3t^2 + 2t^3, 3t^2 - 2t^3,
// t - 2t^2 + t^3, t^3 - t^2).
void HermiteAt(const double* seg, double t, double* out)
{
  const double t2 = t * t, t3 = t2 * t;
  const double h[4] = {1 - 3 * t2 + 2 * t3, 3 * t2 - 2 * t3, t - 2 * t2 + t3, t3 - t2};
  for (int32_t c = 0; c < 3; ++c)
    out[c] = h[0] * seg[4 * c] + h[1] * seg[4 * c + 1] + h[2] * seg[4 * c + 2] + h[3] * seg[4 * c + 3];
}

} // namespace

extern "C" int32_t SgmRefitTrimCurves(int32_t mode, double tol, const int32_t* surface, int32_t loop, int32_t* curve)
{
  // The environment variable can switch refitting on whatever mode the caller passed; it never
  // switches it off.
  if (const char* env = std::getenv("REFITSPLINE"); env && UtilStrCompareN(env, "RefitCubicSpline", 16) == 0)
    mode = 1;
  if (!surface || (surface[0] != kTrimmedSurface && surface[0] != kCompositeTrimSurface)) return 1;
  int32_t L = 0;
  if (SgmBlobGetLoopDataIndex(surface, &L) != 0 || L < 1) return 1;
  auto W = [&](int64_t word) { return surface[word - 1]; }; // 1-based words
  const int32_t loops = W(L);
  if (loop < 1 || loop > loops) return 2;
  const int64_t table = int64_t{L} + W(L + 1) - 1;
  const int32_t c = W(table + 1);
  // The edge lists follow the parent blob (words table .. table + c - 1).
  int64_t list = table + c;
  // Each list is a count word followed by that many entries, so a loop with 3 edges is passed by
  // moving on 4 words.
  for (int32_t l = 1; l < loop; ++l)
    list += 1 + W(list);
  const int32_t count = W(list);
  int32_t d = 0;
  for (int32_t e = 1; e <= count; ++e)
    d = std::max(d, W(list + e));
  // Type word 0 is set before anything can fail, so the later returns with status 0 still tell the
  // caller that there is no curve.
  curve[0] = 0;
  if (count < 1) return 0;
  const SgmFitServices& svc = SgmFitServicesGet();
  // Room per edge: its extracted size, and in refit mode also the largest
  // piecewise cubic the tessellation can give (13 n + 10 words).
  int64_t room = int64_t{c} + 12 * int64_t{d} + 200 + (mode == 1 ? 48 * int64_t{d} : 0);
  if (mode == 1) room = std::max<int64_t>(room, 13 * kMaxTessPoints + 10 + c);
  Areas a;
  if (!a.take(0, 4 * count * room) || !a.take(1, 4 * int64_t{count})) return 0;
  if (mode == 1 && (!a.take(2, 12000) || !a.take(3, 12000))) return 0;
  int32_t* buffer = static_cast<int32_t*>(a.slot[0]);
  int32_t* starts = static_cast<int32_t*>(a.slot[1]);
  std::fill(starts, starts + count, 0);
  starts[0] = 1;
  int32_t kept = 0;
  int64_t at = 0; // 0-based position of the current edge in the buffer
  for (int32_t e = 1; e <= count; ++e) {
    int32_t* edge = buffer + at;
    edge[0] = 0;
    // An edge that cannot be had is left out: its place holds no curve of
    // it, only what was there before.
    if (svc.extractEdge(surface, loop, e, edge) != 0) continue;
    if (mode == 1) Refit(edge, static_cast<float>(tol), a);
    // An edge whose two chords together are shorter than the tolerance is dropped. Since neither
    // kept nor at has moved, the next edge overwrites its place and the kept blobs stay adjacent.
    if (tol > HalfChords(edge)) continue;
    ++kept;
    // The start of the next edge is written only while one can follow; with every edge kept,
    // starts[count] would lie past the array. Starts are 1-based: a first blob of 40 words puts
    // the second at 41.
    if (e < count) {
      starts[kept] = starts[kept - 1] + edge[1];
      at += edge[1];
    }
  }
  if (kept == 1) {
    const int32_t* only = buffer + (starts[0] - 1);
    std::copy(only, only + only[1], curve);
  } else if (kept > 1) {
    void* params = nullptr;
    if (MemGet(1, 4 * (kept + 1), &params) != 0) return 0;
    const int32_t xform = 0;
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float length = -1;
    svc.buildComposite(&kept, starts, buffer, &xform, identity, &kCompany, static_cast<float*>(params), &length,
                       curve);
    MemGet(2, 0, &params);
  }
  return 0;
}

// Builds one cubic from two points and their directions. With keep 0 the caller's d0 and d1 are
// normalised in place; otherwise they are used at the length given. Coincident points give L = 0
// and so zero tangents.
extern "C" void SgmRefitSegmentHermite(int32_t keep, const double* p0, double* d0, const double* p1, double* d1,
                                       double* segment)
{
  double chord[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double L = Normalise3(chord);
  if (keep == 0) {
    Normalise3(d0);
    Normalise3(d1);
  }
  const double k0 = Dot3(d0, chord), k1 = Dot3(d1, chord);
  // The tangent length grows with the angle to the chord: L for a straight run (k = 1), 2L at a
  // right angle, where both branches meet, and 4L at k = -1, where the first formula would divide
  // by zero. A quarter circle of radius 1 has L = 1.414 and k = 0.707, which gives 1.657.
  auto factor = [L](double k) { return k >= 0 ? 2 * L / (k + 1) : (1 - k) * 2 * L; };
  // The lengths are crossed: the start tangent is scaled by the angle at the end, and the end
  // tangent by the angle at the start.
  const double f0 = factor(k1), f1 = factor(k0);
  for (int32_t c = 0; c < 3; ++c) {
    segment[4 * c] = p0[c];
    segment[4 * c + 1] = p1[c];
    segment[4 * c + 2] = d0[c] * f0;
    segment[4 * c + 3] = d1[c] * f1;
  }
}

extern "C" void SgmRefitSegmentProject(int32_t form, const double* segment, const double* point, double* dist,
                                       double* foot, double* tangent, double* t)
{
  double pc[16];
  if (form == 1)
    HermiteToPower(segment, pc);
  else
    std::copy(segment, segment + 16, pc);
  // Newton's method starts from the middle of the segment, so the foot returned is the one reached
  // from there, not the result of a search over several starts.
  double x = 0.5, q[3], q1[3], q2[3];
  for (int32_t pass = 1; pass <= 6; ++pass) {
    for (int32_t step = 0; step < 15; ++step) {
      PowerEval(pc, x, q, q1, q2);
      const double r[3] = {point[0] - q[0], point[1] - q[1], point[2] - q[2]};
      // This is the derivative of Q' . (point - Q), the function whose zero is the foot. A value
      // near zero is replaced so that the division stays finite.
      double den = Dot3(q2, r) - Dot3(q1, q1);
      if (std::abs(den) < 1e-12) den = 1e-12;
      const double h = Dot3(q1, r) / den;
      // Clamping keeps the foot on the segment; a point beyond an end gets that end and its
      // distance.
      x = std::clamp(x - h, 0.0, 1.0);
      if (std::abs(h) < 1e-8) break;
    }
    PowerEval(pc, x, q, q1, q2);
    const double r[3] = {point[0] - q[0], point[1] - q[1], point[2] - q[2]};
    *dist = Length3(r);
    std::copy(q, q + 3, foot);
    std::copy(q1, q1 + 3, tangent);
    *t = x;
    // The error along the unit tangent must be within 1e-6, or another pass continues from the
    // current t. A foot held at an end may never meet this, hence the limit of six passes; a
    // vanishing derivative also stops the search.
    const double speed = Length3(q1);
    if (pass < 6 && speed >= 1e-12 && std::abs((Dot3(q1, q) - Dot3(q1, point)) / speed) > 1e-6) continue;
    break; // a sixth pass keeps its values without the check
  }
  Normalise3(tangent);
}

// Modes 1 to 4 and 6 cover the row with segments, each grown as far as the tolerance allows; mode
// 5 only measures a single segment over the whole row. Directions are normalised in place in the
// caller's array.
extern "C" void SgmRefitCurveSegment(int32_t mode, double* points, double* tangents, int32_t n, void* a5, void* a6,
                                     void* a7, void* a8, void* a9, void* a10, void* a11)
{
  auto P = [&](int32_t i) { return points + 3 * int64_t{i}; };
  auto T = [&](int32_t i) { return tangents + 3 * int64_t{i}; };
  double seg[12], dist = 0, foot[3], unit[3], t = 0;
  if (mode == 5) {
    double* largest = static_cast<double*>(a5);
    int32_t* far = static_cast<int32_t*>(a6);
    double* smallest = static_cast<double*>(a7);
    int32_t* turn = static_cast<int32_t*>(a8);
    *largest = 0;
    *far = 1;
    *smallest = 1;
    *turn = 1;
    if (n < 3) return;
    SgmRefitSegmentHermite(0, P(0), T(0), P(n - 1), T(n - 1), seg);
    for (int32_t i = 1; i < n - 1; ++i) {
      SgmRefitSegmentProject(1, seg, P(i), &dist, foot, unit, &t);
      Normalise3(T(i));
      const double cosine = Dot3(T(i), unit);
      // Reported positions are 1-based, unlike the 0-based indices that modes 2, 3 and 4 write.
      if (dist > *largest) *largest = dist, *far = i + 1;
      if (cosine < *smallest) *smallest = cosine, *turn = i + 1;
    }
    return;
  }
  if (mode < 1 || mode > 6) return;
  int32_t* count = static_cast<int32_t*>(a7);
  const bool indices = mode == 2 || mode == 4;
  if (mode >= 2 && mode <= 4) static_cast<int32_t*>(a6)[0] = 0;
  *count = n > 1 ? 1 : 0;
  if (n < 2) return;
  const double tol = std::max(std::abs(*static_cast<double*>(a5)), kTinyTol);
  const double minCos = mode == 4 ? *static_cast<double*>(a8) : 0.0;
  // The angle is in radians and at least 0.01, so a zero limit does not reject rows over rounding.
  const double cosLimit = mode == 6 ? std::cos(std::max(*static_cast<double*>(a10), 0.01)) : 0.0;
  const int32_t* breaks = mode == 3 ? static_cast<const int32_t*>(a8) : nullptr;
  double* rows2 = mode == 6 ? static_cast<double*>(a8) : nullptr;
  double* dirs2 = mode == 6 ? static_cast<double*>(a9) : nullptr;
  auto P2 = [&](int32_t i) { return rows2 + 3 * int64_t{i}; };
  auto D2 = [&](int32_t i) { return dirs2 + 3 * int64_t{i}; };
  const int32_t last = n - 1;
  int32_t nextBreak = 0; // mode 3: first forced break above the segment start
  double seg2[12];
  // Tests whether one segment from s to e passes every interior point within the tolerance. Mode 4
  // also compares directions at the foot, and mode 6 compares a second row's vectors with its own
  // segment at the same t.
  auto fits = [&](int32_t s, int32_t e) {
    SgmRefitSegmentHermite(0, P(s), T(s), P(e), T(e), seg);
    if (mode == 6) SgmRefitSegmentHermite(0, P2(s), D2(s), P2(e), D2(e), seg2);
    for (int32_t i = s + 1; i < e; ++i) {
      SgmRefitSegmentProject(1, seg, P(i), &dist, foot, unit, &t);
      if (dist > tol) return false;
      if (mode == 4) {
        Normalise3(T(i));
        if (Dot3(unit, T(i)) < minCos) return false;
      }
      if (mode == 6) {
        double w[3], r[3] = {P2(i)[0], P2(i)[1], P2(i)[2]};
        HermiteAt(seg2, t, w);
        // A vector of practically no length has no direction to compare, so the candidate is
        // rejected.
        if (Normalise3(w) <= 1e-20) return false;
        Normalise3(r);
        if (Dot3(w, r) < cosLimit) return false;
      }
    }
    return true;
  };
  for (int32_t s = 0;;) {
    if (breaks)
      while (breaks[nextBreak] <= s)
        ++nextBreak;
    int32_t f = last;
    // Growth starts at s + 2 because neighbouring points have nothing between them to test. The
    // first failure ends it at e - 1, which is at least s + 1, so each round advances.
    for (int32_t e = s + 2;; ++e) {
      if (breaks && breaks[nextBreak] == s + 1) {
        f = s + 1;
        break;
      }
      if (e > last) {
        f = last;
        break;
      }
      if (!fits(s, e)) {
        f = e - 1;
        break;
      }
      // A forced break ends the segment even if a longer one would fit. With 10 points, breaks 4
      // and 9 and a wide tolerance, the segments are 0 to 4 and 4 to 9.
      if (breaks && breaks[nextBreak] == e) {
        f = e;
        break;
      }
    }
    const int32_t number = *count;
    if (indices) {
      static_cast<int32_t*>(a6)[number] = f;
    } else {
      // The segment is built again because seg may hold the longer candidate that has just failed.
      SgmRefitSegmentHermite(0, P(s), T(s), P(f), T(f), static_cast<double*>(a6) + 12 * int64_t{number - 1});
      if (mode == 6)
        SgmRefitSegmentHermite(0, P2(s), D2(s), P2(f), D2(f), static_cast<double*>(a11) + 12 * int64_t{number - 1});
    }
    if (mode == 3) {
      static_cast<int32_t*>(a9)[number - 1] = f;
      *static_cast<int32_t*>(a10) = number;
    }
    if (f == last) {
      // Mode 2 returns the number of indices, mode 4 the number of segments: one segment over 5
      // points writes 0 and 4 in both, with count 2 and 1.
      if (mode == 2) *count += 1;
      return;
    }
    *count += 1;
    // The next segment starts at the same point with the same direction, so neighbours join
    // without a corner.
    s = f;
  }
}
