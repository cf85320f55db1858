// The projection of a point onto a surface along a direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sgm/kernel/typeeval/classify/classify_blobs.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"

namespace {

using f7test::GeometryBlob;

TEST(ProjectAlong, TheRayMeetsTheSquareAhead) {
  const GeometryBlob square = f7test::SquarePatch();
  const struct {
    float p[3], d[3];
    int32_t status;
    float u, v;
  } cases[] = {
      {{0.3f, 0.4f, 1}, {0, 0, -1}, 0, 0.3f, 0.4f},
      {{0.3f, 0.4f, 1}, {0, 0, -5}, 0, 0.3f, 0.4f},         // any length
      {{0.1f, 0.2f, 2}, {0.2f, 0.3f, -1}, 0, 0.5f, 0.8f},   // slanted
      {{0.3f, 0.4f, 0}, {0, 0, 1}, 0, 0.3f, 0.4f},          // on the surface: t = 0
      {{1, 1, -1}, {0, 0, 1}, 0, 1, 1},                    // the corner
      {{0.3f, 0.4f, 1}, {0, 0, 1}, 1, 0, 0},                // behind the point
      {{0.3f, 0.4f, 1}, {1, 0, 0}, 1, 0, 0},                // parallel
      {{0.3f, 0.4f, 1}, {1, 0, -1}, 1, 0, 0},               // meets the plane beyond the square
      {{0.3f, 0.4f, 1}, {0, 0, 0}, 1, 0, 0},                // no direction
  };
  for (const auto& c : cases) {
    float u = -1, v = -1, hit[3] = {7, 7, 7};
    int32_t status = -1;
    SRF_PROJECT_POINT_ALONG(c.p, c.d, square.data(), &u, &v, hit, &status);
    ASSERT_EQ(status, c.status) << c.p[0] << " " << c.d[0] << " " << c.d[2];
    if (status != 0) {
      EXPECT_EQ(u, -1) << "a miss leaves the parameters";
      EXPECT_EQ(hit[0], 7);
      continue;
    }
    EXPECT_NEAR(u, c.u, 1e-6);
    EXPECT_NEAR(v, c.v, 1e-6);
    EXPECT_NEAR(hit[0], c.u, 1e-6);
    EXPECT_NEAR(hit[1], c.v, 1e-6);
    EXPECT_NEAR(hit[2], 0, 1e-6);
  }
}

TEST(ProjectAlong, TheNearestMeetingOfAWavySurfaceLiesOnTheRay) {
  // z = 0.4 sin-like heights: a ray along x at a low height crosses the
  // surface; the hit lies on both.
  std::vector<float> p(48, 0.0f);
  const float z[4] = {0, 0.6f, -0.6f, 0};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      p[i + 4 * j] = float(i);
      p[16 + i + 4 * j] = float(j);
      p[32 + i + 4 * j] = z[i];
    }
  const GeometryBlob wave = GeometryBlob::Surface(1009, p);
  const float start[3] = {0.5f, 1.5f, 2}, d[3] = {0.2f, 0, -1};
  float u = -1, v = -1, hit[3];
  int32_t status = -1;
  SRF_PROJECT_POINT_ALONG(start, d, wave.data(), &u, &v, hit, &status);
  ASSERT_EQ(status, 0);
  // On the ray: the offset from the start is parallel to d, ahead of it.
  const float w[3] = {hit[0] - start[0], hit[1] - start[1], hit[2] - start[2]};
  const float t = w[2] / d[2];
  EXPECT_GT(t, 0);
  EXPECT_NEAR(w[0], t * d[0], 1e-5);
  EXPECT_NEAR(w[1], 0, 1e-5);
  EXPECT_NEAR(hit[0], 3 * u, 1e-4) << "x runs with u";
  EXPECT_NEAR(hit[1], 3 * v, 1e-4);
}


