// The surface refit: what is refitted and what is refused, the held result,
// the copy front end, the grid and NURBS front ends, the trimmed rebuild's
// tolerance preference, the debug-options file, and the accessors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../builders/builder_fixtures.h"
#include "refit_blobs.h"
#include "sgm/support/loop_samples.h"
#include "sgm/support/trimmed_faces.h"
#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/builders/builders.h"
#include "sgm/db/grid_network.h"
#include "sgm/db/surface_refit.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using refit_test::BezierNurb;
using refit_test::Cylinder;
using refit_test::CylinderNetwork;
using refit_test::Plane;

class SurfaceRefitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SurfaceRefitStateReset();
    unsetenv("REFIT");
  }
  void TearDown() override {
    SurfaceRefitStateReset();
    unsetenv("REFIT");
  }
  int32_t Refit(const Words& blob, int32_t nurbs, double tol, int32_t mode = 2) {
    result_ = nullptr;
    return SurfaceRefit(mode, blob.data(), -1, nurbs, tol, &result_);
  }
  Words Result() const { return Words(result_, result_ + result_[1]); }
  int32_t* result_ = nullptr;
};

TEST_F(SurfaceRefitTest, CylinderBecomesAGridNetworkStampedWithTheSource) {
  Words s = Cylinder(2, static_cast<float>(std::numbers::pi / 2));
  s[22] = 0;
  s[23] = 1;
  SetBlobReal(s.data(), 26, 3.25f);
  ASSERT_EQ(Refit(s, 0, 1e-3), 0);
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(result_[0], 1003);
  EXPECT_EQ(result_[2], 52054);
  EXPECT_EQ(result_[result_[5] - 1], 5);
  EXPECT_FLOAT_EQ(BlobReal(result_, 26), 3.25f);
  EXPECT_EQ(result_[23], 1);
  int32_t d = 0, c = 0;
  SgmGridDims(result_, &d, &c);
  EXPECT_GT(d, 2);
  EXPECT_EQ(c, 5); // straight along v, the section turning: widened to five
  EXPECT_EQ(SurfaceRefitHolding(), 1);
  EXPECT_EQ(SurfaceRefit(1, nullptr, 0, 0, 0, &result_), 0);
  EXPECT_EQ(SurfaceRefitHolding(), 0);
}

TEST_F(SurfaceRefitTest, ToleranceZeroActsAsTheSmallestTolerance) {
  const Words s = Cylinder(1, 1.2f);
  ASSERT_EQ(Refit(s, 0, 0), 0);
  const Words atZero = Result();
  ASSERT_EQ(Refit(s, 0, 1e-5), 0);
  EXPECT_EQ(Result(), atZero);
  ASSERT_EQ(Refit(s, 0, 1e-2), 0);
  EXPECT_LT(result_[1], atZero[1]);
}

TEST_F(SurfaceRefitTest, ForeignNurbsIsRefittedAndTheSystemsOwnIsKept) {
  const Words cubic = BezierNurb(0);
  EXPECT_EQ(Refit(cubic, 1, 1e-3), -1);
  EXPECT_EQ(SurfaceRefitHolding(), 0);
  ASSERT_EQ(Refit(cubic, 0, 1e-3), 0);
  EXPECT_EQ(result_[0], 1003);
  ASSERT_EQ(Refit(BezierNurb(1), 1, 1e-3), 0);
  EXPECT_EQ(result_[0], 1001);
}

TEST_F(SurfaceRefitTest, GridNetworkIsConvertedWithoutSampling) {
  const Words net = CylinderNetwork(4, 3);
  EXPECT_EQ(Refit(net, 0, 1e-3), -1);
  EXPECT_EQ(SurfaceRefitHolding(), 0);
  ASSERT_EQ(Refit(net, 1, 1e-3), 0);
  EXPECT_EQ(result_[0], 1001);
  EXPECT_EQ(result_[2], 52054);
}

