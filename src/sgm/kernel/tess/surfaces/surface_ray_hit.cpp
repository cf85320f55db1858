// The first hit of a ray on a surface: 25 coarse samples with a box, the
// two samples nearest the ray as Newton starts, and the ray reflected at
// each hit for the next pass.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/trim_inside_test.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Traces a ray from surface to surface by reflection. A preparing routine writes, for each set, 25
// records of point, normal and reach, plus a widened bounding box; the tracing routine needs both
// arrays filled beforehand. Each pass picks up to two samples near the ray, refines them by Newton
// steps in u and v, and keeps the hit closest to the start. The reflected ray then overwrites the
// caller's start and direction for the next pass, until nothing is hit or the point limit is
// reached.
constexpr float kTable[5] = {0.01f, 0.25f, 0.5f, 0.75f, 0.99f};
constexpr int32_t kSamples = 25, kRecord = 7;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const float* a, const float* b, float* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Sample k (1-based) of the parameter table.
void TableEntry(int32_t k, float& u, float& v) {
  // u changes slowest: sample 8 is u = 0.25, v = 0.5.
  u = kTable[(k - 1) / 5];
  v = kTable[(k - 1) % 5];
}

// A parameter stepped by d: carried over the seam when closed, else clamped.
float Step(float x, float d, bool closed) {
  // One wrap is enough, because the caller keeps each step below 0.75. From 0.95 a step of 0.1
  // gives 0.05 on a closed parameter and 1 on an open one.
  x = x + d;
  if (!closed) return std::clamp(x, 0.0f, 1.0f);
  if (x < 0) return x + 1;
  if (x > 1) return x - 1;
  return x;
}

struct Hit {
  // Far beyond the 1e11 test that tells a miss from a hit.
  float t = 4e11f;
  float p[3] = {}, n[3] = {};
  float u = 0, v = 0;
};

} // namespace

extern "C" {

void SRF_RAY_SAMPLES(const int32_t* sets, const int32_t* surface, const void*, float* samples, float* boxes) {
  for (int32_t s = 0; s < *sets; ++s) {
    float* box = boxes + 6 * s;
    for (int c = 0; c < 3; ++c) box[c] = 4e11f, box[3 + c] = -4e11f;
    for (int32_t k = 1; k <= kSamples; ++k) {
      float u0 = 0, v0 = 0;
      TableEntry(k, u0, v0);
      int32_t nu = 0, nv = 0;
      double unused = 0, uu = u0, vv = v0;
      TrmSfuvioo(1, surface, u0, v0, 1e-5, &nu, &nv, &unused, &uu, &vv);
      const float u = float(uu), v = float(vv);
      float r[21] = {};
      const int32_t level = 1;
      int32_t status = 0;
      SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &status);
      float* rec = samples + kRecord * (kSamples * s + k - 1);
      for (int c = 0; c < 3; ++c) {
        box[c] = std::min(box[c], r[c]);
        box[3 + c] = std::max(box[3 + c], r[c]);
        rec[c] = r[c];
      }
      if (status == 2) {
        // Status 2 leaves no usable normal, so a short one along z stands in for it.
        rec[3] = 0, rec[4] = 0, rec[5] = 1e-4f;
      } else {
        const float len = std::max(std::sqrt(Dot(r + 3, r + 3)), 1e-9f);
        for (int c = 0; c < 3; ++c) rec[3 + c] = r[3 + c] / len;
      }
      const float* pu = r + 6;
      const float* pv = r + 9;
      // The root is the length of pu + pv, so the reach is 0.16 of that; rounding could make the
      // sum slightly negative, hence the 0. The tracing routine uses it as the distance a point
      // may lie behind the start.
      rec[6] = 0.16f * std::sqrt(std::max(0.0f, Dot(pu, pu) + Dot(pv, pv) + 2 * Dot(pu, pv)));
    }
    for (int c = 0; c < 3; ++c) {
      // Widened by 2.5 percent per side, as the surface can bulge past its samples: 0 to 10
      // becomes -0.25 to 10.25.
      const float widen = 0.025f * (box[3 + c] - box[c]);
      box[c] -= widen;
      box[3 + c] += widen;
    }
  }
}

