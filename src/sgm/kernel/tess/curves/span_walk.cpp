// The adaptive span walk: trial steps tested against the tangents at both
// ends of the chord, points on the chord of their neighbours dropped, the
// step sized from a running estimate of the curvature radius. Everything in
// single precision.
#include "sgm/kernel/tess/curves/span_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tess {

namespace {

constexpr float kStepCap = 0.34f;
constexpr float kStraightRadius = 2123.0f;
constexpr float kStraightSine = 4.472e-5f;
constexpr float kAcceptCosine = 0.9999999f;
constexpr float kZero = 1e-20f;

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Copy3(const float* a, float* b) { std::memcpy(b, a, 3 * sizeof(float)); }

} // namespace

void SpanOutput::write(int32_t slot, const float* p, const float* t, float param, const float* uvs) const {
  if (points) Copy3(p, points + 3 * slot);
  if (tangents) Copy3(t, tangents + 3 * slot);
  if (records) {
    Copy3(p, records + 6 * slot);
    Copy3(t, records + 6 * slot + 3);
  }
  if (params) params[slot] = param;
  if (uv) {
    uv[2 * slot] = uvs[0];
    uv[2 * slot + 1] = uvs[1];
  }
}

void SpanOutput::copy(int32_t from, int32_t to) const {
  if (points) Copy3(points + 3 * from, points + 3 * to);
  if (tangents) Copy3(tangents + 3 * from, tangents + 3 * to);
  if (records) std::memcpy(records + 6 * to, records + 6 * from, 6 * sizeof(float));
  if (params) params[to] = params[from];
  if (uv) {
    uv[2 * to] = uv[2 * from];
    uv[2 * to + 1] = uv[2 * from + 1];
  }
}

void SpanOutput::shiftUp(int32_t first, int32_t last) const {
  const auto move = [&](float* a, int32_t w) {
    if (a && last > first) std::memmove(a + w * (first + 1), a + w * first, sizeof(float) * w * (last - first));
  };
  move(points, 3);
  move(tangents, 3);
  move(records, 6);
  move(params, 1);
  move(uv, 2);
}

SpanOutput SpanOutput::advanced(int32_t n) const {
  SpanOutput o;
  o.points = points ? points + 3 * n : nullptr;
  o.tangents = tangents ? tangents + 3 * n : nullptr;
  o.records = records ? records + 6 * n : nullptr;
  o.params = params ? params + n : nullptr;
  o.uv = uv ? uv + 2 * n : nullptr;
  return o;
}

const float* SpanOutput::pointAt(int32_t slot) const {
  if (points) return points + 3 * slot;
  if (records) return records + 6 * slot;
  return nullptr;
}

float ParabolaDeviation(const float* a, const float* b, const float* c, float s, float guard) {
  const float r = 1.0f - s;
  if (!(std::fabs(r) > guard) || std::fabs(s) < kZero) return 0.0f;
  const float rs = r * s;
  float q[3];
  for (int i = 0; i < 3; ++i) q[i] = b[i] / rs - a[i] / s - c[i] / r;
  return 0.25f * std::sqrt(Dot(q, q));
}