TEST_F(SurfaceRefitTest, TypesThatCannotBeRefittedAreNamed) {
  struct Case {
    int32_t type, status;
  };
  for (const Case& c : {Case{1030, 1030}, Case{1031, 1031}, Case{1010, 1}}) {
    EXPECT_EQ(Refit(surfaceBlob(c.type, Words(12, 0)), 0, 1e-3), c.status) << c.type;
    EXPECT_EQ(SurfaceRefitHolding(), 0);
  }
  EXPECT_EQ(Refit(curveBlob(106, floats({0, 0, 0, 1, 0, 0})), 0, 1e-3), 1);
}

// The parameter choice replaced: its failures and a grid that is too large.
std::vector<double> gU, gV;
int32_t gFailDirection = 0;
int32_t FakeIsoParams(int32_t, const int32_t*, int32_t direction, double, double, const double*, int32_t,
                      double* params, int32_t* count) {
  if (direction == gFailDirection) return 7;
  const std::vector<double>& p = direction == 1 ? gU : gV;
  std::copy(p.begin(), p.end(), params);
  *count = static_cast<int32_t>(p.size());
  return 0;
}

std::vector<double> Even(int32_t n) {
  std::vector<double> p;
  for (int32_t i = 0; i < n; ++i) p.push_back(double(i) / (n - 1));
  return p;
}

TEST_F(SurfaceRefitTest, SamplingFailuresAndOversizedGridsAreCoded) {
  SurfaceRefitSettingsRef().isoParams = FakeIsoParams;
  const Words s = Plane();
  struct Case {
    int32_t nu, nv, fail, status;
  };
  for (const Case& c : {Case{3, 3, 1, 2}, Case{3, 3, 2, 3}, Case{100, 51, 0, 4}, Case{100, 50, 0, 0}}) {
    gU = Even(c.nu);
    gV = Even(c.nv);
    gFailDirection = c.fail;
    EXPECT_EQ(Refit(s, 0, 1e-3, 2), c.status) << c.nu << " x " << c.nv;
    EXPECT_EQ(SurfaceRefitHolding(), c.status == 0 ? 1 : 0);
  }
  int32_t d = 0, n = 0;
  SgmGridDims(result_, &d, &n);
  EXPECT_EQ(d, 100);
  EXPECT_EQ(n, 50);
}

// The grid builder without scratch writes nothing: the refit fails rather
// than hand out an empty network.
int32_t NoScratch(int32_t kind, int32_t size, void** block) {
  if (kind == 1) return 1;
  return MemGet(kind, size, block);
}

TEST_F(SurfaceRefitTest, NetworkBuilderFailureIsNoResult) {
  BiCubicGridStateRef().memGet = NoScratch;
  EXPECT_EQ(Refit(Plane(), 0, 1e-3), 6);
  EXPECT_EQ(SurfaceRefitHolding(), 0);
  BiCubicGridStateReset();
  EXPECT_EQ(Refit(Plane(), 0, 1e-3), 0);
}

// Two refits in a row: the second releases the first, so tracked memory
// holds one result block.
TEST_F(SurfaceRefitTest, NextCallReleasesTheHeldResult) {
  const Words s = Cylinder(1, 1);
  const bool counting = memdebugsettings().statistics;
  memdebugsettings().statistics = true;
  const MemStatistics& stats = memstatistics(15);
  const double base = stats.bytesHeld;
  ASSERT_EQ(Refit(s, 0, 1e-3), 0);
  const double held = stats.bytesHeld - base;
  EXPECT_GE(held, 4.0 * result_[1]);
  int32_t* first = result_;
  EXPECT_EQ(SurfaceRefit(2, s.data(), -1, 0, 1e-3, &first), 0);
  EXPECT_EQ(stats.bytesHeld - base, held);
  // A caller's pointer that is not the held result is never touched.
  Words mine = Plane();
  int32_t* other = mine.data();
  EXPECT_EQ(SurfaceRefit(1, nullptr, 0, 0, 0, &other), 0);
  EXPECT_EQ(other, mine.data());
  EXPECT_EQ(stats.bytesHeld, base);
  memdebugsettings().statistics = counting;
}

