// Boundary cubics chained head to tail into a loop, and the one bicubic
// patch rebuilt from such a loop and four cross curves that follow the
// surface (each the image of a straight parameter-plane segment, sampled and
// fitted by one cubic).
#include <cmath>
#include <cstring>

#include "sgm/builders/loop_chaining.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

// Orders Hermite edges into a head-to-tail chain and builds a bicubic patch from a four-edge loop.
// An edge is 12 floats: start, end, start tangent and end tangent for each of x, y, z. Chaining
// compares end points and reverses and swaps edges in the caller's arrays. The patch builder
// relies on that order without checking it; it fits curves on the surface between opposite edges
// and gathers all points into a 4 by 4 grid.
constexpr int32_t kThree = 3;
constexpr int32_t kMaxSamples = 100;

double Norm3(const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Positions count from 1. The end-point tables move too, because later matches read them by
// position.
void SwapEdges(float* edges, float* companions, int32_t a, int32_t b, float* starts, float* ends) {
  if (a == b) return;
  const int32_t twelve = 12, three = 3, one = 1;
  utlswapreals(edges + 12 * (a - 1), edges + 12 * (b - 1), twelve);
  utlswapreals(companions + (a - 1), companions + (b - 1), one);
  utlswapreals(starts + 3 * (a - 1), starts + 3 * (b - 1), three);
  utlswapreals(ends + 3 * (a - 1), ends + 3 * (b - 1), three);
}

// The point at fraction k of a cubic's values at thirds (k = 0..3).
void ThirdPoint(const float* thirds, int k, float* p) {
  for (int c = 0; c < 3; ++c) p[c] = thirds[4 * c + k];
}

} // namespace

