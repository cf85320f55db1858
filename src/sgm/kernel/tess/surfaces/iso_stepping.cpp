// Stepping along one iso-parameter line of a surface: the double-precision
// walk of the geometry store for points alone, a single-precision adaptive
// body for points with tangents, parameters or both, and equal steps.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/db/float_eval.h"
#include "sgm/db/iso_stepping.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Walks a surface along one held parameter and records points, tangents or running parameters at
// steps fitted to the curvature. The points-only entry hands its walk to the shared
// double-precision stepper; the entries with tangents or parameters go through one common walker,
// which evaluates a trial point, shortens the step until the bend is acceptable, and then stores
// the point or lets it replace the one before. The last step's radius of curvature predicts the
// next step length. The equal-step entry uses no tolerance and evaluates a given number of points
// directly.
constexpr float kStartRadius = 2123.0f;
// Shortest parameter step, which also serves as the floor of the working tolerance and as the gap
// at which the last two parameters count as one.
constexpr float kStepFloor = 1e-5f;
// Bounds the list of dropped points that are checked again at each step; once it is full, the next
// point is stored whatever its distance from the line.
constexpr int32_t kDropped = 64;

struct Point {
  float x[3];
};

enum Outputs { kTangents = 2, kParams = 3, kPointsParams = 4 };

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// (u, v) of the running parameter t on the line.
void LineParams(int32_t direction, float fixed, float t, float& u, float& v) {
  // Direction 1 holds u and runs v; any other value holds v and runs u.
  u = direction == 1 ? fixed : t;
  v = direction == 1 ? t : fixed;
}

// Point and tangent along the running parameter at t (tangent divided by
// its length, taken as at least minLength); false when the evaluation fails.
bool EvalLine(const int32_t* surface, int32_t direction, float fixed, float t, float minLength, float* P, float* T,
              float* length) {
  float u = 0, v = 0;
  LineParams(direction, fixed, t, u, v);
  float r[12];
  int32_t st = 0;
  const int32_t level = 1;
  SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &st);
  // Only status 1 counts as a failure; other statuses pass, and the caller must judge a degenerate
  // tangent by the length.
  if (st == 1) return false;
  // The first derivatives follow point and normal: u at word 6, v at word 9. The one along the
  // running parameter is taken.
  const float* d = direction == 1 ? r + 9 : r + 6;
  *length = std::sqrt(Dot(d, d));
  // The floor prevents a division by zero. A derivative shorter than it gives a T shorter than
  // unit length.
  const float len = std::max(*length, minLength);
  for (int c = 0; c < 3; ++c) {
    P[c] = r[c];
    T[c] = d[c] / len;
  }
  return true;
}

// The caller's output arrays; entry k of each belongs to point k (1-based).
struct IsoOut {
  int32_t selector;
  float* points;
  float* tangents;
  float* params;
  void Store(int32_t k, const float* P, const float* T, float t) const {
    if (selector == kTangents || selector == kPointsParams) std::copy(P, P + 3, points + 3 * (k - 1));
    if (selector == kTangents) std::copy(T, T + 3, tangents + 3 * (k - 1));
    if (selector == kParams) params[k - 1] = t;
    if (selector == kPointsParams) params[k - 1] = t;
  }
  // Entry from moves into entry to.
  void Move(int32_t from, int32_t to) const {
    // Arrays the selector does not use are null, so one move serves all the output forms.
    if (points != nullptr) std::copy(points + 3 * (from - 1), points + 3 * from, points + 3 * (to - 1));
    if (tangents != nullptr) std::copy(tangents + 3 * (from - 1), tangents + 3 * from, tangents + 3 * (to - 1));
    if (params != nullptr) params[to - 1] = params[from - 1];
  }
};

// Distance of P from the line through Pm and Pn.
float OffLine(const float* P, const float* Pm, const float* Pn) {
  float a[3], b[3];
  for (int c = 0; c < 3; ++c) {
    a[c] = P[c] - Pm[c];
    b[c] = Pn[c] - Pm[c];
  }
  const float q = Dot(b, b);
  // When the two line points coincide there is no direction to measure from, and P counts as on
  // the line.
  if (q < 1e-20f) return 0;
  const float f = Dot(a, b) / q;
  float e[3];
  for (int c = 0; c < 3; ++c) e[c] = a[c] - f * b[c];
  return std::sqrt(Dot(e, e));
}

