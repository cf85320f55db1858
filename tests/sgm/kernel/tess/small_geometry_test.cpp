// The small geometry routines: placement composition, distances, the kinds
// placed on 8-byte boundaries, alignment.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "support/geometry_blobs.h"

namespace {

using Placement = std::array<float, 12>;
// Each placement is three rows of four floats, a rotation row followed by that row's translation,
// so the translation sits at indices 3, 7 and 11.
constexpr Placement kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
constexpr Placement kTurn = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3}; // a quarter turn about z, then (1, 2, 3)

// Writes to a separate result, which makes it the reference for the in-place calls tested below.
Placement Compose(const Placement& a, const Placement& b) {
  Placement p{};
  MATH_XFORM_COMPOSE(a.data(), b.data(), p.data());
  return p;
}

TEST(XformCompose, IdentityOnEitherSide) {
  EXPECT_EQ(Compose(kIdentity, kTurn), kTurn);
  EXPECT_EQ(Compose(kTurn, kIdentity), kTurn);
}

TEST(XformCompose, OuterAppliedAfterInner) {
  const Placement shift = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
  // The outer shift leaves the rotation alone and adds to the inner translation: (1 + 5, 2 + 6, 3
  // + 7) = (6, 8, 10).
  EXPECT_EQ(Compose(shift, kTurn), (Placement{0, -1, 0, 6, 1, 0, 0, 8, 0, 0, 1, 10}));
  // The turn after the shift turns the shift too: (5, 6, 7) -> (-6, 5, 7).
  EXPECT_EQ(Compose(kTurn, shift), (Placement{0, -1, 0, -5, 1, 0, 0, 7, 0, 0, 1, 10}));
}

TEST(XformCompose, ResultMayBeAnInput) {
  Placement b = kTurn;
  // Here the inner placement is overwritten and below the outer one, so neither input may be read
  // again after its words are replaced.
  MATH_XFORM_COMPOSE(kTurn.data(), b.data(), b.data());
  EXPECT_EQ(b, Compose(kTurn, kTurn));
  Placement a = kTurn;
  MATH_XFORM_COMPOSE(a.data(), kIdentity.data(), a.data());
  EXPECT_EQ(a, kTurn);
}

TEST(Distances, SingleAndDouble) {
  const float a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
  // The differences are (3, 4, 0), which give exactly 5, so no tolerance is needed.
  EXPECT_EQ(MATH_DIST3F(a, b), 5.0f);
  EXPECT_EQ(MATH_DIST3F(a, a), 0.0f);
  const double c[3] = {0, 0, 0}, d[3] = {1, 2, 2};
  EXPECT_EQ(MATH_DIST3D(c, d), 3.0);
}

TEST(KindInSet, GridFormsAndTessellatedKinds) {
  struct Case {
    // Type 1003 counts only with form 5, and form 5 does not help another type such as 1001.
    int32_t type, form, in;
  } cases[] = {{1020, 0, 1}, {1030, 0, 1}, {1036, 0, 1}, {1042, 0, 1}, {1003, 5, 1}, {1003, 1, 0},
               {1003, 4, 0}, {1002, 0, 0}, {1001, 5, 0}};
  for (const Case& c : cases) {
    f7test::GeometryBlob b = f7test::GeometryBlob::Surface(c.type, {});
    b.words.push_back(c.form);
    EXPECT_EQ(GEO_KIND_IN_SET(b.data()), c.in) << c.type << " form " << c.form;
  }
}

TEST(DoubleAligned, EveryOtherWord) {
  std::vector<double> d(2);
  const auto* w = reinterpret_cast<const int32_t*>(d.data());
  // The storage of doubles starts on an 8-byte boundary, so the next 4-byte word lies off one.
  EXPECT_EQ(MEM_IS_DOUBLE_ALIGNED(w), 1);
  EXPECT_EQ(MEM_IS_DOUBLE_ALIGNED(w + 1), 0);
}

TEST(AssocFlush, ReturnsTheFlushResult) { EXPECT_EQ(GEO_ASSOC_FLUSH(), 0); }

} // namespace

namespace {

TEST(SrftesCall, ReachesTheReportingStub) {
  testing::internal::CaptureStderr();
  // The captured text has to match whole, line end included, and it names SRFTES2, not the routine
  // called here.
  SRFTES_CALL(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid call to stub SRFTES2!\n");
}

} // namespace