extern "C" {

void HERMITE_SEG_ENDS_COPY(const int32_t* n, const float* segments, float* starts, float* ends) {
  for (int32_t k = 0; k < *n; ++k)
    for (int c = 0; c < 3; ++c) {
      starts[3 * k + c] = segments[12 * k + 4 * c];
      ends[3 * k + c] = segments[12 * k + 4 * c + 1];
    }
}

// Takes the speed at 0, 1/3, 2/3 and 1, puts a cubic through the four values and integrates it. A
// straight segment with chord 3 and both tangents 3 has speed 3 throughout, giving 3.
float HERMITE_LENGTH_ESTIMATE(const float* seg) {
  double speed[4];
  double t0[3], t1[3], m1[3], m2[3];
  for (int c = 0; c < 3; ++c) {
    const float* b = seg + 4 * c;
    const double chord4 = 4.0 * (double(b[1]) - double(b[0]));
    t0[c] = b[2];
    t1[c] = b[3];
    // In the Hermite derivative the start tangent has zero weight at 1/3 and the end tangent at
    // 2/3, so each line needs one tangent.
    m1[c] = (chord4 - b[3]) / 3.0;
    m2[c] = (chord4 - b[2]) / 3.0;
  }
  speed[0] = Norm3(t0);
  speed[1] = Norm3(m1);
  speed[2] = Norm3(m2);
  speed[3] = Norm3(t1);
  float values[4] = {float(speed[0]), float(speed[1]), float(speed[2]), float(speed[3])}, power[4];
  const int32_t one = 1;
  CRV_PTS4_TO_POWER(values, power, &one);
  return static_cast<float>(power[0] / 4.0 + power[1] / 3.0 + power[2] / 2.0 + power[3]);
}

// Greedy chaining from edge 1, which keeps its place and direction: each next position takes the
// first remaining edge touching the free end. If chained is below n, the edges behind it are
// unconnected, possibly moved by swaps.
void PATCH_EDGE_LOOP_ORDER(float* edges, const int32_t* n, float* companions, const float* tol, int32_t* chained,
                           int32_t* closed) {
  const int32_t count = *n;
  *chained = 0;
  *closed = 0;
  if (count < 1) return;
  float starts[3 * 64], ends[3 * 64];
  float* s = starts;
  float* e = ends;
  float* heap = nullptr;
  if (count > 64) {
    heap = new float[6 * count];
    s = heap;
    e = heap + 3 * count;
  }
  HERMITE_SEG_ENDS_COPY(n, edges, s, e);
  const float t = *tol;
  double cmin2 = 1e10, amin = 1e10;
  for (int32_t k = 0; k < count; ++k) {
    double d2 = 0;
    for (int c = 0; c < 3; ++c) {
      const double d = double(e[3 * k + c]) - double(s[3 * k + c]);
      d2 += d * d;
    }
    if (d2 > t && d2 < cmin2) cmin2 = d2;
    const double a = HERMITE_LENGTH_ESTIMATE(edges + 12 * k);
    if (a > t && a < amin) amin = a;
  }
  // The matching tolerance shrinks when the shortest chord is below 1, with a floor tied to the
  // shortest length. For tol 0.01 and a shortest straight edge of 0.5 it is 0.005, above the floor
  // of 0.00005.
  const float mt = static_cast<float>(std::fmax(std::fmin(double(t), t * std::sqrt(cmin2)), t * amin / 100.0));
  float current[3];
  std::memcpy(current, e, sizeof current);
  *chained = 1;
  for (int32_t i = 1; i < count; ++i) {
    int32_t match = 0;
    for (int32_t j = i + 1; j <= count && match == 0; ++j) {
      float* sj = s + 3 * (j - 1);
      float* ej = e + 3 * (j - 1);
      if (MATH_ARRAYS_EQUAL_TOL(sj, current, &kThree, &mt) != 0) {
        std::memcpy(current, ej, sizeof current);
        match = j;
      } else if (MATH_ARRAYS_EQUAL_TOL(ej, current, &kThree, &mt) != 0) {
        std::memcpy(current, sj, sizeof current);
        GEO_HERMITE_REVERSE(edges + 12 * (j - 1), &kThree);
        utlswapreals(sj, ej, kThree);
        match = j;
      }
    }
    if (match == 0) break;
    SwapEdges(edges, companions, match, i + 1, s, e);
    *chained = i + 1;
  }
  // Edge 1 never moves, so s still holds the chain's start. A single edge is closed when its own
  // ends meet.
  if (*chained == count && MATH_ARRAYS_EQUAL_TOL(current, s, &kThree, &mt) != 0) *closed = 1;
  delete[] heap;
}

// Chains twice, since edge 1 may lie inside an open chain that grows at one end only. For a chain
// P-Q-R-S given as Q, R, S, P, the first pass stops after S; from S reversed, the second runs back
// to P.
void PATCH_EDGE_CUBICS(float* edges, const int32_t* n, float* companions, const float* tol, int32_t* failed,
                       int32_t* closed) {
  *failed = 0;
  *closed = 0;
  int32_t chained = 0;
  PATCH_EDGE_LOOP_ORDER(edges, n, companions, tol, &chained, closed);
  if (chained >= *n) return;
  // Restart from the edge where the chain broke, turned round.
  const int32_t c = chained < 1 ? 1 : chained;
  GEO_HERMITE_REVERSE(edges + 12 * (c - 1), &kThree);
  if (c != 1) {
    const int32_t twelve = 12, one = 1;
    utlswapreals(edges + 12 * (c - 1), edges, twelve);
    utlswapreals(companions + (c - 1), companions, one);
  }
  PATCH_EDGE_LOOP_ORDER(edges, n, companions, tol, &chained, closed);
  if (chained < *n) *failed = 1;
}

// Samples at equal parameter steps, refining until neighbouring chords are nearly parallel. points
// needs room for 100 points; used is the number written, while count may end larger.
void SRF_UV_LINE_SAMPLES(const int32_t* surface, const float* uv0, const float* uv1, int32_t* count,
                         const float* tol, const float* lengthThreshold, float* points, int32_t* used,
                         float* startTangent, float* endTangent, int32_t* status) {
  *status = 0;
  const float du = uv1[0] - uv0[0], dv = uv1[1] - uv0[1];
  if (*count < 1) *count = 10;
  for (;;) {
    const int32_t g = *count < kMaxSamples ? *count : kMaxSamples;
    const float step = g > 1 ? 1.0f / static_cast<float>(g - 1) : 0.0f;
    bool again = false;
    for (int32_t k = 1; k <= g; ++k) {
      const float f = static_cast<float>(k - 1) * step;
      const float u = uv0[0] + f * du, v = uv0[1] + f * dv;
      const bool end = k == 1 || k == g;
      const int32_t level = end ? 1 : 0;
      float r[12];
      int32_t st = 0;
      SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &st);
      std::memcpy(points + 3 * (k - 1), r, 3 * sizeof(float));
      if (end) {
        double tan[3];
        for (int c = 0; c < 3; ++c) tan[c] = double(r[6 + c]) * du + double(r[9 + c]) * dv;
        const double len = Norm3(tan);
        if (len == 0) {
          *status = 1;
          return;
        }
        float* out = k == 1 ? startTangent : endTangent;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(tan[c] / len);
      }
      // The bend test is skipped at the cap, which guarantees that the loop ends.
      if (k >= 3 && g < kMaxSamples) {
        float a[3], b[3];
        for (int c = 0; c < 3; ++c) {
          a[c] = points[3 * (k - 2) + c] - points[3 * (k - 3) + c];
          b[c] = points[3 * (k - 1) + c] - points[3 * (k - 2) + c];
        }
        const float cosine = VEC_PAIR_NORMALIZE(a, b, lengthThreshold);
        // Here tol bounds a cosine, not a distance: 0.001 admits a turn of about 2.6 degrees.
        // Otherwise sampling restarts with 10, 15, 23, 35, 53, 80 and finally 100 points.
        if (std::fabs(cosine - 1.0f) > *tol) {
          *count = 2 * g - g / 2;
          again = true;
          break;
        }
      }
    }
    if (!again) {
      *used = g;
      return;
    }
  }
}