// The adaptive walk from t0 to t1. A count of 0 means bad arguments or a start that could not be
// evaluated; a later failure ends the walk but keeps the points stored so far.
void StepIso(int32_t selector, int32_t direction, float fixed, float t0, float t1, float tol,
             const int32_t* surface, int32_t capacity, const IsoOut& out, int32_t* count) {
  *count = 0;
  if (capacity < 2 || t0 > t1) return;
  const float T = std::max(std::fabs(tol), kStepFloor);
  // Tolerance 0.01 gives D = 0.04 - 0.0002 = 0.0398 and a first step h0 of 0.2; tolerance 0.1
  // reaches both caps, D = 0.25 and h0 = 0.34.
  const float a = T <= 1 ? 4 * T - 2 * T * T : 4 * T;
  const float D = std::min(a, 0.25f), D2 = 2 * D;
  const float h0 = std::clamp(20 * T, 0.05f, 0.34f);
  float h = h0, R = kStartRadius;

  float P[3], Tg[3], len = 0;
  if (!EvalLine(surface, direction, fixed, t0, 1e-10f, P, Tg, &len)) return;
  float t = t0;
  out.Store(1, P, Tg, t0);
  *count = 1;
  float Pm[3] = {0, 0, 0}; // the point stored before P
  Point gone[kDropped];    // the points dropped since Pm was stored
  int32_t dropped = 0;

  // A turn adds at most one point to the first, so the count cannot pass the capacity.
  for (int32_t step = 1; step < capacity; ++step) {
    int32_t retry = 0;
    bool sharp = false, last = false;
    float tn = t, Pn[3], Tn[3], Lc = 0, sinA = 0;
    for (;;) {
      tn = t + h;
      last = false;
      if (tn >= t1) {
        // A full step that would pass the end is halved first, so the rest is covered in two
        // similar steps, not a long one and a sliver. From 0.85 with step 0.2 and end 1, the next
        // point falls at 0.95.
        if (h == h0) h = h / 2;
        tn = t + h;
        if (tn >= t1) {
          tn = t1;
          last = true;
        }
      }
      if (!EvalLine(surface, direction, fixed, tn, 1e-20f, Pn, Tn, &len) || len < 1e-20f) goto tail;
      float chord[3];
      for (int c = 0; c < 3; ++c) chord[c] = Pn[c] - P[c];
      Lc = std::sqrt(Dot(chord, chord));
      if (Lc < 1e-20f) goto tail;
      const float cosA = Dot(Tg, Tn);
      sinA = 1 - cosA * cosA > 0 ? std::sqrt(1 - cosA * cosA) : 0;
      const float cosB = Dot(Tg, chord) / Lc;
      float ratio = 0;
      bool accept = false, turn = false;
      // The larger of two angles decides: tangent to chord, or tangent to new tangent. Its sine
      // times the chord length, over D or D2, tells how far the step is too long; 1 is just right.
      if (cosB <= cosA) {
        if (cosB >= 0.9999999f) {
          accept = true;
        } else {
          float s = 1 - cosB * cosB > 0 ? std::sqrt(1 - cosB * cosB) : 0;
          // Past a right angle the sine would fall again, so 1 - cos, which goes on growing to 2,
          // takes its place.
          if (cosB < 0) s = 1 - cosB;
          ratio = s * Lc / D;
          turn = cosB <= 0.7f;
        }
      } else if (cosA > 0.9999999f) {
        accept = true;
      } else {
        const float s = cosA < 0 ? 1 - cosA : sinA;
        ratio = s * Lc / D2;
        turn = cosA <= 0.5f;
      }
      if (accept) break;
      if (turn && !sharp) {
        sharp = true;
        // A strong turn cuts the step to a third or less, since the step is divided by the root of
        // the ratio. It also allows six more shortenings in place of the usual three, but only
        // once per point, so the loop must end.
        ratio = std::max(ratio, 9.0f);
        retry = -3;
      }
      // A step up to a tenth too long is taken, and so is one at the floor or one whose retries
      // are used up.
      if (ratio < 1.1f || h == kStepFloor) break;
      if (++retry > 3) break;
      h = std::max(h / std::sqrt(ratio), kStepFloor);
    }
    // A point on the line from the one before it to the new one is dropped,
    // as long as the points dropped before it stay within tol of that line.
    if (*count >= 2 && dropped < kDropped && OffLine(P, Pm, Pn) <= tol &&
        std::all_of(gone, gone + dropped, [&](const Point& q) { return OffLine(q.x, Pm, Pn) <= tol; })) {
      std::copy(P, P + 3, gone[dropped++].x);
      // The new point takes the slot of P, and Pm stays the far end of the line, so a straight run
      // ends up as its two end points.
      out.Store(*count, Pn, Tn, tn);
    } else {
      std::copy(P, P + 3, Pm);
      dropped = 0;
      ++*count;
      out.Store(*count, Pn, Tn, tn);
    }
    if (last) break;
    t = tn;
    std::copy(Pn, Pn + 3, P);
    std::copy(Tn, Tn + 3, Tg);
    float hn = h0;
    if (sinA > 4.472e-5f) {
      const float Rold = R;
      // Chord over sine of the turn approximates the radius of curvature. Very short chords would
      // make it unreliable, so the old radius is kept for them.
      if (Lc > 0.001f) R = std::fabs(Lc / sinA);
      const float q = Rold / R;
      // A radius that has jumped to about half or double is not a trend, and the extrapolation
      // below then starts from the new radius alone.
      const float Rprev = q > 1.9f || q < 0.55f ? R : Rold;
      const float Rx = std::max(2 * R - Rprev, 0.015f);
      // The wanted chord is the root of D2 times the radius. With D2 = 0.0796, radius 0.25 and a
      // step of 0.2 that gave a chord of 0.2, it is 0.141, so the next step is 0.141.
      hn = h * std::sqrt(D2 * Rx) / Lc;
      if (hn > h0) hn = h0;
    } else {
      R = kStartRadius;
    }
    // Growth is held to half as much again per point, so one flat stretch cannot make the walk
    // leap over a following bend.
    h = std::max(std::min(hn, 1.5f * h), kStepFloor);
  }
tail:
  if (*count <= 3) return;
  const int32_t n = *count;
  if (selector == kParams) {
    // With no points to compare, the parameters decide whether the last two entries are the same.
    if (std::fabs(out.params[n - 1] - out.params[n - 2]) <= kStepFloor) {
      out.Move(n, n - 1);
      --*count;
    }
    return;
  }
  const float* a1 = out.points + 3 * (n - 1);
  const float* a2 = out.points + 3 * (n - 2);
  const float d[3] = {a1[0] - a2[0], a1[1] - a2[1], a1[2] - a2[2]};
  // The end replaces its near twin, so the line still finishes at the last point reached.
  if (std::sqrt(Dot(d, d)) < 1e-4f) {
    out.Move(n, n - 1);
    --*count;
    for (int32_t k = 0; k < 3 * *count; ++k)
      if (std::fabs(out.points[k]) <= 1e-20f) out.points[k] = 1e-20f;
  }
}

} // namespace

