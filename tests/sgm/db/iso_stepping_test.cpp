// Adaptive iso-parameter stepping: the refit's parameter choice, the
// single-line walk and the sampled area.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "refit_blobs.h"
#include "sgm/db/iso_stepping.h"
#include "sgm/eval/geometry_eval.h"

namespace {

using refit_test::Cylinder;
using refit_test::Plane;

std::vector<double> IsoParams(const Words& s, int32_t direction, double tol, int32_t* status = nullptr) {
  std::vector<double> p(1000, -1);
  int32_t count = -1;
  const double range[2] = {0, 1};
  const int32_t st = SurfaceRefitIsoParams(0, s.data(), direction, tol, 0.5, range, 1000, p.data(), &count);
  if (status) *status = st;
  p.resize(static_cast<size_t>(std::max(count, 0)));
  return p;
}

TEST(RefitIsoParams, PlaneKeepsOnlyItsEnds) {
  EXPECT_EQ(IsoParams(Plane(3, 2), 1, 1e-3), (std::vector<double>{0, 1}));
  EXPECT_EQ(IsoParams(Plane(3, 2), 2, 1e-3), (std::vector<double>{0, 1}));
}

// Straight generators along u, the cross-section turning by 60 degrees: the
// walk along u finds nothing to bend, the twist check widens it to five.
TEST(RefitIsoParams, StraightWalkOverATurningSectionBecomesFiveParameters) {
  const Words s = Cylinder(1, static_cast<float>(std::numbers::pi / 3), true);
  EXPECT_EQ(IsoParams(s, 1, 1e-3), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  // A turn below acos(0.9) keeps the two ends.
  const Words gentle = Cylinder(1, 0.4f, true);
  EXPECT_EQ(IsoParams(gentle, 1, 1e-3), (std::vector<double>{0, 1}));
}

TEST(RefitIsoParams, UnknownDirectionIsRefused) {
  int32_t st = 0;
  EXPECT_TRUE(IsoParams(Plane(), 3, 1e-3, &st).empty());
  EXPECT_EQ(st, 3);
}

// Every line has a vanishing walk tangent (a surface collapsed to a point):
// the unit pair.
TEST(RefitIsoParams, VanishingWalkTangentGivesTheUnitPair) {
  int32_t st = -1;
  EXPECT_EQ(IsoParams(Plane(0, 0), 1, 1e-3, &st), (std::vector<double>{0, 1}));
  EXPECT_EQ(st, 0);
}

// Around a half cylinder: increasing parameters from 0 to 1, more of them at
// a tighter tolerance, and each span fits a cubic through the surface.
TEST(RefitIsoParams, CurvedWalkPlacesMoreParametersAtTighterTolerance) {
  const Words s = Cylinder(1, static_cast<float>(std::numbers::pi));
  const std::vector<double> coarse = IsoParams(s, 1, 1e-2), fine = IsoParams(s, 1, 1e-4);
  for (const auto* p : {&coarse, &fine}) {
    ASSERT_GE(p->size(), 3u);
    EXPECT_EQ(p->front(), 0);
    EXPECT_EQ(p->back(), 1);
    for (size_t i = 1; i < p->size(); ++i) EXPECT_GT((*p)[i], (*p)[i - 1]);
  }
  EXPECT_GT(fine.size(), coarse.size());
}

struct Walk {
  int32_t status = -1, count = -1;
  std::vector<double> out1 = std::vector<double>(3000, -7), out2 = std::vector<double>(3000, -7);
};

Walk Step(const Words& s, int32_t mode, int32_t direction, double fixed, double start, double end, double tol,
          int32_t most = 1000) {
  Walk w;
  w.status = SgmSurfaceIsoStep(mode, 2, s.data(), direction, fixed, start, end, tol, most, &w.count, w.out1.data(),
                               w.out2.data());
  return w;
}

TEST(SurfaceIsoStep, StraightIsoLineKeepsItsTwoEnds) {
  const Walk w = Step(Plane(4, 1), 2, 2, 0.5, 0, 1, 1e-3);
  EXPECT_EQ(w.status, 0);
  ASSERT_EQ(w.count, 2);
  EXPECT_DOUBLE_EQ(w.out1[0], 0);
  EXPECT_DOUBLE_EQ(w.out1[1], 1);
  // Along v with u fixed, as (u, v) pairs.
  const Walk along = Step(Plane(1, 4), 3, 1, 0.25, 0, 1, 1e-3);
  EXPECT_EQ(along.status, 0);
  ASSERT_EQ(along.count, 2);
  EXPECT_EQ(std::vector<double>(along.out1.begin(), along.out1.begin() + 4), (std::vector<double>{0.25, 0, 0.25, 1}));
}

TEST(SurfaceIsoStep, EndAtStartEndsAfterOneMorePoint) {
  const Walk w = Step(Cylinder(1, 1), 3, 2, 0.5, 0.3, 0.3, 1e-3);
  EXPECT_EQ(w.status, 0);
  ASSERT_EQ(w.count, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(w.out1[2 * i], 0.3);
    EXPECT_DOUBLE_EQ(w.out1[2 * i + 1], 0.5);
  }
}

// Around a circle every chord stays within the tolerance of the arc, the
// points come with their parameters, and the single-precision output holds
// the same walk.
TEST(SurfaceIsoStep, ChordsAroundACircleStayWithinTolerance) {
  const double tol = 1e-3;
  const Words s = Cylinder(2, static_cast<float>(std::numbers::pi));
  const Walk w = Step(s, 4, 2, 0.25, 0, 1, tol);
  EXPECT_EQ(w.status, 0);
  ASSERT_GT(w.count, 3);
  EXPECT_DOUBLE_EQ(w.out2[0], 0);
  EXPECT_DOUBLE_EQ(w.out2[w.count - 1], 1);
  for (int32_t i = 0; i + 1 < w.count; ++i) {
    const double a = w.out2[i] * std::numbers::pi, b = w.out2[i + 1] * std::numbers::pi;
    EXPECT_LE(2 * (1 - std::cos((b - a) / 2)), tol * 1.0001) << i; // sagitta of the chord
    EXPECT_NEAR(w.out1[3 * i], 2 * std::cos(a), 1e-6);
  }
  std::vector<float> points(3000), params(1000);
  int32_t count = 0;
  EXPECT_EQ(SgmSurfaceIsoStep(4, 1, s.data(), 2, 0.25, 0, 1, tol, 1000, &count, points.data(), params.data()), 0);
  ASSERT_EQ(count, w.count);
  for (int32_t i = 0; i < count; ++i) EXPECT_FLOAT_EQ(params[i], static_cast<float>(w.out2[i]));
}

TEST(SurfaceIsoStep, CapacityAndModeLimitTheWalk) {
  const Words s = Cylinder(2, static_cast<float>(std::numbers::pi));
  Walk w = Step(s, 2, 2, 0.5, 0, 1, 1e-4, 3);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.count, 3);
  w = Step(s, 5, 2, 0.5, 0, 1, 1e-3);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.count, -1);
  EXPECT_EQ(w.out1[0], -7);
  // Points and unit tangents.
  w = Step(s, 1, 2, 0.5, 0, 1, 1e-3);
  EXPECT_EQ(w.status, 0);
  for (int32_t i = 0; i < w.count; ++i)
    EXPECT_NEAR(std::hypot(w.out2[3 * i], w.out2[3 * i + 1], w.out2[3 * i + 2]), 1, 1e-12);
}

TEST(SurfaceSampleGrid, EstimatesAreasOfPlanesAndCylinders) {
  EXPECT_NEAR(SgmSurfaceSampleGrid(Plane(2, 3).data()), 6, 1e-9);
  EXPECT_NEAR(SgmSurfaceSampleGrid(Plane(20, 0.5f).data()), 10, 1e-9);
  EXPECT_NEAR(SgmSurfaceSampleGrid(Cylinder(1, static_cast<float>(std::numbers::pi / 2)).data()),
              std::numbers::pi / 2, 1e-6);
  const Words curve = curveBlob(106, floats({0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(SgmSurfaceSampleGrid(curve.data()), -1);
}

} // namespace
