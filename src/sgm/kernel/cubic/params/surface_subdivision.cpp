// Adaptive subdivision of a surface's parameter square: along one direction,
// five iso-curves at once (the other parameter at 0, 0.25, ..., 1) grow a
// step from their curvature and bracket it on the sagitta of the arc through
// both ends, until every row is within the tolerance.
#include <algorithm>
#include <cmath>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// Row j fixes the other parameter at 0.25 * j, so five rows reach from 0 to 1; another count needs
// another factor in Eval.
constexpr int32_t kRows = 5;
// Seven vectors of three floats; the code below reads the point at 0, the normal at 3, first
// derivatives at 6 and 9 and second derivatives at 12 and 15.
constexpr int32_t kBlock = 21;
constexpr int32_t kParametricBiCubic = 1009;
constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kCatiaSurface = 1020;

// One row's evaluation block (N and T made unit), speed and radius.
struct Row {
  float e[kBlock];
  float L;
  float rho;
};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const float* a) { return std::sqrt(Dot(a, a)); }

// start holds the five rows at the last accepted parameter. trial is working space: each search
// leaves its row at the last parameter it tried, which need not be the one chosen.
struct Subdivision {
  const int32_t* blob;
  int32_t d;
  float tol;
  Row start[kRows];
  Row trial[kRows];

  // Row j (0-based) at split parameter t; false when the evaluation failed.
  bool Eval(int32_t j, float t, Row& r) const {
    const float other = 0.25f * static_cast<float>(j);
    const float u = d == 1 ? t : other, v = d == 1 ? other : t;
    const int32_t level = 3;
    int32_t status = 0;
    SgmEvalSurfaceFloat(blob, &u, &v, &level, r.e, &status);
    if (status == 1) return false;
    float* n = r.e + 3;
    // The floors of 1e-6 in this function keep a vanishing normal, speed or curvature from
    // dividing by zero.
    const float nn = std::max(Norm(n), 1e-6f);
    for (int c = 0; c < 3; ++c) n[c] /= nn;
    float* T = r.e + (d == 1 ? 6 : 9);
    const float* S = r.e + (d == 1 ? 12 : 15);
    r.L = std::max(Norm(T), 1e-6f);
    // The radius is |T|^3 / |T x S| and needs T at its full length, so T is made unit only
    // afterwards. A straight row of speed 1 gets the radius 1e6.
    const float x[3] = {T[1] * S[2] - T[2] * S[1], T[2] * S[0] - T[0] * S[2], T[0] * S[1] - T[1] * S[0]};
    const float L3 = r.L * r.L * r.L;
    r.rho = L3 / std::max(Norm(x), 1e-6f);
    for (int c = 0; c < 3; ++c) T[c] /= r.L;
    return true;
  }
  bool EvalAll(float t, Row* rows) const {
    for (int32_t j = 0; j < kRows; ++j)
      if (!Eval(j, t, rows[j])) return false;
    return true;
  }
  const float* Tan(const Row& r) const { return r.e + (d == 1 ? 6 : 9); }
};

// Rounding can carry the dot product of two unit vectors past 1, where acos gives NaN; nearly
// parallel vectors also count as exactly parallel.
float Snap(float c) { return c < -0.99999f ? -1.0f : c > 0.99999f ? 1.0f : c; }

enum class Outcome { Done, Accept, Failed };