// The direction must come in with unit length, since distances along the ray are plain dot
// products with it. The points begin with the start itself, so a limit of 4 allows three hits.
void SRF_RAY_HIT(const int32_t* sets, const int32_t* surfaces, const int32_t* offsets, float* start,
                 float* direction, const int32_t* maxPoints, const float* samples, const float* boxes, int32_t* count,
                 float* points, float* uOut, float* vOut) {
  float fallbackU = 0.5f, fallbackV = 0.5f;
  *count = 1;
  for (int c = 0; c < 3; ++c) points[c] = start[c];
  const int32_t total = kSamples * *sets;
  for (;;) {
    Hit hit;
    float dmin = 4e11f;
    const bool closedU = surfaces[22] != 0, closedV = surfaces[23] != 0;
    int32_t nearest[2] = {0, 0};
    const int32_t two = 2, everySet = 1;
    PT_SET_NEAREST(start, direction, &total, samples, boxes, &two, nearest, &everySet);
    std::vector<bool> done(size_t(*sets) + 1, false);
    for (int32_t index : nearest) {
      if (index <= 0 || index > total) continue;
      // Sample numbers run through all the sets from 1: number 32 is sample 7 of set 2.
      const int32_t s = (index - 1) / kSamples + 1, k = index - kSamples * (s - 1);
      // The other start already found a hit on this set.
      if (done[s]) continue;
      const int32_t* surface = surfaces + offsets[s - 1] - 1;
      const bool face = SgmBlobIsFace(surface) == 1;
      const float R = samples[kRecord * (index - 1) + 6];
      float u = 0, v = 0;
      TableEntry(k, u, v);
      float eps = 0, sPrev = 0, dPrev = 0;
      for (int32_t e = 0; e < 25; ++e) {
        float r[21] = {};
        const int32_t level = 1;
        int32_t status = 0;
        SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &status);
        if (status == 1) break;
        const float* P = r;
        const float* pu = r + 6;
        const float* pv = r + 9;
        float M[3];
        Cross(pu, pv, M);
        const float W[3] = {P[0] - start[0], P[1] - start[1], P[2] - start[2]};
        const float t = Dot(direction, W);
        const float w2 = Dot(W, W);
        // The tolerance is set once, as a fraction of the distance from the ray's start to the
        // first point.
        if (e == 0) eps = 1e-5f * std::sqrt(w2);
        // Gives up when the point lies behind the start by more than the reach, or on the start
        // itself, as just after a reflection.
        if (t <= -R || w2 < 1e-9f) break;
        const float off[3] = {W[0] - t * direction[0], W[1] - t * direction[1], W[2] - t * direction[2]};
        const float d = std::sqrt(Dot(off, off));
        // Remembers the closest approach of this pass, whose parameters are returned if nothing is
        // hit.
        if (d < dmin) {
          dmin = d;
          fallbackU = u;
          fallbackV = v;
        }
        const float den = Dot(direction, M);
        // The ray runs along the tangent plane, and the Newton step would divide by almost zero.
        if (std::fabs(den) <= 1e-6f) break;
        if (d <= eps) {
          // Leaving the set unmarked lets the second start still try it.
          if (face && status < -10) break;
          done[s] = true;
          if (t > 1e-6f && t < hit.t) {
            hit.t = t;
            for (int c = 0; c < 3; ++c) hit.p[c] = P[c];
            const float lm = std::sqrt(Dot(M, M));
            for (int c = 0; c < 3; ++c) hit.n[c] = M[c] / lm;
            hit.u = u;
            hit.v = v;
          }
          break;
        }
        float a[3], b[3];
        Cross(pv, W, a);
        Cross(pu, W, b);
        // Solves for the point of the tangent plane that lies on the ray, by triple products over
        // the common determinant.
        float du = Dot(direction, a) / den, dv = -Dot(direction, b) / den;
        const float S = std::fabs(du) + std::fabs(dv);
        // Neither the step size nor the distance changes any more, so the search is stuck away
        // from the ray.
        if (std::fabs(S - sPrev) < 0.001f && std::fabs(d - dPrev) / d < 0.001f) break;
        // Long steps are scaled to a total of 0.3 with their direction kept: 0.6 and 0.6 become
        // 0.15 and 0.15.
        if (S >= 0.75f) {
          du = du * (0.3f / S);
          dv = dv * (0.3f / S);
        }
        u = Step(u, du, closedU);
        v = Step(v, dv, closedV);
        dPrev = d;
        sPrev = S;
      }
    }
    if (hit.t >= 1e11f) {
      *uOut = fallbackU;
      *vOut = fallbackV;
      return;
    }
    const float dn = Dot(direction, hit.n);
    float reflected[3];
    // Direction (0.6, 0, -0.8) on normal (0, 0, 1) becomes (0.6, 0, 0.8). The sign of the normal
    // does not matter, as it enters twice.
    for (int c = 0; c < 3; ++c) reflected[c] = direction[c] - 2 * dn * hit.n[c];
    const float lr = std::sqrt(Dot(reflected, reflected));
    for (int c = 0; c < 3; ++c) {
      // Normalized again so that rounding does not build up over many reflections.
      direction[c] = reflected[c] / lr;
      start[c] = hit.p[c];
    }
    *count += 1;
    for (int c = 0; c < 3; ++c) points[3 * (*count - 1) + c] = hit.p[c];
    *uOut = hit.u;
    *vOut = hit.v;
    if (*count >= *maxPoints) return;
  }
}

} // extern "C"