TEST(ProjectAlong, ARayThroughASphereMeetsItsNearSide) {
  const float r = 2.3f;
  const GeometryBlob sphere =
      GeometryBlob::Surface(1032, {r}).Range(0, 0, 6.2831855f).Range(1, -1.5707964f, 1.5707964f);
  const struct {
    float p[3], d[3];
  } cases[] = {
      {{5, 0.3f, 0.2f}, {-1, 0, 0}},    {{-6, 1.1f, -0.4f}, {1, 0, 0}},  {{0.4f, -7, 0.9f}, {0, 1, 0}},
      {{0.2f, 0.5f, 8}, {0, 0, -1}},    {{0.3f, -0.2f, -9}, {0, 0, 3}},  {{4, 4, 1}, {-1, -1, -0.3f}},
      {{-3, 5, -2}, {0.5f, -1, 0.45f}}, {{0, 0, 0}, {0.3f, 0.4f, 1}},    // from inside: the one crossing ahead
      {{4, 0.3f, 0}, {-4, -0.3f, 2.3f}}, // its far crossing at the pole, where the grid's points repeat
  };
  for (const auto& c : cases) {
    // The smallest t >= 0 with |p + t d| = r.
    double pd = 0, pp = 0, dd = 0;
    for (int k = 0; k < 3; ++k) {
      pd += double(c.p[k]) * c.d[k];
      pp += double(c.p[k]) * c.p[k];
      dd += double(c.d[k]) * c.d[k];
    }
    const double root = std::sqrt(pd * pd - dd * (pp - double(r) * r));
    const double near = (-pd - root) / dd >= 0 ? (-pd - root) / dd : (-pd + root) / dd;
    float u = -1, v = -1, hit[3];
    int32_t status = -1;
    SRF_PROJECT_POINT_ALONG(c.p, c.d, sphere.data(), &u, &v, hit, &status);
    ASSERT_EQ(status, 0) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(hit[k], c.p[k] + near * c.d[k], 1e-4) << c.p[0] << " " << c.p[1] << " " << c.p[2] << " axis " << k;
  }
}

}  // namespace

