// The scan of one iso-parameter line for seeds: samples walk along the line,
// sign changes of the distance to the other operand are refined into
// crossings, close passes between samples are looked at by halving, and
// stretches lying on the other operand become contact runs.
#include <algorithm>
#include <cmath>
#include <functional>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/curve_tracing.h"
#include "sgm/kernel/intersect/trace_step_common.h"
#include "sgm/kernel/intersect/tracing_words.h"

using namespace sgm_trace;

namespace {

// Walks a parameter s from 0 to 1 along a line of constant u or v on a surface and stores where
// that line meets a second surface or a plane. The two exported routines fill a ScanOps with
// lambdas for their operand and pass it to Scan, which chooses the steps and decides when to
// refine, halve or follow a contact. Scan and the lambdas share the caller's count: a record
// writes at slot *count, and Scan raises count when it returns true. Scan stops at kRoom results,
// so seeds and tangency need room for ten entries.
constexpr int32_t kRoom = 10;

// One sample of the line: its point, derivative along the line and normal,
// and the offset D to the other operand with that operand's normal there.
struct Sample {
  // D runs from P to the foot on the other operand, so its length is the distance and it vanishes
  // where the line meets that operand.
  V3 P, T, N, D, No;
  float a = -1.0f, b = -1.0f; // foot parameters on another surface
};

struct ScanOps {
  // Counts advances along the line; halvings and steps through a contact go uncounted.
  int mostSamples;
  float mostStep;
  float contactSine;
  // Samples the line at s (the foot search starting from the last foot).
  std::function<void(float, Sample&)> sample;
  // A crossing between s0 and s1: found, with the crossing value and foot.
  std::function<bool(float, float, float, float, float&, float&, float&)> crossing;
  // A contact run from s with the room left; s comes back.
  std::function<void(float&, float&, float&, int32_t)> contact;
  // Records a seed at s with the foot (a, b); false when taken back.
  std::function<bool(float, float, float)> record;
  // Steps through a contact after a seed.
  std::function<float(float, float)> through;
  // The line-end seed after a contact is left out.
  std::function<bool(float, float, float)> nearLast;
};

// A vector without length gives 1, so a degenerate normal reads as a clear crossing and not as a
// tangency.
double Sine(V3 a, V3 b) {
  const double la = Len(a), lb = Len(b);
  if (la <= 1e-20 || lb <= 1e-20) return 1.0;
  return Len(Cross(a, b)) / (la * lb);
}

void Scan(const ScanOps& ops, int32_t* count) {
  const float tol = SgmTracingWordsGet().TRACE_STEP_TOL;
  *count = 0;
  float s = 0.0f, s0 = 0.0f, h = 0.0f;
  // mode 1 means a seed was just recorded and the line may still be within tolerance of it, -1
  // that a contact run has just ended, 0 plain walking.
  int mode = 0, halvings = 0, samples = 0;
  bool havePrev = false, first = true;
  float dPrev = 0.0f, ePrev = 0.0f;
  V3 Dprev;
  Sample x, remembered;
  float rememberedS = 0.0f;
  // Halving and stepping through a contact continue without raising samples, so this bound is what
  // ends the loop if they keep repeating.
  for (int guard = 0; guard < 10000; ++guard) {
    ops.sample(s, x);
    const double lt = Len(x.T);
    // Where the line shrinks to a point there is no direction to walk in and base would divide by
    // nearly zero; the seeds found so far stand.
    if (lt < tol) return;
    // The shortest step: about 5 tol of length on the surface, turned into parameter by the speed
    // |T|.
    const float base = static_cast<float>(5.0 * tol / lt);
    const double dist = Len(x.D);
    bool clearPrev = false;
    float d = 0.0f, e = 0.0f;
    if (dist <= 0.1 * tol) {
      if (mode == 1) {
        // Still on the seed just recorded: move on without recording, or one meeting would yield
        // several seeds.
        s = ops.through(s, h);
        if (s >= 1.0f - tol) {
          if (!ops.nearLast(s, x.a, x.b) && *count < kRoom) {
            if (ops.record(s, x.a, x.b)) ++*count;
          }
          return;
        }
        continue;
      }
      const double ln = Len(x.N), lo = Len(x.No);
      // N x No is the direction in which the two operands meet. The product is small when the line
      // runs along that direction, and also when the normals are parallel; both are followed as a
      // contact run instead of stored as one point.
      const bool along =
          ln > 1e-20 && lo > 1e-20 && Len(Cross(x.T, Cross(x.N, x.No))) / (ln * lo) <= ops.contactSine;
      if (!along) {
        if (*count >= kRoom) return;
        if (ops.record(s, x.a, x.b)) {
          ++*count;
          mode = 1;
        }
        clearPrev = true;
      } else {
        float a = x.a, b = x.b;
        // The run adds its own seeds through the shared count and moves s to where it stopped, so
        // the room is worked out from the count before the call.
        ops.contact(s, a, b, kRoom - *count);
        if (*count >= kRoom) {
          *count = kRoom;
          return;
        }
        if (s >= 0.9999f) return;
        mode = -1;
        clearPrev = true;
      }
    } else {
      // d is the signed distance along the other normal and changes sign at a crossing; e is the
      // slope term, which changes sign where the line passes its closest point.
      d = static_cast<float>(Dot(x.D, x.No) / Len(x.No));
      e = static_cast<float>(Dot(x.D, x.T));
      if (mode == 1) mode = 0;
      if (!first && havePrev && dPrev != 0.0f) {
        if ((dPrev < 0.0f) != (d < 0.0f) && d != 0.0f) {
          float sc = 0.0f, a = 0.0f, b = 0.0f;
          if (ops.crossing(s0, s, dPrev, d, sc, a, b)) {
            if (*count >= kRoom) return;
            if (ops.record(sc, a, b)) {
              ++*count;
              mode = 1;
              // The walk resumes from the crossing, not from the sample beyond it, so a second
              // crossing in the same interval can still be found.
              s = sc;
            }
            clearPrev = true;
          }
        } else if (ePrev * e > -tol && Dot(Dprev, x.D) > 0.1 * dist * Len(Dprev)) {
          // No sign change, no closest point passed, and D turned by less than about 84 degrees
          // (cosine 0.1): nothing lies hidden between the two samples.
          halvings = 0;
        } else if (halvings < 4) {
          // A close pass may hide two crossings, so the interval is halved towards s0. With s0 =
          // 0.2 and s = 0.3 the samples are 0.25, 0.225, 0.2125 and 0.20625; the sample at 0.3 is
          // kept for resuming.
          if (halvings == 0) remembered = x, rememberedS = s;
          ++halvings;
          s = 0.5f * (s0 + s);
          continue;
        } else {
          // Four halvings showed nothing, so the walk goes on from the far sample, with d and e
          // computed again to match it.
          x = remembered, s = rememberedS, halvings = 0;
          d = static_cast<float>(Dot(x.D, x.No) / Len(x.No));
          e = static_cast<float>(Dot(x.D, x.T));
          if (s >= 1.0f) return;
        }
      }
    }
    // Advance.
    if (s >= 1.0f) return;
    if (++samples >= ops.mostSamples) return;
    s0 = s;
    const float hPrev = h;
    if (samples == 1 || mode == 1) {
      h = base;
    } else if (mode == -1) {
      mode = 0;
      h = 0.1f;
    } else {
      h = 0.1f;
      const double lp = Len(Dprev);
      // Secant guess of where the distance reaches zero: with hPrev = 0.02, a previous distance of
      // 0.4 and 0.3 now, h = 0.02 * 0.3 / 0.1 = 0.06, before the limits below.
      if (havePrev && dist < lp) h = static_cast<float>(-hPrev * dist / (dist - lp));
    }
    // The cap is applied last, so mostStep wins when base is larger.
    h = std::min(std::max(h, base), ops.mostStep);
    s = std::min(s0 + h, 1.0f);
    first = false;
    // After a seed or contact the old signs describe the far side of the meeting; comparing with
    // them would report the same crossing again.
    if (clearPrev) {
      havePrev = false, dPrev = 0.0f, ePrev = 0.0f;
    } else {
      havePrev = true, dPrev = d, ePrev = e;
    }
    Dprev = x.D;
  }
}

// Direction 1 holds u at t and runs along v; otherwise v is held and u runs.
void LineParams(int d, float t, float s, float* u, float* v) {
  if (d == 1)
    *u = t, *v = s;
  else
    *u = s, *v = t;
}

} // namespace