// The bracketing search of one row from p0; Done leaves the row's parameter
// in t, Accept the parameter to accept at once in t.
Outcome SearchRow(Subdivision& sd, int32_t j, float p0, float& t) {
  const float tol = sd.tol;
  const Row& s = sd.start[j];
  Row& tr = sd.trial[j];
  const float rho = std::max(s.rho, 1e-6f);
  // An arc of radius rho and half angle theta has the sagitta rho * (1 - cos(theta)); this solves
  // it for a sagitta of tol. The clamp covers a radius below tol / 2.
  const float theta = std::acos(std::clamp(1.0f - tol / rho, -1.0f, 1.0f));
  // Arc length 2 * rho * theta over the speed gives the parameter step. With rho 1, tol 0.0005 and
  // speed 1, theta is about 0.0316 and the step 0.063. A theta of 0 means that tol / rho vanished
  // in float, so the largest step is taken.
  const float step = theta == 0 ? 0.1f : std::clamp(2.0f * rho * theta / s.L, 0.001f, 0.1f);
  if (step <= 0.001f) {
    t = p0 + 0.001f;
    return Outcome::Accept;
  }
  t = std::min(p0 + step, 1.0f);
  float lo = 0, hi = 0;
  // At most eleven evaluations: i is 0 only for the first guess, and later rounds narrow the
  // bracket lo to hi.
  for (int32_t i = 0; i <= 10;) {
    if (!sd.Eval(j, t, tr)) return Outcome::Failed;
    float D[3];
    for (int c = 0; c < 3; ++c) D[c] = tr.e[c] - s.e[c];
    // Distance of the trial point from the tangent plane at the start. For a small arc bending
    // along the normal it is about four times the sagitta, hence the factors 0.25 and 4 below.
    const float dev = std::fabs(Dot(D, s.e + 3));
    const float chord = std::max(Norm(D), 1e-6f);
    for (float& x : D) x /= chord;
    const float c1 = Snap(Dot(D, sd.Tan(s))), c2 = Snap(Dot(D, sd.Tan(tr)));
    // On a circular arc the chord makes half the central angle with each end tangent, so the sum
    // is the central angle. The sagitta is then R * (1 - cos(phi / 2)) with R = (chord / 2) /
    // sin(phi / 2); chord 1 and phi / 2 of 30 degrees give h = 0.134.
    float phi = std::acos(c1) + std::acos(c2);
    if (phi < 1e-6f) phi = 0;
    const float sn = std::sin(phi / 2);
    const float h = std::fabs(sn) < 1e-6f ? 0.0f : (1 - std::sqrt(1 - sn * sn)) * (chord / 2) / sn;
    const float r1 = h / tol, r2 = dev * 0.25f / tol;
    // A NaN fails the comparisons, so it is tested by name and makes the step shrink; it also
    // fails the 1.1 test that would end the search.
    const bool tooFar = h >= tol || dev > 4 * tol || std::isnan(h) || std::isnan(dev);
    if (tooFar) {
      if (r1 <= 1.1f && r2 <= 1.1f) return Outcome::Done;
      if (i == 0) {
        lo = p0;
        hi = t;
        const float s2 = std::clamp(0.9f * (t - p0), 0.001f, 0.1f);
        i = 1;
        if (s2 <= 0.001f) {
          t = p0 + 0.001f;
          return Outcome::Accept;
        }
        t = std::min(p0 + s2, 1.0f);
      } else {
        // t was too far, so the answer lies between lo and t; once that gap is down to 0.001 the
        // search stops halving.
        hi = t;
        if (t - lo <= 0.001f) {
          t = lo + 0.001f;
          return Outcome::Accept;
        }
        t = std::min((lo + t) / 2, 1.0f);
        ++i;
      }
    } else {
      if (t >= 0.999f) {
        t = 1;
        return Outcome::Done;
      }
      if (r1 >= 0.9f && r2 >= 0.9f) return Outcome::Done;
      if (i == 0) {
        lo = t;
        hi = 1;
        // The first guess was short of the tolerance, so a longer step of at least 0.1 is tried,
        // with 1 as the upper end of the bracket.
        const float s2 = std::max(1.1f * (t - p0), 0.1f);
        i = 1;
        t = std::min(p0 + s2, 1.0f);
      } else {
        lo = t;
        if (hi - t <= 0.001f) {
          t = lo + 0.001f;
          return Outcome::Accept;
        }
        // On a flat row the halving runs 0.1, 0.55, 0.775 and so on to 0.986; the next value,
        // 0.993, is within 0.01 of the end and becomes 1.
        t = std::min((t + hi) / 2, 1.0f);
        if (std::fabs(1 - t) <= 0.01f) t = 1;
        ++i;
      }
    }
  }
  // When the rounds run out, t is the last value proposed and has not been evaluated.
  return Outcome::Done;
}

// The adaptive list into params(1..n); status 0, 1 or -1.
int32_t Adaptive(Subdivision& sd, int32_t cap, float* params, int32_t& n) {
  // The caller passes n as 1, which counts this leading 0.
  params[0] = 0;
  if (!sd.EvalAll(0, sd.start)) return 1;
  if (cap >= 2) {
    for (int32_t k = 2; k <= cap; ++k) {
      const float p0 = params[n - 1];
      float p = 10000;
      for (int32_t j = 0; j < kRows; ++j) {
        float t = 0;
        const Outcome o = SearchRow(sd, j, p0, t);
        if (o == Outcome::Failed) return 1;
        if (o == Outcome::Accept) {
          p = t;
          break;
        }
        // The five rows share one list, so the shortest of their steps is the one that suits them
        // all.
        p = std::min(p, t);
      }
      params[n++] = p;
      if (p == 1) return 0;
      // The searches left the trial rows at differing parameters, so all five are evaluated again
      // at p before they become the new start.
      if (!sd.EvalAll(p, sd.trial)) return 1;
      if (p >= 0.999f) return 0;
      std::copy(sd.trial, sd.trial + kRows, sd.start);
    }
  }
  // Reached when the capacity is used up; -1 marks a list that stops before 1.
  return params[n - 1] != 1 ? -1 : 0;
}

// Moves the second and the next-to-last values off short end intervals.
void EvenEnds(float* p, int32_t n) {
  if (n <= 3) return;
  // Relies on p[0] being 0: the values 0, 0.01, 0.1 become 0, 0.05, 0.1. With four values the test
  // at the far end already sees the moved p[1].
  if (3 * (p[1] - p[0]) <= p[2] - p[1]) p[1] = p[2] * 0.5f;
  if (3 * (p[n - 1] - p[n - 2]) <= p[n - 2] - p[n - 3]) p[n - 2] = (p[n - 1] + p[n - 3]) * 0.5f;
}

