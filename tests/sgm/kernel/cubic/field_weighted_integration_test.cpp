// Field-weighted integration and the mass-property drivers on it, with
// table fields written to a model database and evaluated at each sample.
#include <gtest/gtest.h>

#include <vector>

#include "db/fa/field/field_create.h"
#include "db/model_db_fixture.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/mass_blobs.h"
#include "sgm/support/trimmed_faces.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class FieldWeightedIntegrationTest : public ModelStoreTest {
protected:
  // A spatial table field of x: the values at x = 0 and x = 1, extended
  // linearly.
  int32_t fieldOfX(float at0, float at1) {
    int32_t id = 0;
    const std::vector<float> x = {0.0f, 1.0f}, values = {at0, at1};
    const float noStep = 0.0f;
    EXPECT_EQ(DbCreateField(&id, ("f" + std::to_string(++made_)).c_str(), 0, 0, 0, 0, 2, 0, -1, kFieldDefnTable, 1,
                            4, 0, 0, 0, 0, 0, "", "", "", 0, 0, 0, 2, 0, 0, &noStep, x.data(), nullptr, nullptr,
                            values.data()),
              0);
    return id;
  }
  int32_t made_ = 0;
};

TEST_F(FieldWeightedIntegrationTest, ConstantFieldDoublesEveryIntegral) {
  const int32_t two = fieldOfX(2, 2);
  const auto line = f7test::StraightCubic({0, 0, 0}, {2, 0, 0});
  float moments[3], total = 0, centroid[3];
  EXPECT_EQ(CRV_MOMENTS_DRIVER_B(line.data(), &two, kIdentity, moments, &total, centroid), 0);
  EXPECT_NEAR(total, 4, 1e-5);
  EXPECT_NEAR(moments[0], 4, 1e-5);
  EXPECT_NEAR(centroid[0], 1, 1e-5);
  float tensor[6];
  const float density = 3;
  CRV_INERTIA_TENSOR_DRIVER_B(line.data(), &two, kIdentity, &density, tensor);
  EXPECT_NEAR(tensor[3], 16, 1e-4);
  EXPECT_NEAR(tensor[5], 16, 1e-4);

  // An untrimmed patch (m x m cells) and a face over it (the face road).
  const auto patch = f7test::BilinearPatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const auto face = f7test::TrimmedFace(patch, {f7test::UnitSquare()}, 0);
  const float tol = 0.005f;
  for (const auto* s : {&patch, &face}) {
    EXPECT_EQ(SRF_MOMENTS_DRIVER_B(s->data(), &two, kIdentity, &tol, moments, &total, centroid), 0);
    EXPECT_NEAR(total, 2, 1e-5);
    EXPECT_NEAR(centroid[0], 0.5f, 1e-5);
    EXPECT_NEAR(centroid[1], 0.5f, 1e-5);
  }
}

TEST_F(FieldWeightedIntegrationTest, TransformCarriesTheSampleIntoTheFieldsFrame) {
  // f = x evaluated at x + 1: the weight along the line x in [0, 2] is x + 1.
  const int32_t fx = fieldOfX(0, 1);
  float shift[16];
  std::copy(kIdentity, kIdentity + 16, shift);
  shift[12] = 1;
  const auto line = f7test::StraightCubic({0, 0, 0}, {2, 0, 0});
  float moments[3], total = 0, centroid[3];
  EXPECT_EQ(CRV_MOMENTS_DRIVER_B(line.data(), &fx, shift, moments, &total, centroid), 0);
  EXPECT_NEAR(total, 4, 1e-5);
  EXPECT_NEAR(moments[0], 8 / 3.0f + 2, 1e-5);
  // Revolved about x at radius |y| of the segment y = 1: the weight x + 1.
  const auto seg = f7test::StraightCubic({0, 1, 0}, {2, 1, 0});
  const int32_t i = 1, j = 2;
  EXPECT_EQ(CRV_REVOLVED_CENTROID_DRIVER_B(seg.data(), &fx, shift, &i, &j, moments, &total, centroid), 0);
  EXPECT_NEAR(total, 4, 1e-5);
  EXPECT_NEAR(centroid[0], (8 / 3.0f + 2) / 4, 1e-5);
}

TEST_F(FieldWeightedIntegrationTest, ClosingChordIsNotWeighted) {
  const int32_t two = fieldOfX(2, 2);
  const auto line = f7test::StraightCubic({0, 0, 0}, {2, 0, 0});
  const int32_t order = 9, m = 1, close = 1, n = 1;
  float length = 0;
  INTEGRAL_CURVE_DRIVER(line.data(), CB_SEGMENT_LENGTH, &order, &m, &close, &n, &two, kIdentity, &length);
  EXPECT_NEAR(length, 2 * 2 + 2, 1e-5);
}

TEST_F(FieldWeightedIntegrationTest, FieldThatCannotBeEvaluated) {
  const int32_t missing = 999;
  const auto patch = f7test::BilinearPatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const int32_t order = 9, m = 2, n = 4;
  const float tol = 0.005f;
  float values[4], moments[3] = {-7, -7, -7}, total = -7, centroid[3] = {-7, -7, -7};
  int32_t status = 0;
  INTEGRAL_SURFACE_DRIVER(patch.data(), CB_SRF_MOMENTS, &order, &m, &n, &missing, kIdentity, &tol, values, &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(SRF_MOMENTS_DRIVER_B(patch.data(), &missing, kIdentity, &tol, moments, &total, centroid), 1);
  EXPECT_EQ(total, -7);
  // Along a curve such samples weigh nothing: a zero total, no centroid.
  const auto line = f7test::StraightCubic({0, 0, 0}, {2, 0, 0});
  EXPECT_EQ(CRV_MOMENTS_DRIVER_B(line.data(), &missing, kIdentity, moments, &total, centroid), -1);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(centroid[0], -7);
}

} // namespace
