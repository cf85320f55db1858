// A parametric field evaluated at points of space: each point goes to the
// parameters of its projection onto the field's surface.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "db/fa/field/field_create.h"
#include "db/pref/preferences.h"
#include "fields/eval/field_eval_points.h"
#include "regions/geometry_region_fixture.h"

namespace {

using FieldOnSurface = GeometryRegionTest;

TEST_F(FieldOnSurface, PointsAreProjectedOntoTheSurfaceOfAParametricField) {
  const Plate p = plate();
  // The evaluation tolerances.
  DbFAddPreference(301, 2, 0, 0, 0.0f, "");
  DbFAddPreference(303, 3, 0, 0, 0.005f, "");
  const char* fn = "10 * 'C1 + 'C2";
  for (const int32_t extrapolation : {1, 3}) {
    SCOPED_TRACE(extrapolation);
    int32_t id = 0;
    ASSERT_EQ(DbFCreateField(&id, extrapolation == 1 ? "c1" : "c3", 0, 0, 3, p.surface, extrapolation, 1, -1,
                             kFieldDefnFunction, 2, 7, 8, 0, int32_t(std::strlen(fn)), 0, 0, fn, "", "", 0, 0, 0, 0,
                             nullptr, nullptr, nullptr, nullptr),
              0);
    // On the plate, above it, and beside it (its foot on the edge x = 4).
    const float points[9] = {2, 1, 0, 1, 3, 0.5f, 6, 2, 0};
    float values[3] = {-1, -1, -1};
    const int32_t n = 3, stride = 3, ncomp = 1;
    ASSERT_EQ(FIELD_EVAL_AT_POINTS(&id, &n, &stride, &ncomp, points, values), 0);
    EXPECT_NEAR(values[0], 5.25f, 1e-4f);
    if (extrapolation == 1) {
      EXPECT_NEAR(values[1], 3.25f, 1e-4f) << "off the surface, at its foot";
      EXPECT_NEAR(values[2], 10.5f, 1e-4f);
    } else {
      EXPECT_EQ(values[1], 0.0f) << "no value off the surface";
      EXPECT_EQ(values[2], 0.0f);
    }
  }
  // The entity's blob must be readable.
  const float point[3] = {1, 1, 0};
  const int32_t type = 3, missing = 999, option = 1, one = 1;
  float copy[3];
  std::memcpy(copy, point, sizeof copy);
  EXPECT_NE(FIELD_POINTS_TO_ENTITY_PARAMS(&missing, &type, &option, &one, copy), 0);
}

}  // namespace