extern "C" {

void SRF_TESS_ISO(const int32_t* direction, const float* fixed, const float* t0, const float* t1, const float* tol,
                  const int32_t* surface, const int32_t* capacity, float* points, int32_t* count) {
  double unused = 0;
  SgmSurfaceIsoStep(0, 1, surface, *direction, *fixed, *t0, *t1, *tol, *capacity, count, points, &unused);
}

void SRF_TESS_ISO_2(const int32_t* direction, const float* fixed, const float* t0, const float* t1, const float* tol,
                    const int32_t* surface, const int32_t* capacity, float* points, float* tangents,
                    int32_t* count) {
  StepIso(kTangents, *direction, *fixed, *t0, *t1, *tol, surface, *capacity, {kTangents, points, tangents, nullptr},
          count);
}

void SRF_TESS_ISO_3(const int32_t* direction, const float* fixed, const float* t0, const float* t1, const float* tol,
                    const int32_t* surface, const int32_t* capacity, float* params, int32_t* count) {
  StepIso(kParams, *direction, *fixed, *t0, *t1, *tol, surface, *capacity, {kParams, nullptr, nullptr, params},
          count);
}

void SRF_TESS_ISO_4(const int32_t* direction, const float* fixed, const float* t0, const float* t1, const float* tol,
                    const int32_t* surface, const int32_t* capacity, float* points, float* params, int32_t* count) {
  StepIso(kPointsParams, *direction, *fixed, *t0, *t1, *tol, surface, *capacity,
          {kPointsParams, points, nullptr, params}, count);
}

void SRF_TESS_ISO_5(const int32_t* direction, const float* fixed, const float* t0, const float* t1,
                    const int32_t* surface, const int32_t* count, float* points) {
  if (*count <= 1) return;
  // Both ends are included: 5 points from 0 to 1 are 0.25 apart. One point or fewer would divide
  // by zero or less, hence the return above.
  const float step = (*t1 - *t0) / static_cast<float>(*count - 1);
  const int32_t level = 0;
  for (int32_t i = 1; i <= *count; ++i) {
    const float t = *t0 + static_cast<float>(i - 1) * step;
    float u = 0, v = 0;
    LineParams(*direction, *fixed, t, u, v);
    int32_t st = 0;
    SgmEvalSurfaceFloat(surface, &u, &v, &level, points + 3 * (i - 1), &st);
    // The points from here on stay unwritten, and the caller gets no status.
    if (st == 1) return;
  }
}

} // extern "C"
