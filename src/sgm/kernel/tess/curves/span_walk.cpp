// The adaptive span walk: trial steps tested against the tangents at both
// ends of the chord, points on the chord of their neighbours dropped, the
// step sized from a running estimate of the curvature radius. Everything in
// single precision.
//
// The tangent test and the three-point drop test only estimate the chord's
// deviation, and on a long span the estimates let chords grow past the
// tolerance; so every chord the walk keeps is also checked against the cubic
// through its ends and end derivatives, and is shortened until that stays
// within the tolerance. The walk runs to the span's end however many steps
// that takes: each step moves on by at least the minimum step.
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
// The share of the tolerance the step-size update aims at, so that few
// trials fail the cubic check.
constexpr float kStepAim = 0.8f;
// How far inside the span the cubic checks take the derivative at its ends.
constexpr float kInside = 1e-6f;
// The share of the tolerance the cubic checks accept, which leaves room for
// what the cubic model misses.
constexpr float kCheckAim = 0.98f;
// The cosine of the turn (0.25 rad) beyond which a chord's cubic model is
// refined at the chord's middle parameter.
constexpr float kModelCosine = 0.9689f;
// The share of the tolerance a step shortened by the cubic check aims at.
constexpr float kShortenAim = 0.9f;

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Copy3(const float* a, float* b) { std::memcpy(b, a, 3 * sizeof(float)); }

// A piece of the curve modelled by the cubic through its ends with its end
// derivatives: start point, end minus start, and the two derivatives
// already scaled by the parameter step.
struct Piece {
  const float* start;
  float c[3], a[3], b[3];
  Piece(float ta, const float* pa, const float* da, float tb, const float* pb, const float* db) : start(pa) {
    const float dt = tb - ta;
    for (int i = 0; i < 3; ++i) {
      c[i] = pb[i] - pa[i];
      a[i] = dt * da[i];
      b[i] = dt * db[i];
    }
  }
};

// The cubic Hermite weights, at eighths of a piece, of the end minus start
// and of the two scaled derivatives.
struct HermiteWeights {
  float c[8], a[8], b[8];
  constexpr HermiteWeights() : c(), a(), b() {
    for (int j = 0; j < 8; ++j) {
      const float s = 0.125f * float(j + 1), r = 1.0f - s;
      c[j] = s * s * (3.0f - 2.0f * s);
      a[j] = s * r * r;
      b[j] = -s * s * r;
    }
  }
};

// Four samples of a piece side by side: the eight eighths are two of these.
typedef float Lanes __attribute__((vector_size(16)));

constexpr Lanes Four(const float* w) { return Lanes{w[0], w[1], w[2], w[3]}; }

// The weights in lanes: index 0 the first four eighths, 1 the last four.
struct LaneWeights {
  Lanes c[2], a[2], b[2];
  constexpr explicit LaneWeights(const HermiteWeights& w)
      : c{Four(w.c), Four(w.c + 4)}, a{Four(w.a), Four(w.a + 4)}, b{Four(w.b), Four(w.b + 4)} {}
};
constexpr LaneWeights kWeights{HermiteWeights()};

// The largest distance of a piece's cubic from the line through origin
// along e: sampled at eighths of the piece, where the convex and the
// S-shaped cases peak within a few per cent. Each vector is reduced to its
// part across the line first, so that nothing of the size of the chord is
// cancelled. The eighths run four at a time, each with the arithmetic of a
// sample on its own. Where the line starts at the piece's start
// (kFromStart), the start's part across it is zero, and where the line runs
// along the piece's own chord (kOwnChord) so is the chord's: their terms
// are left out, which changes no value.
template <bool kFromStart = false, bool kOwnChord = false>
float PieceDistance(const Piece& p, const float* origin, const float* e) {
  const float L2 = Dot(e, e);
  if (!(L2 > kZero)) return 0.0f;
  float off[3] = {}, fo = 0.0f, fc = 0.0f;
  if constexpr (!kFromStart) {
    for (int i = 0; i < 3; ++i) off[i] = p.start[i] - origin[i];
    fo = Dot(off, e) / L2;
  }
  if constexpr (!kOwnChord) fc = Dot(p.c, e) / L2;
  const float fa = Dot(p.a, e) / L2, fb = Dot(p.b, e) / L2;
  Lanes d2[2] = {};
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    const float vo = off[i] - fo * e[i], vc = p.c[i] - fc * e[i], va = p.a[i] - fa * e[i], vb = p.b[i] - fb * e[i];
    for (int h = 0; h < 2; ++h) {
      // The sum in the order of the full one: vo + c vc + a va + b vb.
      Lanes q;
      if constexpr (kFromStart && kOwnChord)
        q = kWeights.a[h] * va;
      else if constexpr (kFromStart)
        q = kWeights.c[h] * vc + kWeights.a[h] * va;
      else if constexpr (kOwnChord)
        q = vo + kWeights.a[h] * va;
      else
        q = vo + kWeights.c[h] * vc + kWeights.a[h] * va;
      q += kWeights.b[h] * vb;
      d2[h] += q * q;
    }
  }
  float worst = d2[0][0];