bool SwapCode(int32_t code) { return code == 1 || code == 3 || code == 5 || code == 6; }

// The patch-count list of a CatiaSurface when it is finer than the adaptive
// one and fits the capacity.
void CatiaRule(const int32_t* blob, const int32_t* surface, int32_t d, bool b, int32_t cap, float* params,
               int32_t& n) {
  // Two exchanges of u and v, one from the trimmed surface and one from the surface inside it,
  // cancel each other.
  bool swap = SwapCode(blob[4]);
  if (surface != blob && SwapCode(surface[4])) swap = !swap;
  const int32_t* tail = surface + surface[5] - 1;
  const int32_t m = (d == 1) != swap ? tail[0] : tail[1];
  // m patches have m + 1 boundaries; with fewer of those than adaptive values, the adaptive list
  // stays.
  if (m + 1 < n) return;
  const int32_t count = 2 * m + 1;
  if (count > cap || count < 2) return;
  const float last = static_cast<float>(count - 1);
  // Interior values are shifted by half a spacing, or by 0.001 when b is set. For m = 4 there are
  // 9 values: 0, 0.1875, 0.3125, up to 0.9375, then 1.
  const float half = 0.5f / last;
  params[0] = 0;
  for (int32_t i = 2; i < count; ++i) {
    const float q = static_cast<float>(i - 1) / last;
    params[i - 1] = b ? q + 0.001f : q + half;
  }
  params[count - 1] = 1;
  n = count;
}

// Writes one direction's list to params. Status is 0 for a complete list, 1 for a failed
// evaluation or a d other than 1 or 2, and -1 when the capacity is too small.
void SubdivideOne(const int32_t* blob, int32_t d, float tol, int32_t cap, float* params, int32_t* n,
                  int32_t* status, bool b) {
  if (cap < 1) {
    *n = 0;
    *status = -1;
    return;
  }
  if (b && blob[0] == kParametricBiCubic) {
    params[0] = 0;
    *n = 1;
    *status = -1;
    if (cap < 2) return;
    params[1] = 1;
    *n = 2;
    *status = 0;
    return;
  }
  const int32_t* surface = blob;
  // Word 5 and the words it leads to are 1-based positions. The surface found here only decides on
  // the patch-count rule; the evaluation still goes through blob.
  if (blob[0] == kTrimmedSurface) {
    const int32_t* tail = blob + blob[5] - 1;
    surface = tail + tail[1] - 1;
  }
  int32_t count = 1;
  int32_t st = 1;
  if (d == 1 || d == 2) {
    Subdivision sd{blob, d, tol, {}, {}};
    st = Adaptive(sd, cap, params, count);
    if (st == 0) EvenEnds(params, count);
  }
  // The rule may replace the list, but the status stays that of the adaptive pass.
  if (surface[0] == kCatiaSurface) CatiaRule(blob, surface, d, b, cap, params, count);
  *n = count;
  *status = st;
}

void SubdivideBoth(const int32_t* blob, float tol, int32_t cap, int32_t* nu, int32_t* nv, float* params,
                   int32_t* status, bool b) {
  int32_t n = 0;
  SubdivideOne(blob, 1, tol, cap, params, &n, status, b);
  if (*status != 0) return;
  *nu = n;
  // The v list starts right after the last u value and gets only the capacity that u left. If
  // either direction fails, its count is not stored.
  SubdivideOne(blob, 2, tol, cap - n, params + n, &n, status, b);
  if (*status != 0) return;
  *nv = n;
}

} // namespace

extern "C" {

void SRF_SUBDIVIDE_A(const int32_t* surface, const int32_t* d, const float* tol, const int32_t* cap, float* params,
                     int32_t* n, int32_t* status) {
  SubdivideOne(surface, *d, *tol, *cap, params, n, status, false);
}
// Unlike SRF_SUBDIVIDE_A, a ParametricBiCubic gets just 0 and 1, and patch-count values are
// shifted by 0.001.
void SRF_SUBDIVIDE_B(const int32_t* surface, const int32_t* d, const float* tol, const int32_t* cap, float* params,
                     int32_t* n, int32_t* status) {
  SubdivideOne(surface, *d, *tol, *cap, params, n, status, true);
}
// cap is the total for both lists together, not for each.
void SRF_SUBDIVIDE_UV(const int32_t* surface, const float* tol, const int32_t* cap, int32_t* nu, int32_t* nv,
                      float* params, int32_t* status) {
  SubdivideBoth(surface, *tol, *cap, nu, nv, params, status, false);
}
void SRF_SUBDIVIDE_UV_X(const int32_t* surface, const float* tol, const int32_t* cap, int32_t* nu, int32_t* nv,
                        float* params, int32_t* status) {
  SubdivideBoth(surface, *tol, *cap, nu, nv, params, status, true);
}

} // extern "C"