namespace {

// The crossings ahead of p (t >= 0) of the line p + t d with a surface, in
// closed form, and the cosine of the line's angle with the surface normal
// at each; the line is grazing where one is small.
struct Crossings {
  std::vector<double> t, cosine;
  bool nearMiss = false;
};

using Normal = void (*)(const double* x, double* n);

void Add(Crossings& c, const float* p, const float* d, double t, Normal normal) {
  if (t < 0) return;
  const double x[3] = {p[0] + t * d[0], p[1] + t * d[1], p[2] + t * d[2]};
  double n[3];
  normal(x, n);
  const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double dd = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
  c.t.push_back(t);
  c.cosine.push_back(std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / (nn * dd));
}

// The roots of a t^2 + 2 b t + c = 0; a near-double root marks a near miss.
void Quadratic(Crossings& out, double a, double b, double c, const std::function<void(double)>& take) {
  const double disc = b * b - a * c;
  if (std::fabs(disc) < 1e-6 * b * b) out.nearMiss = true;
  if (disc < 0) return;
  const double root = std::sqrt(disc);
  take((-b - root) / a);
  take((-b + root) / a);
}

constexpr double kSphereR = 2.3, kCylR = 1.7, kCylLo = -1.3, kCylHi = 2.1, kTorusR = 3.1, kTorusr = 1.2;

Crossings SphereCrossings(const float* p, const float* d) {
  Crossings c;
  double pd = 0, pp = 0, dd = 0;
  for (int k = 0; k < 3; ++k) {
    pd += double(p[k]) * d[k];
    pp += double(p[k]) * p[k];
    dd += double(d[k]) * d[k];
  }
  Quadratic(c, dd, pd, pp - kSphereR * kSphereR, [&](double t) {
    Add(c, p, d, t, [](const double* x, double* n) { std::copy(x, x + 3, n); });
  });
  return c;
}

Crossings CylinderCrossings(const float* p, const float* d) {
  Crossings c;
  const double a = double(d[0]) * d[0] + double(d[1]) * d[1];
  const double b = double(p[0]) * d[0] + double(p[1]) * d[1];
  const double q = double(p[0]) * p[0] + double(p[1]) * p[1] - kCylR * kCylR;
  if (a < 1e-12) return c;
  Quadratic(c, a, b, q, [&](double t) {
    const double z = p[2] + t * d[2];
    if (std::fabs(z - kCylLo) < 1e-3 || std::fabs(z - kCylHi) < 1e-3) c.nearMiss = true;
    if (z < kCylLo || z > kCylHi) return;
    Add(c, p, d, t, [](const double* x, double* n) { n[0] = x[0], n[1] = x[1], n[2] = 0; });
  });
  std::sort(c.t.begin(), c.t.end());
  return c;
}

// The torus about z: (|x|^2 + R^2 - r^2)^2 = 4 R^2 (x^2 + y^2), its roots
// bracketed on a fine grid of t and bisected.
Crossings TorusCrossings(const float* p, const float* d) {
  Crossings c;
  const auto f = [&](double t) {
    const double x = p[0] + t * d[0], y = p[1] + t * d[1], z = p[2] + t * d[2];
    const double s = x * x + y * y + z * z + kTorusR * kTorusR - kTorusr * kTorusr;
    return s * s - 4 * kTorusR * kTorusR * (x * x + y * y);
  };
  const double dd = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
  const double step = 1e-3 / dd, end = 40 / dd;
  double f0 = f(0), smallest = std::fabs(f0);
  for (double t = 0; t < end; t += step) {
    const double f1 = f(t + step);
    smallest = std::min(smallest, std::fabs(f1));
    if ((f0 < 0) != (f1 < 0)) {
      double lo = t, hi = t + step;
      for (int i = 0; i < 60; ++i) {
        const double m = 0.5 * (lo + hi);
        ((f(m) < 0) == (f0 < 0) ? lo : hi) = m;
      }
      Add(c, p, d, 0.5 * (lo + hi), [](const double* x, double* n) {
        const double rho = std::sqrt(x[0] * x[0] + x[1] * x[1]);
        n[0] = x[0] - kTorusR * x[0] / rho, n[1] = x[1] - kTorusR * x[1] / rho, n[2] = x[2];
      });
    }
    f0 = f1;
  }
  // A line that passes within a little of the surface without a sign change.
  if (c.t.empty() && smallest < 0.05) c.nearMiss = true;
  return c;
}

TEST(ProjectAlong, RandomRaysMeetTheirFirstCrossingAheadAndMissOnlyWhereTheyMiss) {
  const float twoPi = 6.2831855f;
  const struct {
    const char* name;
    GeometryBlob blob;
    Crossings (*crossings)(const float*, const float*);
    float extent;
  } surfaces[] = {
      {"sphere", GeometryBlob::Surface(1032, {float(kSphereR)}).Range(0, 0, twoPi).Range(1, -1.5707964f, 1.5707964f),
       SphereCrossings, 2.5f},
      {"cylinder", GeometryBlob::Surface(1014, {float(kCylR)}).Range(0, 0, twoPi).Range(1, float(kCylLo), float(kCylHi)),
       CylinderCrossings, 2.2f},
      {"torus", GeometryBlob::Surface(1016, {float(kTorusR), float(kTorusr), 0, twoPi, 0, twoPi}), TorusCrossings,
       4.5f},
  };
  std::mt19937 random(170);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), scale(0.3f, 3.0f);
  for (const auto& s : surfaces) {
    int32_t checked = 0, misses = 0, twice = 0;
    for (int32_t i = 0; i < 700; ++i) {
      const float p[3] = {7 * unit(random), 7 * unit(random), 7 * unit(random)};
      const float q[3] = {s.extent * unit(random), s.extent * unit(random), s.extent * unit(random)};
      const float k = scale(random);
      const float d[3] = {k * (q[0] - p[0]), k * (q[1] - p[1]), k * (q[2] - p[2])};
      const Crossings c = s.crossings(p, d);
      if (c.nearMiss || std::any_of(c.cosine.begin(), c.cosine.end(), [](double x) { return x < 0.02; })) continue;
      ++checked;
      float u = -1, v = -1, hit[3] = {};
      int32_t status = -1;
      SRF_PROJECT_POINT_ALONG(p, d, s.blob.data(), &u, &v, hit, &status);
      const std::string at = std::string(s.name) + " ray " + std::to_string(i);
      if (c.t.empty()) {
        ++misses;
        EXPECT_EQ(status, 1) << at;
        continue;
      }
      if (c.t.size() > 1) ++twice;
      ASSERT_EQ(status, 0) << at;
      const double t = c.t.front();
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(hit[j], p[j] + t * d[j], 2e-4) << at << " axis " << j;
    }
    // Enough of each kind of ray to mean something.
    EXPECT_GT(checked, 500) << s.name;
    EXPECT_GT(misses, 30) << s.name;
    EXPECT_GT(twice, 100) << s.name;
  }
}

}  // namespace