#pragma GCC unroll 8
  for (int j = 1; j < 8; ++j) worst = std::max(worst, d2[j / 4][j % 4]);
  return std::sqrt(worst);
}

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
  // b's offset from the chord a-c over s (1 - s): the same value as
  // b / rs - a / s - c / r, without cancelling whole coordinates.
  float q[3];
  for (int i = 0; i < 3; ++i) q[i] = (b[i] - a[i]) - s * (c[i] - a[i]);
  return 0.25f * std::sqrt(Dot(q, q)) / std::fabs(r * s);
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
  const float minStep = 1e-5f;
  float h = fraction, previousStep = fraction;
  float R = kStraightRadius, Rp = 0.0f, RpSaved = 0.0f;

  // P0 at t, and the drop test's anchor Pprev at tprev, with their unit
  // tangents and derivatives.
  float P0[3], T0[3], D0[3], Pprev[3] = {}, Tprev[3] = {}, Dprev[3] = {};
  float t = t0, tprev = t0;
  Copy3(p0, P0);
  Copy3(d0, D0);
  // The cubic checks take the derivative at the span's ends from just
  // inside the span: where the span ends at a corner, the evaluator may give
  // the other side's.
  const float inside = std::min(kInside, 0.01f * (t1 - t0));
  const auto insideDerivative = [&](float at, float* d) {
    float p[3], dd[3], uv[2];
    if (source(at, p, dd, uv)) Copy3(dd, d);
  };
  if (inside > 0.0f) insideDerivative(t0 + inside, D0);
  // The one at t1, from the first trial that reaches t1 (0: not asked yet,
  // 1: known, 2: its evaluation failed).
  float endDerivative[3];
  int32_t endState = 0;
  const float len0 = std::max(std::sqrt(Dot(d0, d0)), 1e-10f);
  for (int i = 0; i < 3; ++i) T0[i] = d0[i] / len0;
  out.write(0, P0, T0, t0, uv0);
  int32_t count = 1;
  // No last-two merge: the drop test has already removed every point whose
  // neighbours' chord keeps the tolerance.
  const auto end = [&count] { return count < 2 ? 0 : count; };

  for (;;) {
    // M1: the derivative the cubic checks take at P1.
    float P1[3], D1[3], M1[3], T1[3], uv1[2] = {0, 0};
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
      // Far from 0 a step can be lost to rounding: the walk cannot move on.
      if (!final && !(tn > t)) return end();
      if (!source(tn, P1, D1, uv1)) return end();
      const float len = std::sqrt(Dot(D1, D1));
      if (len < kZero) return end();
      for (int i = 0; i < 3; ++i) T1[i] = D1[i] / len;
      Copy3(D1, M1);
      // The tangent the chord tests take at P1: at the span's end, the one
      // from just inside, as M1.
      float U1[3];
      Copy3(T1, U1);
      if (final && inside > 0.0f) {
        if (endState == 0) {
          float p[3], uv[2];
          endState = source(t1 - inside, p, endDerivative, uv) ? 1 : 2;
        }
        const float lm = std::sqrt(Dot(endDerivative, endDerivative));
        if (endState == 1 && lm >= kZero) {
          Copy3(endDerivative, M1);
          for (int i = 0; i < 3; ++i) U1[i] = endDerivative[i] / lm;
        }
      }
      const float c[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
      D = std::sqrt(Dot(c, c));
      if (D < kZero) {
        sinA = 0.0f;
        break;
      }
      const float cosA = Dot(T0, U1);
      const float sin2 = 1.0f - cosA * cosA;
      sinA = sin2 > 0.0f ? std::sqrt(sin2) : 0.0f;
      const float u[3] = {c[0] / D, c[1] / D, c[2] / D};
      const float cm = std::max(Dot(T0, u), Dot(U1, u));
      float ratio = 0.0f;
      bool accepted = false;
      if (cosA < cm) {
        if (cosA > kAcceptCosine) {
          accepted = true;
        } else {
          const float s = cosA < 0.0f ? 1.0f - cosA : sinA;
          ratio = s * D / tol8;
          if (cosA <= 0.5f && !largeTurn) {
            ratio = std::max(ratio, 9.0f);
            retries = -3;
            largeTurn = true;
          }
        }
      } else if (cm >= kAcceptCosine) {
        accepted = true;
      } else {
        const float sm2 = 1.0f - cm * cm;
        const float s = cm < 0.0f ? 1.0f - cm : (sm2 > 0.0f ? std::sqrt(sm2) : 0.0f);
        ratio = s * D / tol4;
        if (cm <= 0.7f && !largeTurn) {
          ratio = std::max(ratio, 9.0f);
          retries = -3;
          largeTurn = true;
        }
      }
      if (!accepted) accepted = ratio < 1.1f || h == minStep || ++retries > 3;
      if (accepted) {
        // The tangent test passed or gave up: the chord is kept only when the
        // cubic through its ends stays within the tolerance too.
        const Piece piece(t, P0, D0, tn, P1, M1);
        float dev = PieceDistance<true, true>(piece, P0, piece.c);
        if (dev <= kCheckAim * tolE && cosA < kModelCosine && h > minStep) {
          // A chord that turns this much is past the reach of one cubic:
          // the curve's middle point splits it into two.
          const float tm = t + 0.5f * (tn - t);
          float Pm[3], Dm[3], uvm[2];
          if (source(tm, Pm, Dm, uvm))
            dev = std::max(PieceDistance<true>(Piece(t, P0, D0, tm, Pm, Dm), P0, piece.c),
                           PieceDistance(Piece(tm, Pm, Dm, tn, P1, M1), P0, piece.c));
        }
        if (dev <= kCheckAim * tolE || h == minStep) break;
        previous = h;
        h = std::max(minStep, h * std::sqrt(kShortenAim * tolE / dev));
        final = false;
        continue;
      }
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
      // Both pieces, anchor to P0 and P0 to P1, must stay near the chord
      // that would replace them; where that chord turns much, the piece
      // that holds its middle parameter is split there too.
      const auto near = [&](const Piece& piece) { return PieceDistance(piece, Pprev, e) <= kCheckAim * tol; };
      bool drop = tol >= dev && near(Piece(tprev, Pprev, Dprev, t, P0, D0)) && near(Piece(t, P0, D0, tn, P1, M1));
      if (drop && Dot(Tprev, T1) < kModelCosine) {
        const float tm = tprev + 0.5f * (tn - tprev);
        float Pm[3], Dm[3], uvm[2];
        if (!source(tm, Pm, Dm, uvm))
          drop = false;
        else if (tm < t)
          drop = near(Piece(tprev, Pprev, Dprev, tm, Pm, Dm)) && near(Piece(tm, Pm, Dm, t, P0, D0));
        else
          drop = near(Piece(t, P0, D0, tm, Pm, Dm)) && near(Piece(tm, Pm, Dm, tn, P1, M1));
      }
      if (drop) {
        Copy3(Pprev, P0);
        Copy3(Tprev, T0);
        Copy3(Dprev, D0);
        t = tprev;
        --count;
        Rp = RpSaved;
      }
    }
    if (count == maxcount) return end();
    out.write(count, P1, T1, tn, uv1);
    ++count;
    if (final) return end();
    Copy3(P0, Pprev);
    Copy3(T0, Tprev);
    Copy3(D0, Dprev);
    tprev = t;
    Copy3(P1, P0);
    Copy3(T1, T0);
    Copy3(M1, D0);
    t = tn;
    previousStep = h;

    RpSaved = Rp;
    Rp = R;
    float m;
    if (sinA - kStraightSine > 0.0f) {
      if (D > 0.001f) R = std::fabs(D / sinA);
      if (Rp / R > 1.9f || Rp / R < 0.55f) Rp = R;
      const float E = std::max(2.0f * R - Rp, 0.015f);
      const float hR = h * std::sqrt(8.0f * kStepAim * tolE * E) / std::max(D, kZero);
      m = std::min(hR, fraction);
    } else {
      R = kStraightRadius;
      m = fraction;
    }
    h = std::max(minStep, std::min(1.5f * h, m));
  }
}

} // namespace tess
