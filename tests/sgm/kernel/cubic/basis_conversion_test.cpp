/*
 * Checks the conversions of cubic coefficient blocks between four forms, for curve segments,
 * patches and hyperpatches. The expected values for single segments come from one cubic written
 * out in each form, so the matrix table is not checked against itself. The segment conversion then
 * serves as the reference for the larger blocks, which are converted four values at a time along
 * each direction, and for the converters whose kind is fixed. Unknown kinds and empty input are
 * checked to leave the output alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

using Block = std::array<float, 4>;
enum Form { H, B, P, I };

// One cubic, p(t) = 2t^3 - t^2 + 0.5t + 1, written in each form from its
// definition, independently of the basis table.
double Value(double t) { return ((2 * t - 1) * t + 0.5) * t + 1; }
double Slope(double t) { return (6 * t - 2) * t + 0.5; }
// For this cubic the end values are 1 and 2.5 and the end slopes 0.5 and 4.5. The inner Bezier
// values lie a third of the end slope away from the ends: 1 + 0.5 / 3 = 1.1667 and 2.5 - 4.5 / 3 =
// 1.
Block InForm(Form f) {
  switch (f) {
  case H:
    return {float(Value(0)), float(Value(1)), float(Slope(0)), float(Slope(1))};
  case B:
    return {float(Value(0)), float(Value(0) + Slope(0) / 3), float(Value(1) - Slope(1) / 3), float(Value(1))};
  case P:
    return {2, -1, 0.5f, 1};
  case I:
    return {float(Value(0)), float(Value(1.0 / 3)), float(Value(2.0 / 3)), float(Value(1))};
  }
  return {};
}

struct KindForms {
  int32_t kind;
  Form from, to;
  int32_t inverse;
};
// Four forms give twelve ordered pairs, and each appears once. An odd kind and the even kind after
// it undo each other, so a new entry needs its partner in the inverse column.
const KindForms kKinds[] = {{1, H, P, 2}, {2, P, H, 1},  {3, B, P, 4},  {4, P, B, 3},  {5, I, P, 6},   {6, P, I, 5},
                            {7, I, H, 8}, {8, H, I, 7}, {9, I, B, 10}, {10, B, I, 9}, {11, H, B, 12}, {12, B, H, 11}};

TEST(BasisConversion, EveryKindTurnsOneFormOfACubicIntoTheOther) {
  for (const auto& k : kKinds) {
    Block in = InForm(k.from), want = InForm(k.to), out{};
    const int32_t n = 1;
    int32_t status = -5;
    // Status starts at -5, so the check for 0 also proves that the call sets it.
    GEO_BASIS_CONVERT_CURVE(in.data(), &k.kind, &n, out.data(), &status);
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], want[i], 2e-6) << "kind " << k.kind << " coefficient " << i;
  }
}

TEST(BasisConversion, EachMatrixTimesItsInverseIsTheIdentity) {
  for (const auto& k : kKinds) {
    const double* m = CubicBasisMatrix(k.kind);
    const double* inv = CubicBasisMatrix(k.inverse);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double s = 0;
        // The matrices are stored by columns: m[i + 4 * l] is row i, column l. The sum is
        // therefore row i of the kind's matrix times column j of its inverse.
        for (int l = 0; l < 4; ++l) s += m[i + 4 * l] * inv[l + 4 * j];
        EXPECT_NEAR(s, i == j ? 1 : 0, 1e-13) << k.kind << " " << i << " " << j;
      }
  }
  // 0 and 13 are the neighbours of the valid range 1 to 12.
  EXPECT_EQ(CubicBasisMatrix(0), nullptr);
  EXPECT_EQ(CubicBasisMatrix(13), nullptr);
}

TEST(BasisConversion, IdentitySegmentInFourPointBezierAndPowerForms) {
  // End values 0 and 1 with both slopes 1 describe p(t) = t. Its values at the thirds and its
  // Bezier values coincide, and its only nonzero power coefficient is the 1 in front of t.
  const float hermite[4] = {0, 1, 1, 1};
  const int32_t n = 1;
  struct {
    int32_t kind;
    Block want;
  } cases[] = {{8, {0, 1.0f / 3, 2.0f / 3, 1}}, {11, {0, 1.0f / 3, 2.0f / 3, 1}}, {1, {0, 0, 1, 0}}};
  for (auto& c : cases) {
    Block out{};
    int32_t status = -5;
    GEO_BASIS_CONVERT_CURVE(hermite, &c.kind, &n, out.data(), &status);
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.want[i], 1e-7) << c.kind << " " << i;
  }
}

TEST(BasisConversion, UnknownKindGivesMinusOneAndLeavesTheOutputUntouched) {
  // 64 floats are one full hyperpatch block, so the same arrays are large enough for all three
  // entries.
  std::vector<float> in(64, 1.0f);
  const int32_t n = 1;
  for (int32_t kind : {0, 13, -1}) {
    std::vector<float> out(64, 7.0f);
    int32_t status = 0;
    GEO_BASIS_CONVERT_CURVE(in.data(), &kind, &n, out.data(), &status);
    EXPECT_EQ(status, -1);
    status = 0;
    GEO_BASIS_CONVERT_PATCH(in.data(), &kind, &n, out.data(), &status);
    EXPECT_EQ(status, -1);
    status = 0;
    GEO_BASIS_CONVERT_HYPERPATCH(in.data(), &kind, &n, out.data(), &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, std::vector<float>(64, 7.0f)) << kind;
  }
}

TEST(BasisConversion, NoBlocksGivesStatusZeroAndWritesNothing) {
  const float in[4] = {1, 2, 3, 4};
  float out[4] = {7, 7, 7, 7};
  const int32_t kind = 1, n = 0;
  int32_t status = -5;
  GEO_BASIS_CONVERT_CURVE(in, &kind, &n, out, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[3], 7);
}

TEST(BasisConversion, ThreeBlocksConvertIndependently) {
  // x, y and z blocks of one spatial segment.
  const float in[12] = {0, 1, 1, 1, 2, 2, 0, 0, -1, 3, 0, 4};
  float out[12];
  const int32_t kind = 11, n = 3, one = 1;
  int32_t status = -5;
  GEO_BASIS_CONVERT_CURVE(in, &kind, &n, out, &status);
  ASSERT_EQ(status, 0);
  for (int b = 0; b < 3; ++b) {
    float single[4];
    GEO_BASIS_CONVERT_CURVE(in + 4 * b, &kind, &one, single, &status);
    // Exact equality holds the blocks apart: a block's result may not depend on its neighbours or
    // on its place in the batch.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[4 * b + i], single[i]) << b << " " << i;
  }
}

// Converts the 4-value groups of a block that lie `stride` apart, `groups`
// of them starting `step` apart, as segments.
void ConvertGroups(std::vector<float>& v, int32_t kind, int stride, int step, int groups, int base) {
  const int32_t one = 1;
  int32_t status = 0;
  for (int g = 0; g < groups; ++g) {
    // With stride 4 and step 1 from base 0, group 1 covers words 1, 5, 9 and 13. The values are
    // gathered into a contiguous segment, converted and written back in place, so a later pass
    // works on the results of the earlier one.
    const int start = base + g * step;
    float in[4], out[4];
    for (int i = 0; i < 4; ++i) in[i] = v[start + i * stride];
    GEO_BASIS_CONVERT_CURVE(in, &kind, &one, out, &status);
    for (int i = 0; i < 4; ++i) v[start + i * stride] = out[i];
  }
}

std::vector<float> Sample(int n) {
  std::vector<float> v(n);
  // The factor 1 + i % 5 and the sine give uneven values without symmetry, so swapped directions
  // or indices do not cancel out.
  for (int i = 0; i < n; ++i) v[i] = float(std::sin(0.7 * i + 0.3) * (1 + i % 5));
  return v;
}

TEST(BasisConversion, PatchEqualsSegmentConversionsAlongUThenV) {
  for (int32_t kind : {1, 5, 8, 9, 12}) {
    std::vector<float> in = Sample(16), out(16);
    const int32_t n = 1;
    int32_t status = -5;
    GEO_BASIS_CONVERT_PATCH(in.data(), &kind, &n, out.data(), &status);
    ASSERT_EQ(status, 0);
    std::vector<float> want = in;
    ConvertGroups(want, kind, 1, 4, 4, 0); // fixed j, i = 1..4
    ConvertGroups(want, kind, 4, 1, 4, 0); // fixed i, j = 1..4
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << kind << " " << i;
  }
}

TEST(BasisConversion, HyperpatchEqualsSegmentConversionsAlongUVAndW) {
  for (int32_t kind : {2, 7, 11}) {
    // Two blocks: the second must not be read from the first.
    std::vector<float> in = Sample(128), out(128);
    const int32_t n = 2;
    int32_t status = -5;
    GEO_BASIS_CONVERT_HYPERPATCH(in.data(), &kind, &n, out.data(), &status);
    ASSERT_EQ(status, 0);
    std::vector<float> want = in;
    for (int base : {0, 64}) {
      for (int k = 0; k < 4; ++k) ConvertGroups(want, kind, 1, 4, 4, base + 16 * k); // along u
      for (int k = 0; k < 4; ++k) ConvertGroups(want, kind, 4, 1, 4, base + 16 * k); // along v
      // Words 16 apart differ only in w, so the 16 groups starting at words 0 to 15 of the block
      // cover all 64 values: group 0 is 0, 16, 32, 48.
      ConvertGroups(want, kind, 16, 1, 16, base);                                     // along w
    }
    for (int i = 0; i < 128; ++i)
      EXPECT_NEAR(out[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << kind << " " << i;
  }
}

TEST(BasisConversion, CornerPatchGivesProductOfHermiteBasesOnTheThirdsGrid) {
  std::vector<float> in(16, 0.0f), out(16);
  // Only the value at the corner u = v = 0 is set; every slope and the other corners are 0.
  in[0] = 1;
  const int32_t kind = 8, n = 1;
  int32_t status = -5;
  GEO_BASIS_CONVERT_PATCH(in.data(), &kind, &n, out.data(), &status);
  ASSERT_EQ(status, 0);
  // The Hermite basis function that is 1 at t = 0 and has zero slope at both ends. h1(1/3) =
  // 20/27, so out[5] at i = j = 1 must be 400/729, about 0.549.
  auto h1 = [](double t) { return t * t * (2 * t - 3) + 1; };
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i + 4 * j], h1(i / 3.0) * h1(j / 3.0), 1e-6) << i << " " << j;
}

// The fixed converters agree with the table kind of the same conversion.
TEST(FixedConverters, AgreeWithTheTableAndWriteNothingForNoBlocks) {
  using Fixed = void (*)(const float*, float*, const int32_t*);
  struct {
    Fixed fn;
    int32_t kind;
  } cases[] = {{CRV_HERMITE_TO_BEZIER, 11}, {CRV_BEZIER_TO_HERMITE, 12}, {CRV_PTS4_TO_HERMITE, 7},
               {CRV_PTS4_TO_POWER, 5},      {CRV_HERMITE_TO_POWER, 1},  {POWER_TO_HERMITE, 2},
               {HERMITE_TO_4POINTS, 8}};
  std::vector<float> in = Sample(12);
  for (auto& c : cases) {
    std::vector<float> got(12), want(12);
    const int32_t n = 3;
    int32_t status = 0;
    // These converters take no kind and report no status, so the output is the only thing to
    // compare.
    c.fn(in.data(), got.data(), &n);
    GEO_BASIS_CONVERT_CURVE(in.data(), &c.kind, &n, want.data(), &status);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(got[i], want[i], 1e-5 * (1 + std::fabs(want[i]))) << c.kind << " " << i;
    std::vector<float> untouched(4, 9.0f);
    const int32_t none = 0;
    c.fn(in.data(), untouched.data(), &none);
    EXPECT_EQ(untouched, std::vector<float>(4, 9.0f)) << c.kind;
  }
}

} // namespace