TEST_F(SurfaceRefitTest, CopyChecksTheCapacityAndReleases) {
  const Words s = Cylinder(1, 1);
  ASSERT_EQ(Refit(s, 0, 1e-3), 0);
  const Words want = Result();
  std::vector<int32_t> buffer(want.size() + 4, 77);
  EXPECT_EQ(SgmSurfaceRefitCopy(s.data(), -1, 0, 1e-3f, buffer.data(), static_cast<int32_t>(want.size()) - 1),
            kRefitCopyTooSmall);
  EXPECT_EQ(buffer, std::vector<int32_t>(want.size() + 4, 77));
  EXPECT_EQ(SurfaceRefitHolding(), 0);
  EXPECT_EQ(SgmSurfaceRefitCopy(s.data(), -1, 0, 1e-3f, buffer.data(), static_cast<int32_t>(want.size())), 0);
  EXPECT_EQ(Words(buffer.begin(), buffer.begin() + want.size()), want);
  EXPECT_EQ(buffer[want.size()], 77);
  EXPECT_EQ(SurfaceRefitHolding(), 0);
}

TEST(SurfaceRefitGrid, RefusesCountsOutsideItsLimits) {
  struct Case {
    int32_t nu, nv, status;
  };
  std::vector<double> pts(3 * 2 * 2);
  std::vector<int16_t> flags(8, 0);
  Words net(4000, 0);
  for (const Case& c : {Case{1, 3, 1}, Case{3, 1, 1}, Case{5002, 2, 1}, Case{2, 5002, 1}, Case{72, 72, 1}}) {
    EXPECT_EQ(SgmBuildBiCubicFromGrid(0, 52054, c.nu, c.nv, pts.data(), net.data(), nullptr, flags.data()), c.status);
    EXPECT_EQ(net[0], 0);
  }
}

