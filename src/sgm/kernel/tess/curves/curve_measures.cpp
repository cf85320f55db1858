// Curve measures: a move along a curve by arc length, and the test whether a
// curve is straight or lies in a plane.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Signed arc length from a to b: one 9-point rule over the whole interval.
float ArcLength(const int32_t* curve, float a, float b) {
  const int32_t order = 9, n = 1;
  float length = 0;
  // The integral takes its sign from the order of a and b, which MOV_ON_CRV relies on when it
  // moves towards 0.
  CRV_GAUSS_SPAN(curve, CB_SEGMENT_LENGTH, &order, &n, &a, &b, &length);
  return length;
}

void CurvePoint(const int32_t* curve, float t, float* point) {
  float r[12] = {};
  const int32_t level = 0;
  int32_t status = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, &status);
  for (int c = 0; c < 3; ++c) point[c] = r[c];
}

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

} // namespace

extern "C" {

// Finds the parameter at arc length ds from us by Newton steps kept inside a bracket, with
// bisection as the fallback. Status 0 is success, -1 a stop at the curve's end, 1 iterations used
// up, 2 a failed evaluation, 3 no total length, 4 a vanishing derivative. With 2, 3 and 4 the
// point and result are not written.
void MOV_ON_CRV(const int32_t* curve, const float* us, const int32_t* direction, const float* ds,
                const float* totl, const int32_t* maxIterations, const float* eps, float* point, float* result,
                float* residual, int32_t* iterations, int32_t* status) {
  if (std::fabs(*totl) <= 1e-20f) {
    *status = 3;
    return;
  }
  *status = 0;
  *iterations = 0;
  *residual = 0;
  const float US = *us, DS = *ds, TOTL = *totl, EPS = *eps;
  const bool up = *direction == 1;
  const float s = up ? 1.0f : -1.0f;
  float t = US;
  if (DS != 0) {
    float avail = 0;
    if (up)
      avail = US > 0 ? ArcLength(curve, US, 1) : TOTL;
    else
      avail = US > 0 ? ArcLength(curve, 0, US) : 0;
    // Too little curve is left: the move stops at the end, and the residual is the length that
    // could not be travelled.
    if (avail <= DS) {
      t = up ? 1.0f : 0.0f;
      *residual = DS - avail;
      *status = -1;
    } else {
      // The first guess assumes constant speed: from 0.2, a move of 3 on a curve of length 10
      // starts at 0.5. The bracket runs from just past the start to the curve's end, so tl is the
      // near side in both directions.
      t = US + s * DS / TOTL;
      float tl = US + s * 0.0001f, th = up ? 1.0f : 0.0f;
      float dt = t - tl, previous = dt;
      float F = 0, FU = 0;
      bool done = false;
      for (int32_t i = 1; i <= *maxIterations && !done; ++i) {
        *iterations = i;
        // Multiplying by s makes F negative before the target and positive beyond it, whichever
        // way the move goes.
        F = s * ArcLength(curve, US, t) - DS;
        *residual = std::fabs(F);
        if (std::fabs(F) <= EPS) {
          done = true;
          break;
        }
        float r[12] = {};
        const int32_t level = 1;
        int32_t evalStatus = 0;
        SgmEvalCurveFloat(curve, &t, &level, r, &evalStatus);
        if (evalStatus > 0) {
          *status = 2;
          return;
        }
        FU = Length3(r + 3);
        if (FU <= EPS) {
          *status = 4;
          return;
        }
        const float evaluatedAt = t;
        const float newton = t - F / (s * FU);
        const float lo = std::min(tl, th), hi = std::max(tl, th);
        // Bisects when the Newton step would leave the bracket or exceed half the earlier step.
        // With previous 0.2, speed 10 and F 1.5, 3 is more than 2, so it bisects.
        if (!(newton > lo && newton < hi) || std::fabs(2 * F) > std::fabs(previous * FU)) {
          previous = dt;
          dt = (th - tl) / 2;
          t = tl + dt;
          if (t == tl) done = true;
        } else {
          previous = dt;
          dt = s * F / FU;
          const float before = t;
          t = t - dt;
          if (t == before) done = true;
        }
        // Ending on a small step leaves the residual from the parameter before that step, not from
        // the one returned.
        if (!done && std::fabs(dt) < 0.0001f) done = true;
        // F belongs to evaluatedAt, since t has already moved on.
        if (F >= 0)
          th = evaluatedAt;
        else
          tl = evaluatedAt;
      }
      if (!done) {
        *status = 1;
        std::printf(" FAILURE IN MOV_ON_CRV: US = %9.5f, DS = %12.5f\n", US, DS);
        std::printf(" TOTL = %12.5f, EPS = %12.5f\n", TOTL, EPS);
        std::printf(" F = %12.5f, FU = %12.5f\n", F, FU);
        std::fflush(stdout);
      }
    }
  }
  *result = t;
  CurvePoint(curve, t, point);
}

void CRV_STRAIGHT_PLANAR_TEST(const int32_t* curve, int32_t* straight, int32_t* planar, float* plane) {
  const float tol = GeoToleranceOrDefault(1);
  *straight = 1;
  *planar = 1;
  float p0[3] = {}, d[3] = {}, n[3] = {}, offset = 0;
  bool haveDirection = false;
  for (int k = 0; k <= 20; ++k) {
    const float t = 0.05f * float(k);
    float p[3];
    CurvePoint(curve, t, p);
    if (k == 0) {
      std::copy(p, p + 3, p0);
      continue;
    }
    const float w[3] = {p[0] - p0[0], p[1] - p0[1], p[2] - p0[2]};
    const float lw = Length3(w);
    if (!haveDirection) {
      // Points coinciding with the start give no direction: the first
      // distinct one sets it.
      if (lw > 0) {
        for (int c = 0; c < 3; ++c) d[c] = w[c] / lw;
        haveDirection = true;
      }
      continue;
    }
    if (*straight == 1) {
      if (lw == 0) continue;
      // Rounding can push the cosine just past 1, where acos would give NaN.
      const float cosine = std::clamp((d[0] * w[0] + d[1] * w[1] + d[2] * w[2]) / lw, -1.0f, 1.0f);
      if (std::acos(cosine) <= 0.001745f) continue;
      // The first sample more than about 0.1 degree off the initial direction fixes the plane
      // through the start. Its normal has unit length, so the test below measures a true distance.
      // The plane is written out now, before later samples are checked, and stays written if one
      // fails; a straight curve leaves it untouched.
      const float x[3] = {d[1] * w[2] - d[2] * w[1], d[2] * w[0] - d[0] * w[2], d[0] * w[1] - d[1] * w[0]};
      const float lx = Length3(x);
      for (int c = 0; c < 3; ++c) n[c] = x[c] / lx;
      offset = -(n[0] * p0[0] + n[1] * p0[1] + n[2] * p0[2]);
      for (int c = 0; c < 3; ++c) plane[c] = n[c];
      plane[3] = offset;
      *straight = 0;
    }
    if (std::fabs(n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + offset) > tol) {
      *planar = 0;
      return;
    }
  }
}

} // extern "C"