extern "C" {

void SSI_ISO_LINE_CROSSINGS(const int32_t* surface1, const int32_t* surface2, const int32_t* lineSurface,
                            const int32_t* direction, const float* t, int32_t* count, float* seeds,
                            int32_t* tangency) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  const int L = *lineSurface, dir = *direction;
  const int32_t* line = L == 1 ? surface1 : surface2;
  const int32_t* other = L == 1 ? surface2 : surface1;
  // The grid belongs to the surface projected onto, hence the index opposite to L.
  const int64_t grid = L == 1 ? w.SSI_GRID_2 : w.SSI_GRID_1;
  const bool noClamp = (L == 1 ? w.SSI_NO_CLAMP_1 : w.SSI_NO_CLAMP_2) == 1;
  const float tol = w.TRACE_STEP_TOL;
  // Captured by reference, so the foot survives from one sample to the next and starts the next
  // projection.
  float fa = -1.0f, fb = -1.0f;
  ScanOps ops;
  ops.mostSamples = 50;
  ops.mostStep = 0.05f;
  ops.contactSine = 0.05f;
  ops.sample = [&](float s, Sample& x) {
    float u, v, E[21] = {}, Q[21] = {}, res[12] = {};
    LineParams(dir, *t, s, &u, &v);
    const int32_t level = 1;
    int32_t st = 0;
    SgmEvalSurfaceFloat(line, &u, &v, &level, E, &st);
    SRF_PROJECT_POINT_R_2(E, other, &grid, &fa, &fb, res);
    SgmEvalSurfaceFloat(other, &fa, &fb, &level, Q, &st);
    x.P = Load(E + kP), x.N = Load(E + kN), x.T = Load(E + (dir == 1 ? kPv : kPu));
    x.D = Load(Q + kP) - x.P, x.No = Load(Q + kN), x.a = fa, x.b = fb;
  };
  ops.crossing = [&](float s0, float s1, float d0, float d1, float& sc, float& a, float& b) {
    int32_t found = 0;
    SSI_ISO_LINE_CROSSING_REFINE(surface1, surface2, lineSurface, direction, t, &s0, &s1, &d0, &d1, &a, &b, &sc,
                                 &found);
    return found == 1;
  };
  ops.contact = [&](float& s, float& a, float& b, int32_t room) {
    SSI_ISO_LINE_CONTACT_RUN(surface1, surface2, lineSurface, direction, t, &room, &s, &a, &b, seeds, count,
                             tangency);
  };
  ops.record = [&](float s, float a, float b) {
    float* seed = seeds + 4 * *count;
    const float sv = noClamp ? s : Clamp01(s);
    // A seed is u1, v1, u2, v2. For L = 2 and dir = 1, t goes to seed[2], s to seed[3], and the
    // foot a, b to seed[0] and seed[1].
    seed[2 * (L - 1) + (dir - 1)] = *t;
    seed[2 * (L - 1) + (2 - dir)] = sv;
    seed[L == 1 ? 2 : 0] = a, seed[L == 1 ? 3 : 1] = b;
    float E1[21] = {}, E2[21] = {};
    const int32_t level = 1;
    int32_t st = 0;
    SgmEvalSurfaceFloat(surface1, &seed[0], &seed[1], &level, E1, &st);
    SgmEvalSurfaceFloat(surface2, &seed[2], &seed[3], &level, E2, &st);
    const V3 N1 = Load(E1 + kN), N2 = Load(E2 + kN);
    // The slot is already written, but count does not rise, so the next record overwrites it.
    if (Len(N1) <= 1e-20 || Len(N2) <= 1e-20) return false;
    tangency[*count] = Sine(N1, N2) <= 0.05 ? 1 : 0;
    if (tangency[*count]) SSI_TANGENT_POINT_REFINE(surface1, surface2, &seed[0], &seed[1], &seed[2], &seed[3]);
    return true;
  };
  ops.through = [](float s, float h) { return s + h; };
  ops.nearLast = [&](float s, float a, float b) {
    if (*count < 1) return false;
    const float* last = seeds + 4 * (*count - 1);
    const int run = 2 * (L - 1) + (2 - dir), o = L == 1 ? 2 : 0;
    const float ds = s - last[run], da = a - last[o], db = b - last[o + 1];
    return ds * ds + da * da + db * db <= tol;
  };
  Scan(ops, count);
}