// length is the sum of the sample chords, not the length of the fitted cubics. When sampling
// fails, status is 3 and length, deviation and cubics stay unwritten.
void CHORD_LENGTHS_FIT(const float* uv0, const float* uv1, const int32_t* surface, const int32_t* m,
                       const float* tol, const float* lengthThreshold, const int32_t* passes, float* samples,
                       int32_t* count, int32_t* status, float* deviation, float* cubics, float* length) {
  int32_t used = 0, st = 0;
  float t0[3], t1[3];
  SRF_UV_LINE_SAMPLES(surface, uv0, uv1, count, tol, lengthThreshold, samples, &used, t0, t1, &st);
  if (st != 0) {
    *status = 3;
    return;
  }
  double total = 0;
  for (int32_t k = 1; k < used; ++k) {
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = double(samples[3 * k + c]) - double(samples[3 * (k - 1) + c]);
    total += Norm3(d);
  }
  *length = static_cast<float>(total);
  const int32_t startFlag = 1, endFlag = 1;
  CRV_FIT_CUBIC_SEGMENTS_KEEP(samples, &used, m, &startFlag, t0, &endFlag, t1, passes, tol, deviation, cubics,
                              status);
}

// Edges and cross curves are reduced to their points at thirds, and the patch interpolates the
// resulting 16 points. If a cross curve fails, patch is left untouched.
void PATCH_FROM_EDGES(const float* loop, const int32_t* surface, const float* tol, float* patch, int32_t* status) {
  *status = 0;
  float edge[4][12];
  for (int k = 0; k < 4; ++k) HERMITE_TO_4POINTS(loop + 12 * k, edge[k], &kThree);
  // Cross curve ends: (edge, third) pairs.
  struct Cross {
    int fromEdge, fromThird, toEdge, toThird;
  };
  const Cross crosses[4] = {{0, 1, 2, 2}, {0, 2, 2, 1}, {1, 1, 3, 2}, {1, 2, 3, 1}};
  float cross[4][12];
  for (int k = 0; k < 4; ++k) {
    float a[3], b[3], uv0[2] = {-1, -1}, uv1[2] = {-1, -1}, res[12];
    ThirdPoint(edge[crosses[k].fromEdge], crosses[k].fromThird, a);
    ThirdPoint(edge[crosses[k].toEdge], crosses[k].toThird, b);
    SRF_PROJECT_POINT_R(a, surface, &uv0[0], &uv0[1], res);
    SRF_PROJECT_POINT_R(b, surface, &uv1[0], &uv1[1], res);
    const int32_t m = 1, passes = 0;
    const float threshold = 1e-6f;
    int32_t count = 10, st = 0;
    float samples[3 * kMaxSamples], deviation = 0, cubic[12], length = 0;
    CHORD_LENGTHS_FIT(uv0, uv1, surface, &m, tol, &threshold, &passes, samples, &count, &st, &deviation, cubic,
                      &length);
    if (st != 0) {
      *status = 1;
      return;
    }
    HERMITE_TO_4POINTS(cubic, cross[k], &kThree);
  }
  float grid[48];
  for (int c = 0; c < 3; ++c) {
    float* q = grid + 16 * c;
    auto Q = [q](int i, int j) -> float& { return q[(i - 1) + 4 * (j - 1)]; };
    auto E = [&](int k, int third) { return edge[k - 1][4 * c + third]; };
    auto C = [&](int k, int third) { return cross[k - 1][4 * c + third]; };
    for (int i = 1; i <= 4; ++i) {
      // Edges 1 and 3 supply all four corners, so their end points win over those of edges 2 and
      // 4.
      Q(i, 1) = E(1, i - 1);
      Q(i, 4) = E(3, 4 - i);
    }
    Q(1, 2) = E(4, 2);
    Q(1, 3) = E(4, 1);
    Q(4, 2) = E(2, 1);
    Q(4, 3) = E(2, 2);
    // The two cross curves near an inner point need not meet, so their mean is used. Curves 3 and
    // 4 start at i = 4, which puts their third 2 at i = 2.
    Q(2, 2) = (C(1, 1) + C(3, 2)) / 2;
    Q(3, 2) = (C(2, 1) + C(3, 1)) / 2;
    Q(2, 3) = (C(1, 2) + C(4, 2)) / 2;
    Q(3, 3) = (C(2, 2) + C(4, 1)) / 2;
  }
  PATCH_PTS16_TO_HERMITE(grid, patch, &kThree);
}

} // extern "C"