int32_t SpanFinish(int32_t count, int32_t maxcount, const SpanOutput& out) {
  if (count > 3 && count != maxcount) {
    bool merge;
    if (out.params) {
      merge = std::fabs(out.params[count - 1] - out.params[count - 2]) <= 0.001f;
    } else {
      const float* a = out.pointAt(count - 1);
      const float* b = out.pointAt(count - 2);
      float e[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
      merge = std::sqrt(Dot(e, e)) < 1e-4f;
    }
    if (merge) {
      out.copy(count - 1, count - 2);
      --count;
    }
  }
  return count < 2 ? 0 : count;
}

int32_t SpanWalk(float t0, float t1, float tol, const SpanSource& source, int32_t maxcount, const SpanOutput& out,
                 const float* p0, const float* d0, const float* uv0) {
  const float tolE = std::max(std::fabs(tol), 1e-5f);
  const float fraction = std::min(std::max(20.0f * tolE, 0.05f), kStepCap);
  const float tol4 = 4.0f * tolE, tol8 = 8.0f * tolE;
  float h = fraction, previousStep = fraction, minStep = 1e-5f;
  float R = kStraightRadius, Rp = 0.0f, RpSaved = 0.0f;
  int32_t steps = 1;

  float P0[3], T0[3], Pprev[3] = {}, Tprev[3] = {};
  Copy3(p0, P0);
  const float len0 = std::max(std::sqrt(Dot(d0, d0)), 1e-10f);
  for (int i = 0; i < 3; ++i) T0[i] = d0[i] / len0;
  out.write(0, P0, T0, t0, uv0);
  int32_t count = 1;
  float t = t0;

  for (;;) {
    float P1[3], D1[3], T1[3], uv1[2] = {0, 0};
    float tn = t, sinA = 0.0f, D = 0.0f;
    bool largeTurn = false, final = false;
    float previous = previousStep;
    int32_t retries = 0;
    for (;;) {
      tn = t + h;
      if (tn >= t1) {
        if (h == fraction) h *= 0.5f;
        if (h > 2.0f * previous) h *= 0.5f;
        tn = t + h;
        if (tn >= t1) {
          tn = t1;
          final = true;
        }
      }
      if (!source(tn, P1, D1, uv1)) return SpanFinish(count, maxcount, out);
      const float len = std::sqrt(Dot(D1, D1));
      if (len < kZero) return SpanFinish(count, maxcount, out);
      for (int i = 0; i < 3; ++i) T1[i] = D1[i] / len;
      const float c[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
      D = std::sqrt(Dot(c, c));
      if (D < kZero) {
        sinA = 0.0f;
        break;
      }
      const float cosA = Dot(T0, T1);
      const float sin2 = 1.0f - cosA * cosA;
      sinA = sin2 > 0.0f ? std::sqrt(sin2) : 0.0f;
      const float u[3] = {c[0] / D, c[1] / D, c[2] / D};
      const float cm = std::max(Dot(T0, u), Dot(T1, u));
      float ratio, s;
      bool large;
      if (cosA < cm) {
        if (cosA > kAcceptCosine) break;
        s = cosA < 0.0f ? 1.0f - cosA : sinA;
        ratio = s * D / tol8;
        large = cosA <= 0.5f;
      } else {
        if (cm >= kAcceptCosine) break;
        const float sm2 = 1.0f - cm * cm;
        s = cm < 0.0f ? 1.0f - cm : (sm2 > 0.0f ? std::sqrt(sm2) : 0.0f);
        ratio = s * D / tol4;
        large = cm <= 0.7f;
      }
      if (large && !largeTurn) {
        ratio = std::max(ratio, 9.0f);
        retries = -3;
        largeTurn = true;
      }
      if (ratio < 1.1f || h == minStep) break;
      if (++retries > 3) break;
      previous = h;
      h = std::max(minStep, h / std::sqrt(ratio));
      final = false;
    }

    if (count >= 2) {
      const float e[3] = {P1[0] - Pprev[0], P1[1] - Pprev[1], P1[2] - Pprev[2]};
      const float L2 = Dot(e, e);
      float dev = 0.0f;
      if (L2 >= kZero) {
        const float f[3] = {P0[0] - Pprev[0], P0[1] - Pprev[1], P0[2] - Pprev[2]};
        dev = ParabolaDeviation(Pprev, P0, P1, Dot(f, e) / L2, minStep);
      }
      if (tol >= dev) {
        Copy3(Pprev, P0);
        Copy3(Tprev, T0);
        --count;
        Rp = RpSaved;
      }
    }
    if (count == maxcount) return SpanFinish(count, maxcount, out);
    out.write(count, P1, T1, tn, uv1);
    ++count;
    if (final) return SpanFinish(count, maxcount, out);
    Copy3(P0, Pprev);
    Copy3(T0, Tprev);
    Copy3(P1, P0);
    Copy3(T1, T0);
    t = tn;
    previousStep = h;

    RpSaved = Rp;
    Rp = R;
    float m;
    if (sinA - kStraightSine > 0.0f) {
      if (D > 0.001f) R = std::fabs(D / sinA);
      if (Rp / R > 1.9f || Rp / R < 0.55f) Rp = R;
      const float E = std::max(2.0f * R - Rp, 0.015f);
      const float hR = h * std::sqrt(8.0f * tolE * E) / std::max(D, kZero);
      m = std::min(hR, fraction);
    } else {
      R = kStraightRadius;
      m = fraction;
    }
    h = std::max(minStep, std::min(1.5f * h, m));
    if (++steps > 5000) return SpanFinish(count, maxcount, out);
    if (steps == 1000 || steps == 2000) minStep *= 10.0f;
  }
}

} // namespace tess