void SPI_ISO_LINE_CROSSINGS(const float* plane, const int32_t* direction, const float* t, const int32_t* surface,
                            int32_t* count, float* seeds, int32_t* tangency) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  const int dir = *direction;
  const bool noClamp = w.SPI_NO_CLAMP == 1;
  const float tol = w.TRACE_STEP_TOL, eps = w.SPI_MACHINE_EPS;
  const V3 n = Load(plane);
  ScanOps ops;
  ops.mostSamples = 100;
  ops.mostStep = 0.1f;
  ops.contactSine = 0.0175f;
  ops.sample = [&](float s, Sample& x) {
    float u, v, E[21] = {};
    LineParams(dir, *t, s, &u, &v);
    const int32_t level = 1;
    int32_t st = 0;
    SgmEvalSurfaceFloat(surface, &u, &v, &level, E, &st);
    x.P = Load(E + kP), x.N = Load(E + kN), x.T = Load(E + (dir == 1 ? kPv : kPu));
    // With a unit normal this is the offset from P to its foot on the plane, so no projection
    // search is needed.
    x.D = -(Dot(n, x.P) - plane[3]) * n, x.No = n;
  };
  ops.crossing = [&](float s0, float s1, float d0, float d1, float& sc, float&, float&) {
    int32_t found = 0;
    SPI_ISO_LINE_CROSSING_REFINE(plane, surface, direction, t, &s0, &s1, &d0, &d1, &sc, &found);
    return found == 1;
  };
  ops.contact = [&](float& s, float&, float&, int32_t room) {
    SPI_ISO_LINE_CONTACT_RUN(plane, surface, direction, t, &room, &s, seeds, count, tangency);
  };
  ops.record = [&](float s, float, float) {
    float* seed = seeds + 2 * *count;
    LineParams(dir, *t, noClamp ? s : Clamp01(s), &seed[0], &seed[1]);
    float E[21] = {};
    const int32_t level = 1;
    int32_t st = 0;
    SgmEvalSurfaceFloat(surface, &seed[0], &seed[1], &level, E, &st);
    const V3 N = Load(E + kN);
    if (Len(N) <= 1e-20) return false;
    tangency[*count] = (std::fabs(Len(N) - 1e-4) <= 1e-5 || Sine(N, n) <= 0.05) ? 1 : 0;
    return true;
  };
  // A step no longer than eps might leave s unchanged in single precision, so at least 2 eps is
  // added, held at 1.
  ops.through = [&](float s, float h) { return h > eps ? s + h : std::min(s + 2.0f * eps, 1.0f); };
  ops.nearLast = [&](float s, float, float) {
    if (*count < 1) return false;
    return std::fabs(s - seeds[2 * (*count - 1) + (dir == 1 ? 1 : 0)]) <= tol;
  };
  Scan(ops, count);
}

} // extern "C"