// A vector given for both directions serves both and clears the caller's
// flag of the other one.
TEST(SurfaceRefitGrid, VectorGivenForBothDirectionsClearsTheOtherFlag) {
  const std::vector<double> pts{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  std::vector<double> der(12 * 2, 0);
  for (int p = 0; p < 4; ++p) der[6 * p + 2] = 1; // the normal, given as d/du
  std::vector<int16_t> flags{2, 1, 2, 1, 0, 0, 0, 0};
  Words net(4000, 0);
  ASSERT_EQ(SgmBuildBiCubicFromGrid(1, 52054, 2, 2, pts.data(), net.data(), der.data(), flags.data()), 0);
  EXPECT_EQ(flags, (std::vector<int16_t>{2, 0, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(net[0], 1003);
}

TEST(SurfaceRefitNurbs, ConvertsGridNetworksOnly) {
  std::vector<int32_t> buffer(200000, 0);
  const Words net = CylinderNetwork(4, 3);
  EXPECT_EQ(SurfaceRefitToNurbs(52054, Plane().data(), buffer.data()), 2);
  Words other = net;
  other[net[5] - 1] = 4;
  EXPECT_EQ(SurfaceRefitToNurbs(52054, other.data(), buffer.data()), 1);
  ASSERT_EQ(SurfaceRefitToNurbs(52054, net.data(), buffer.data()), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data() + buffer[5] - 1), 4), "Dbl ");
}

TEST(SurfaceRefitAccessors, AnswerForSurfacesOnly) {
  Words s = Cylinder(1, 2);
  s[22] = 1;
  float u[2], v[2], area = 0;
  int32_t cu = -1, cv = -1;
  EXPECT_EQ(SgmBlobGetParamRange(s.data(), u, v), 0);
  EXPECT_EQ(std::vector<float>({u[0], u[1], v[0], v[1]}), (std::vector<float>{0, 2, 0, 1}));
  EXPECT_EQ(SgmBlobGetClosureFlags(s.data(), &cu, &cv), 0);
  EXPECT_EQ(cu, 1);
  EXPECT_EQ(cv, 0);
  SetBlobReal(s.data(), 26, 2.5f);
  EXPECT_EQ(SgmBlobGetAreaChecked(s.data(), &area), 0);
  EXPECT_FLOAT_EQ(area, 2.5f);
  const Words curve = curveBlob(106, floats({0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(SgmBlobGetParamRange(curve.data(), u, v), 1);
  EXPECT_EQ(SgmBlobGetClosureFlags(curve.data(), &cu, &cv), 1);
  EXPECT_EQ(SgmBlobGetAreaChecked(curve.data(), &area), 1);
}

// The debug-options file: read only when REFIT asks for it, its word bounded
// by the buffer, and the report on request. A database with the tolerance
// keeps the standard output to the refit's own lines.
class SurfaceRefitDebug : public f7test::ToleranceDbTest {
 protected:
  void SetUp() override {
    f7test::ToleranceDbTest::SetUp();
    SurfaceRefitStateReset();
    unsetenv("REFIT");
    dir_ = std::filesystem::temp_directory_path() / ("k7refit_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    SurfaceRefitSettingsRef().debugPath = (dir_ / "k7refitfile").string();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    SurfaceRefitStateReset();
    unsetenv("REFIT");
    f7test::ToleranceDbTest::TearDown();
  }
  int32_t* result_ = nullptr;
  void Options(const std::string& text) { std::ofstream(dir_ / "k7refitfile") << text; }
  std::string Run(const Words& s) {
    testing::internal::CaptureStdout();
    SurfaceRefit(0, s.data(), -1, 0, 1e-3, &result_);
    return testing::internal::GetCapturedStdout();
  }
  std::filesystem::path dir_;
};

TEST_F(SurfaceRefitDebug, NothingIsPrintedWithoutTheVariableOrTheFile) {
  const Words s = Plane();
  Options("1 0.5 Success");
  EXPECT_EQ(Run(s), "");
  setenv("REFIT", "k7refitfile", 1);
  std::filesystem::remove(dir_ / "k7refitfile");
  EXPECT_EQ(Run(s), "");
  setenv("REFIT", "k7refitfil", 1);
  Options("1 0.5 Success");
  EXPECT_EQ(Run(s), "");
}

TEST_F(SurfaceRefitDebug, OptionsAreReadAndTheOutcomeReported) {
  setenv("REFIT", "k7refitfile_on", 1);
  Options("3 0.25 Success");
  EXPECT_EQ(Run(Plane()), "SurfaceRefit debug options: n=3  iDebug=3  dDebug= 0.2500000  sDebug=Success\n"
                          "SurfaceRefit Option=CUBIC Successful -- NumU=1   NumV=1   NPatch=1\n");
  EXPECT_EQ(Run(surfaceBlob(1030, Words(12, 0))),
            "SurfaceRefit debug options: n=3  iDebug=3  dDebug= 0.2500000  sDebug=Success\n"
            "SurfaceRefit Option=CUBIC  Error1=1030  Error2=0\n");
  Options("3 0.25");
  EXPECT_EQ(Run(Plane()), "SurfaceRefit debug options: n=2  iDebug=3  dDebug= 0.2500000  sDebug=\n");
}

TEST_F(SurfaceRefitDebug, LongWordIsCutAtTheBuffer) {
  setenv("REFIT", "k7refitfile", 1);
  Options("1 2 Success" + std::string(600, 'x'));
  const std::string out = Run(Plane());
  EXPECT_NE(out.find("sDebug=Success" + std::string(255 - 7, 'x') + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("SurfaceRefit Option=CUBIC Successful"), std::string::npos);
}

// The rebuild of a trimmed surface puts the tolerance preference back on
// every return.
class SurfaceRefitTrimTest : public f7test::ToleranceDbTest {};

TEST_F(SurfaceRefitTrimTest, ToleranceIsRestoredAfterEveryFailure) {
  Words fit = Plane();
  const Words fresh = Plane();
  Words out(1000, 0);
  // A trimmed surface without loops: header, loop count 0, parent offset.
  Words trimmed = surfaceBlob(1002, Words{0, 7, 0, 0, 0, 0});
  const Words parent = Plane();
  trimmed.insert(trimmed.end(), parent.begin(), parent.end());
  trimmed[1] = static_cast<int32_t>(trimmed.size());
  // One loop of one edge without segments.
  Words looped = surfaceBlob(1002, Words{1, 8, 0, 0, 0, 0, 0});
  looped.insert(looped.end(), parent.begin(), parent.end());
  looped.insert(looped.end(), {1, 0});
  looped[1] = static_cast<int32_t>(looped.size());
  struct Case {
    const Words* blob;
    int32_t status;
  };
  const Words plane = Plane();
  for (const Case& c : {Case{&plane, 1}, Case{&trimmed, 2}, Case{&looped, 3}}) {
    EXPECT_EQ(SurfaceRefitTrim(c.blob->data(), fit.data(), fresh.data(), 0.02, 1, out.data()), c.status);
    float tol = 0;
    ASSERT_EQ(DbGetRealPreference(303, &tol), 0);
    EXPECT_FLOAT_EQ(tol, 0.005f) << c.status;
  }
}

// A trimmed surface keeps its loops through the refit: each loop of the
// rebuilt face runs within the tolerance of the original one, whether its
// edges come one per loop or one per segment (joined into a composite).
TEST_F(SurfaceRefitTrimTest, TrimmedSurfaceIsRebuiltWithItsLoopsOnTheNewParent) {
  const double tol = 1e-3;
  const auto loops = f7test::SquareAndHole(0.1f, 0.4f, 0.5f, 0.9f);
  for (const bool edgePerSegment : {false, true}) {
    const f7test::GeometryBlob face =
        f7test::TrimmedFace(f7test::StretchedPatch(), loops, 0, 0, 1, 0, 1, edgePerSegment);
    int32_t* result = nullptr;
    SurfaceRefitStateReset();
    ASSERT_EQ(SurfaceRefit(2, face.words.data(), -1, 0, tol, &result), 0) << edgePerSegment;
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result[0], 1002);
    ASSERT_EQ(result[result[5] - 1], 2);
    for (int32_t loop = 1; loop <= 2; ++loop) {
      const double gap = f7test::LoopGap(f7test::LoopEdges(face.words.data(), loop), f7test::LoopEdges(result, loop));
      EXPECT_LT(gap, tol) << "loop " << loop << " edgePerSegment " << edgePerSegment;
    }
    SurfaceRefitStateReset();
  }
}

// Loops that give no closed curve on the new parent: a hole shrunk to a
// point (every edge shorter than the trimming tolerance) and a hole that
// does not close. The rebuild fails, nothing is held and the tolerance is
// back.
TEST_F(SurfaceRefitTrimTest, TrimmedSurfaceWhoseLoopsCannotBeFittedIsNotRefitted) {
  const std::vector<float> point = f7test::PolygonLoop({0.3f, 0.7f, 0.3f, 0.7f, 0.3f, 0.7f});
  const std::vector<float> open = f7test::Polyline({0.1f, 0.5f, 0.1f, 0.9f, 0.4f, 0.9f, 0.4f, 0.5f});
  for (const auto* hole : {&point, &open}) {
    const f7test::GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::UnitSquare(), *hole}, 0);
    int32_t* result = nullptr;
    SurfaceRefitStateReset();
    EXPECT_EQ(SurfaceRefit(2, face.words.data(), -1, 0, 1e-3, &result), 10) << (hole == &point ? "point" : "open");
    EXPECT_EQ(SurfaceRefitHolding(), 0);
    float tol = 0;
    ASSERT_EQ(DbGetRealPreference(303, &tol), 0);
    EXPECT_FLOAT_EQ(tol, 0.005f);
    SurfaceRefitStateReset();
  }
}

// Mode 0 tells why the sampling failed; mode 2 stays quiet.
TEST_F(SurfaceRefitTrimTest, ModeZeroPostsTheSamplingFailure) {
  SurfaceRefitStateReset();
  SurfaceRefitSettingsRef().isoParams = FakeIsoParams;
  gFailDirection = 2;
  gU = Even(3);
  const Words s = Plane();
  int32_t* result = nullptr;
  capture_.clear();
  EXPECT_EQ(SurfaceRefit(2, s.data(), -1, 0, 1e-3, &result), 3);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(SurfaceRefit(0, s.data(), -1, 0, 1e-3, &result), 3);
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(messages().back().find("sampled along v"), std::string::npos) << messages().back();
  SurfaceRefitStateReset();
}

} // namespace
