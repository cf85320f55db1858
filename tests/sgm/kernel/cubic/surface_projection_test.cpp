// Point projection onto surfaces: the caller's start, the start searches,
// the seam side, the iteration's step rules, the edge projection and step
// estimate, the tolerance sets, the fall-back at an edge, the single-
// precision front ends with their trim re-check, and points on a stored
// surface.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/srf_param_grid.h"
#include "sgm/kernel/cubic/project/surface_projection.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/trimmed_faces.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

// A ParametricBiCubic with Bezier values x = u, y = v and the given z poles
// (zero: the unit square in the plane z = 0).
GeometryBlob Patch(const double (&z)[4][4] = {}, double scale = 1) {
  // The 48 values are three blocks of 16, x, then y, then z, and in each block the u index i runs
  // fastest. Poles at i / 3 make x linear in u, so scale 2 gives x = 2u and y = 2v while z keeps
  // its height.
  std::vector<float> b(48);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      b[i + 4 * j] = static_cast<float>(scale * i / 3.0);
      b[16 + i + 4 * j] = static_cast<float>(scale * j / 3.0);
      b[32 + i + 4 * j] = static_cast<float>(z[i][j]);
    }
  return GeometryBlob::Surface(1009, b);
}

// The table is symmetric in i and j, so the order of its indices does not matter. Corners lie at 0
// and the edges bulge to 0.15 at their middle (0.75 * 0.2). The centre reaches 8 * 3/64 * 0.2 + 4
// * 9/64 * 0.8 = 0.525.
constexpr double kDome[4][4] = {{0, 0.2, 0.2, 0}, {0.2, 0.8, 0.8, 0.2}, {0.2, 0.8, 0.8, 0.2}, {0, 0.2, 0.2, 0}};

// The point comes first, and the tangents and normal follow at kSrfPu, kSrfPv and kSrfN. The
// twelve-value projection results share the layout of the first twelve entries, which lets tests
// compare them index by index.
struct Eval {
  double r[kSurfaceEvalDoubles];
};
// The status check does not stop the test: after a failed evaluation the caller still gets e, so a
// later mismatch may only be a consequence of this one.
Eval At(const GeometryBlob& b, double u, double v) {
  Eval e{};
  int32_t status = 0;
  SgmEvalSurfaceD(b.data(), u, v, 1, e.r, &status);
  EXPECT_EQ(status, 0);
  return e;
}

// P = S(u, v) + h N / |N|.
std::vector<double> OffNormal(const GeometryBlob& b, double u, double v, double h) {
  // Dividing by |N| makes h a true distance whose sign picks the side. For a small h the foot of P
  // is therefore (u, v) itself, which gives the tests a known answer. The normal at (u, v) must
  // not be zero.
  const Eval e = At(b, u, v);
  const double* n = e.r + kSrfN;
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return {e.r[0] + h * n[0] / len, e.r[1] + h * n[1] / len, e.r[2] + h * n[2] / len};
}

double Distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The comparisons are exact on purpose: any step, even a tiny one, would change the last bits of
// u, v or the twelve values.
TEST(SurfaceProjectionStart, PointOnTheSurfaceAtTheStartReturnsThatStart) {
  const auto b = Patch(kDome);
  const Eval e = At(b, 0.3, 0.6);
  double u = 0.3, v = 0.6, res[12];
  SRF_PROJECT_POINT(e.r, b.data(), &u, &v, res);
  EXPECT_EQ(u, 0.3);
  EXPECT_EQ(v, 0.6);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(res[i], e.r[i]) << i;
}

TEST(SurfaceProjectionStart, UsableStartsAreTakenAndOthersSearch) {
  // A point on the normal line within 1000 tD of the start is accepted at
  // once with the start as given; an unusable start searches and lands on
  // the foot instead.
  struct Case {
    bool noClamp;
    double u0, v0;
    bool kept;
  };
  // With clamping a start slightly outside, 1.05, is still usable, while 1.2 is not; without
  // clamping 1.2 is usable too. A value of -1 leads to a search in either setting, even when only
  // one of the two parameters has it.
  for (const Case& c : {Case{false, 1.05, 0.5, true}, Case{false, 1.2, 0.5, false}, Case{false, -1, -1, false},
                        Case{true, 1.2, 0.5, true}, Case{true, -1, 0.5, false}, Case{true, 0.5, -1, false}}) {
    auto b = Patch(kDome);
    b.words[24] = c.noClamp ? 1 : 0;
    // The point is built over the foot expected for the case. A start of 1.2 with clamping puts it
    // over u = 1, and without clamping over u = 1.2 itself. A -1 says nothing about the foot, so
    // 0.4 replaces it below.
    const double fu = c.noClamp && c.u0 != -1 ? c.u0 : std::clamp(c.u0, 0.0, 1.0);
    const double fv = c.noClamp && c.v0 != -1 ? c.v0 : std::clamp(c.v0, 0.0, 1.0);
    const double fu2 = c.u0 == -1 ? 0.4 : fu, fv2 = c.v0 == -1 ? 0.4 : fv;
    // The offset 1e-4 has to stay under the 1000 tD limit. For a tD of 1e-6 that limit is 1e-3, so
    // a larger offset could turn the kept cases into iterated ones.
    const auto p = OffNormal(b, fu2, fv2, 1e-4);
    double u = c.u0, v = c.v0, res[12];
    SRF_PROJECT_POINT(p.data(), b.data(), &u, &v, res);
    if (c.kept) {
      EXPECT_EQ(u, c.u0) << c.u0 << " " << c.v0;
      EXPECT_EQ(v, c.v0) << c.u0 << " " << c.v0;
    } else {
      EXPECT_NE(u, c.u0) << c.u0 << " " << c.v0;
      EXPECT_NEAR(u, fu2, 1e-5) << c.u0 << " " << c.v0;
      EXPECT_NEAR(v, fv2, 1e-5) << c.u0 << " " << c.v0;
      EXPECT_NEAR(Distance(p.data(), res), 1e-4, 1e-9);
    }
  }
}

TEST(SurfaceProjectionStart, SeamSideFollowsTheDirectionToThePoint) {
  auto b = Patch();
  // Only the header word changes and the geometry stays the flat unit square. Edges 0 and 1 are a
  // full unit apart, so which side the point lies on can be read from its coordinates.
  b.words[22] = 1;
  struct Case {
    int32_t mode;
    double b0;
    double p[3];
    double b1;
  };
  // Mode 1 changes u and mode 2 changes v. From 0.95 a point at x = 1.2 lies past the near edge,
  // so the parameter flips to 0, while x = 0.8 leaves it alone. In the last case y = 1.0 is ahead
  // of 0.92 but not past the edge, so nothing flips.
  for (const Case& c : {Case{1, 0.95, {1.2, 0.5, 0.3}, 0}, Case{1, 0.95, {0.8, 0.5, 0.3}, 0.95},
                        Case{1, 0.05, {-0.2, 0.5, 0.1}, 1}, Case{1, 0.05, {0.1, 0.5, 0.1}, 0.05},
                        Case{2, 0.92, {0.5, 1.3, 0}, 0}, Case{2, 0.92, {0.5, 1.0, 0.4}, 0.92}}) {
    const double a = 0.5;
    double bb = c.b0;
    SRF_PROJECT_SEAM_SIDE(c.p, b.data(), &c.mode, &a, &bb);
    EXPECT_EQ(bb, c.b1) << c.mode << " " << c.b0 << " " << c.p[0] << " " << c.p[1];
  }
}

TEST(SurfaceProjectionSteps, LimitGrowsOnlyWithoutClamping) {
  srf_projection::State s;
  // The member m is the largest step allowed. With clamping, -0.3 is cut to -0.1 with its sign
  // kept, 0.05 passes, and m stays at 0.1.
  s.m = 0.1;
  double su = -0.3, sv = 0.05;
  srf_projection::LimitSteps(s, su, sv);
  EXPECT_DOUBLE_EQ(su, -0.1);
  EXPECT_DOUBLE_EQ(sv, 0.05);
  EXPECT_DOUBLE_EQ(s.m, 0.1);

  s.noClamp = true;
  // Here u is handled before v: 0.4 is cut to 0.25, m then grows to 0.5, and only because of that
  // does sv = 0.3 pass uncut. The grown limit stays in the state, so the next call cuts -0.9 to
  // -0.5. The growth is no constant factor: 2 the first time, 1.25 the second.
  s.m = 0.25;
  su = 0.4;
  sv = 0.3;
  srf_projection::LimitSteps(s, su, sv);
  EXPECT_DOUBLE_EQ(su, 0.25);
  EXPECT_DOUBLE_EQ(s.m, 0.5);
  EXPECT_DOUBLE_EQ(sv, 0.3); // within the grown limit
  su = -0.9;
  sv = 0;
  srf_projection::LimitSteps(s, su, sv);
  EXPECT_DOUBLE_EQ(su, -0.5);
  EXPECT_DOUBLE_EQ(s.m, 0.625);
}

TEST(SurfaceProjectionSteps, WrapAcrossASeamOrClamp) {
  struct Case {
    bool closedU, closedV, noClamp;
    double u0, su, u1;
  };
  // The raw sum 0.05 - 0.1 = -0.05 has three outcomes: 0.95 when u is closed, 0 when it is open,
  // and -0.05 unchanged without clamping, even on a closed u. The last case shows that a closed v
  // has no effect on u.
  for (const Case& c : {Case{true, false, false, 0.05, -0.1, 0.95}, Case{false, false, false, 0.05, -0.1, 0},
                        Case{true, false, false, 0.95, 0.1, 0.05}, Case{false, false, false, 0.95, 0.1, 1},
                        Case{true, false, true, 0.05, -0.1, -0.05}, Case{false, true, false, 0.05, -0.1, 0}}) {
    srf_projection::State s;
    s.closedU = c.closedU;
    s.closedV = c.closedV;
    s.noClamp = c.noClamp;
    double u = c.u0, v = 0.5;
    srf_projection::StepParameters(s, c.su, 0, u, v);
    EXPECT_NEAR(u, c.u1, 1e-15) << c.closedU << c.closedV << c.noClamp << " " << c.u0 << " " << c.su;
    EXPECT_EQ(v, 0.5);
  }
}

TEST(SurfaceProjectionTolerances, SetsFromTheirSources) {
  // The point has length 5, which gives the scaled set a round first term.
  const double p[3] = {3, 4, 0};
  struct Case {
    srf_projection::ToleranceSet set;
    double caller;
    float area;
    double tL, tD, tF;
  };
  using srf_projection::ToleranceSet;
  // The three terms come from the point's length 5, the square root 2 of the area 4, and the
  // surface tolerance: 5e-7 + 2e-7 + 5e-7 = 1.2e-6. The tolerance is widened from float because
  // the function receives it as one.
  const double t = 1e-7 * 5 + 1e-7 * 2 + 1e-4 * double(0.005f);
  // An area of zero or below gives the smallest values, 1e-12 and 1e-10. For the area 1e-14 the
  // sum would be about 1e-6, far larger than the surface itself; the expected 1e-8 is a tenth of
  // the root 1e-7.
  for (const Case& c : {Case{ToleranceSet::Fixed, 0, 0, double(0.005f), 1e-6, 1e-6},
                        Case{ToleranceSet::Caller, 0.3, 0, 0.3, 1e-6, 1e-6},
                        Case{ToleranceSet::Scaled, 0, -1, 1e-12, 1e-10, 1e-12},
                        Case{ToleranceSet::Scaled, 0, 0, 1e-12, 1e-10, 1e-12},
                        Case{ToleranceSet::Scaled, 0, 4, t, 100 * t, t},
                        Case{ToleranceSet::Scaled, 0, 1e-14f, 1e-8, 1e-6, 1e-8}}) {
    const auto tol = srf_projection::FormTolerances(c.set, 0.005f, c.caller, c.area, p);
    // The float nearest to 1e-14 is not exactly 1e-14, so the result is slightly off and needs a
    // wider bound. The bound for tD is 100 times wider, as tD is 100 times tL.
    const double tiny = c.area == 1e-14f ? 1e-13 : 0;
    EXPECT_NEAR(tol.tL, c.tL, 1e-20 + tiny) << c.area;
    EXPECT_NEAR(tol.tD, c.tD, 1e-18 + 100 * tiny) << c.area;
    EXPECT_NEAR(tol.tF, c.tF, 1e-20 + tiny) << c.area;
    EXPECT_EQ(tol.scaled, c.set == ToleranceSet::Scaled);
  }
}

// A SrfParamGrid record in the word pool over the given lists, sampled on b.
class GridRecord {
 public:
  GridRecord(const GeometryBlob& b, std::vector<float> us, std::vector<float> vs) {
    const int32_t nu = static_cast<int32_t>(us.size()), nv = static_cast<int32_t>(vs.size());
    const int32_t n = static_cast<int32_t>(srf_param_grid::SizeWords(nu, nv, 0, false, 0)), zero = 1;
    EXPECT_EQ(MEM_ALLOC_WORDS(&n, &zero, &index_), 0);
    // Counts and values share one block of 32-bit words, so it is viewed both as floats and as
    // integers. The u list starts at kValues and the v list follows directly after it.
    float* f = PoolFloats(index_);
    auto* w = reinterpret_cast<int32_t*>(f);
    w[srf_param_grid::kCountU] = nu;
    w[srf_param_grid::kCountV] = nv;
    for (int32_t i = 0; i < nu; ++i) f[srf_param_grid::kValues + i] = us[i];
    for (int32_t j = 0; j < nv; ++j) f[srf_param_grid::kValues + nu + j] = vs[j];
    // SampleOffset takes indices from 1, the lists from 0. A sample is nine floats: the point,
    // then Pu, then Pv, which a linearised step needs besides the position.
    for (int32_t j = 1; j <= nv; ++j)
      for (int32_t i = 1; i <= nu; ++i) {
        const Eval e = At(b, us[i - 1], vs[j - 1]);
        float* s = f + srf_param_grid::SampleOffset(nu, nv, i, j);
        for (int c = 0; c < 3; ++c) {
          s[c] = static_cast<float>(e.r[c]);
          s[3 + c] = static_cast<float>(e.r[kSrfPu + c]);
          s[6 + c] = static_cast<float>(e.r[kSrfPv + c]);
        }
      }
  }
  // The object owns its pool words until here, and index() points into the object, so a record
  // must outlive each call that is given its index.
  ~GridRecord() { MEM_FREE_WORDS(&index_); }
  const int64_t* index() const { return &index_; }

 private:
  int64_t index_ = 0;
};

TEST(SurfaceProjectionGridStart, EmptyGridNearSampleAndRefinedStep) {
  const auto b = Patch(kDome);
  float u = 0, v = 0, d = 0;
  {
    // Two u values but no v values leave no sample to start from, and the start falls back to the
    // centre.
    const GridRecord empty(b, {0.2f, 0.8f}, {});
    const float p[3] = {0.1f, 0.1f, 0};
    SRF_PROJECT_START(p, b.data(), empty.index(), &u, &v, &d);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.5f);
  }
  const GridRecord g(b, {0.1f, 0.5f, 0.9f}, {0.1f, 0.5f, 0.9f});
  const Eval at = At(b, 0.9, 0.5);
  // The samples were taken at the float 0.9f and this point at the double 0.9, so d is tiny but
  // need not be zero. The parameters must still be the listed values exactly.
  const float onSample[3] = {float(at.r[0]), float(at.r[1]), float(at.r[2])};
  SRF_PROJECT_START(onSample, b.data(), g.index(), &u, &v, &d);
  EXPECT_EQ(u, 0.9f);
  EXPECT_EQ(v, 0.5f);
  EXPECT_LT(d, 1e-6f);
  // Between samples the linearised step comes close to the foot.
  const auto p = OffNormal(b, 0.62, 0.37, 0.01);
  const float pf[3] = {float(p[0]), float(p[1]), float(p[2])};
  // The listed values closest to the foot are 0.5 and 0.5, off by 0.12 in u and 0.13 in v. Both
  // exceed the 0.05 bound, so returning a bare sample would fail.
  SRF_PROJECT_START(pf, b.data(), g.index(), &u, &v, &d);
  EXPECT_NEAR(u, 0.62f, 0.05f);
  EXPECT_NEAR(v, 0.37f, 0.05f);
  EXPECT_LT(d, 0.02f);
  // The grid entry ends on the same foot.
  double ud = -1, vd = -1, res[12];
  SRF_PROJECT_POINT_2(p.data(), b.data(), g.index(), &ud, &vd, res);
  EXPECT_NEAR(ud, 0.62, 1e-6);
  EXPECT_NEAR(vd, 0.37, 1e-6);
}

TEST(SurfaceProjectionSearch, OwnSearchStartsNearTheFoot) {
  const auto b = Patch(kDome);
  const auto p = OffNormal(b, 0.71, 0.23, 0.05);
  const float pf[3] = {float(p[0]), float(p[1]), float(p[2])};
  float u = 0, v = 0, d = 0;
  SRF_PROJECT_SEARCH(pf, b.data(), &u, &v, &d);
  EXPECT_NEAR(u, 0.71f, 0.1f);
  EXPECT_NEAR(v, 0.23f, 0.1f);
  EXPECT_LT(d, 0.1f);
  // A surface that cannot be evaluated gives the centre.
  auto bad = b;
  // An altered type word makes evaluation fail. With no point evaluated, d comes back as
  // sqrt(1000), about 31.6, instead of a measured distance.
  bad.words[0] = 1060;
  SRF_PROJECT_SEARCH(pf, bad.data(), &u, &v, &d);
  EXPECT_EQ(u, 0.5f);
  EXPECT_EQ(v, 0.5f);
  EXPECT_FLOAT_EQ(d, std::sqrt(1000.0f));
}

TEST(SurfaceProjectionSearch, CollapsedEdgeSurfaceProjects) {
  // Every u = 0 pole at one point: the edge u = 0 collapses.
  std::vector<float> vals(48);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // The factor r is 0 at i = 0, which puts all four poles of that edge at the origin. At i = 3
      // the y values fan out from -0.5 to 0.5.
      const float r = i / 3.0f;
      vals[i + 4 * j] = r;
      vals[16 + i + 4 * j] = r * (j / 3.0f - 0.5f);
      vals[32 + i + 4 * j] = 0.2f * r * r;
    }
  const auto b = GeometryBlob::Surface(1009, vals);
  int32_t direction = 0, flags[2] = {}, status = 9;
  SRF_DEGENERATE_EDGES(b.data(), &direction, flags, &status);
  EXPECT_EQ(status, 0);
  // Direction 1 means the collapse is at an end of u; flags[0] stands for u = 0 and flags[1] for u
  // = 1.
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  // The foot is kept away from u = 0, where Pv vanishes and there is no normal to offset along.
  const auto p = OffNormal(b, 0.6, 0.8, 0.02);
  double u = -1, v = -1, res[12];
  SRF_PROJECT_POINT(p.data(), b.data(), &u, &v, res);
  EXPECT_NEAR(u, 0.6, 1e-6);
  EXPECT_NEAR(v, 0.8, 1e-6);
}

TEST(SurfaceProjectionFeet, InteriorFeetAreOrthogonal) {
  // Scale 2 flattens the dome. At the centre z has second derivative -3 in u, so the radius of
  // curvature is about 1.33, against 0.33 at scale 1. Offsets up to 0.2 then leave (u0, v0) as the
  // foot.
  const auto b = Patch(kDome, 2);
  std::mt19937 rng(68);
  std::uniform_real_distribution<double> in(0.1, 0.9), off(-0.2, 0.2);
  for (int i = 0; i < 100; ++i) {
    const double u0 = in(rng), v0 = in(rng);
    const auto p = OffNormal(b, u0, v0, off(rng));
    double u = -1, v = -1, res[12];
    SRF_PROJECT_POINT(p.data(), b.data(), &u, &v, res);
    // At an interior foot the residual is perpendicular to both tangents. The tangents are not
    // normalised, so the bound applies to the dot product and not to an angle.
    const double d[3] = {p[0] - res[0], p[1] - res[1], p[2] - res[2]};
    const double* pu = res + kSrfPu;
    const double* pv = res + kSrfPv;
    EXPECT_NEAR(u, u0, 1e-5) << i;
    EXPECT_NEAR(v, v0, 1e-5) << i;
    EXPECT_NEAR(d[0] * pu[0] + d[1] * pu[1] + d[2] * pu[2], 0, 1e-5) << i;
    EXPECT_NEAR(d[0] * pv[0] + d[1] * pv[1] + d[2] * pv[2], 0, 1e-5) << i;
  }
}

TEST(SurfaceProjectionFeet, BeyondAnEdgeTheNearestEdgePointWins) {
  // Against dense sampling of the edge: the foot lies on it, and no edge
  // sample is nearer.
  const auto b = Patch(kDome);
  struct Case {
    double p[3];
    bool alongU;  // the edge runs in u (v fixed)
    double fixed; // its fixed parameter
  };
  for (const Case& c : {Case{{1.4, 0.5, 0.1}, false, 1}, Case{{0.3, -0.6, 0}, true, 0},
                        Case{{0.8, 1.3, -0.2}, true, 1}, Case{{-0.5, 0.2, 0.3}, false, 0}}) {
    double bestD = 1e10, bestT = 0;
    // Samples are 5e-5 apart, so bestT lies within about 2.5e-5 of the true minimum, well inside
    // the 1e-4 allowed below.
    for (int k = 0; k <= 20000; ++k) {
      const double t = k / 20000.0;
      const Eval e = c.alongU ? At(b, t, c.fixed) : At(b, c.fixed, t);
      if (Distance(c.p, e.r) < bestD) {
        bestD = Distance(c.p, e.r);
        bestT = t;
      }
    }
    // A start of -1 goes through the search and 0.5 is a usable interior start; both must end at
    // the same edge point.
    for (double start : {-1.0, 0.5}) {
      double u = start, v = start, res[12];
      SRF_PROJECT_POINT(c.p, b.data(), &u, &v, res);
      EXPECT_NEAR(c.alongU ? v : u, c.fixed, 1e-9) << c.p[0] << " " << c.p[1] << " from " << start;
      EXPECT_NEAR(c.alongU ? u : v, bestT, 1e-4) << c.p[0] << " " << c.p[1] << " from " << start;
      // The check is one-sided because the foot may be nearer than the best sample, but must not
      // be farther.
      EXPECT_LE(Distance(c.p, res), bestD + 1e-9);
    }
  }
}

TEST(SurfaceProjectionFeet, ResultSizesOfTheEntries) {
  const auto b = Patch(kDome);
  const auto p = OffNormal(b, 0.4, 0.45, 0.1);
  const GridRecord g(b, {0.1f, 0.5f, 0.9f}, {0.1f, 0.5f, 0.9f});
  using Entry = void (*)(const double*, const int32_t*, const int64_t*, double*, double*, double*);
  struct Case {
    Entry run;
    int values;
  };
  // The entries stand in the order of their suffixes, so k in the messages names the entry, with 1
  // for the one without a suffix. Captureless lambdas drop or add arguments to fit the common
  // pointer type.
  const Case cases[] = {
      {[](const double* p, const int32_t* b, const int64_t*, double* u, double* v, double* r) { SRF_PROJECT_POINT(p, b, u, v, r); }, 12},
      {SRF_PROJECT_POINT_2, 12},
      {[](const double* p, const int32_t* b, const int64_t*, double* u, double* v, double* r) { SRF_PROJECT_POINT_3(p, b, u, v, r); }, 3},
      {[](const double* p, const int32_t* b, const int64_t*, double* u, double* v, double* r) {
         const double t = 0.005;
         SRF_PROJECT_POINT_4(p, b, u, v, &t, r);
       }, 3},
      {SRF_PROJECT_POINT_5, 3},
      {[](const double* p, const int32_t* b, const int64_t* g, double* u, double* v, double* r) {
         const double t = 0.005;
         SRF_PROJECT_POINT_6(p, b, g, u, v, &t, r);
       }, 3},
      {[](const double* p, const int32_t* b, const int64_t*, double* u, double* v, double* r) { SRF_PROJECT_POINT_7(p, b, u, v, r); }, 12},
      {SRF_PROJECT_POINT_8, 12},
      {[](const double* p, const int32_t* b, const int64_t*, double* u, double* v, double* r) { SRF_PROJECT_POINT_9(p, b, u, v, r); }, 3},
      {SRF_PROJECT_POINT_10, 3},
  };
  int k = 1;
  for (const Case& c : cases) {
    // One slot more than the longest result catches a write past the end. No coordinate or
    // derivative of this patch comes near 99, so a slot still holding 99 was not written.
    double res[13];
    std::fill(res, res + 13, 99.0);
    double u = -1, v = -1;
    auto copy = b; // the scaled entries store the area in the copy
    c.run(p.data(), copy.data(), g.index(), &u, &v, res);
    EXPECT_NEAR(u, 0.4, 1e-5) << "entry " << k;
    EXPECT_NEAR(v, 0.45, 1e-5) << "entry " << k;
    for (int i = 0; i < 13; ++i) {
      if (i < c.values)
        EXPECT_NE(res[i], 99.0) << "entry " << k << " value " << i;
      else
        EXPECT_EQ(res[i], 99.0) << "entry " << k << " value " << i;
    }
    ++k;
  }
}

TEST(SurfaceProjectionEdge, OnEdgeMovesAlongTheEdgeOnly) {
  const auto b = Patch();
  struct Case {
    int32_t code;
    double u0, v0;
    double p[3];
    double u1, v1;
    int32_t status;
  };
  // The magnitude of the code picks the parameter held fixed and the sign its end: 1 is u = 0, 2
  // is v = 0, -2 is v = 1. Starts off the edge, even (5, 5), are brought onto it. In the last case
  // the foot y = 1.5 lies past the edge's end, so v stops at 1 with status -1.
  for (const Case& c : {Case{1, 0.1, 0.3, {0.2, 0.7, 1}, 0, 0.7, 0}, Case{-2, 0.3, 0.95, {0.55, 1.4, 0}, 0.55, 1, 0},
                        Case{2, 5, 5, {0.35, -2, 0}, 0.35, 0, 0}, Case{1, 0, 0.5, {-1, 1.5, 0}, 0, 1, -1}}) {
    double u = c.u0, v = c.v0, e[kSurfaceEvalDoubles];
    const int32_t level = 0;
    int32_t status = 9;
    SRF_PROJECT_ON_EDGE(c.p, b.data(), &u, &v, &c.code, &level, e, &status);
    EXPECT_NEAR(u, c.u1, 1e-6) << c.code;
    EXPECT_NEAR(v, c.v1, 1e-6) << c.code;
    EXPECT_EQ(status, c.status) << c.code;
    // Poles rounded to float leave the raw product of the tangents off length 1 by about 3e-8, so
    // the 1e-12 bound asks for a normal scaled to unit length.
    EXPECT_NEAR(std::hypot(e[kSrfN], e[kSrfN + 1], e[kSrfN + 2]), 1, 1e-12) << c.code;
  }
}

TEST(SurfaceProjectionEdge, StepEstimateAlongOneParameter) {
  const auto b = Patch();
  // The surface point is (0.3, 0.5, 0), so the gap to p is 0.3 along v and nothing along u. Mode 3
  // names neither parameter and gives 0; the initial 7 shows that the step is really written.
  const double p[3] = {0.3, 0.8, 0}, u = 0.3, v = 0.5, h = 1e-4;
  struct Case {
    int32_t mode;
    double step;
  };
  for (const Case& c : {Case{2, 0.3}, Case{1, 0}, Case{3, 0}}) {
    double step = 7;
    SRF_PROJECT_STEP(p, b.data(), &u, &v, &h, &c.mode, &step);
    EXPECT_NEAR(step, c.step, 1e-6) << c.mode;
  }
  // A failed evaluation leaves the step as it was.
  auto bad = b;
  bad.words[0] = 1060;
  double step = 7;
  const int32_t mode = 1;
  SRF_PROJECT_STEP(p, bad.data(), &u, &v, &h, &mode, &step);
  EXPECT_EQ(step, 7);
}

TEST(SurfaceProjectionFrontEnds, NarrowedResultsAndThreeFloats) {
  const auto b = Patch(kDome);
  const auto p = OffNormal(b, 0.35, 0.65, 0.05);
  const float pf[3] = {float(p[0]), float(p[1]), float(p[2])};
  float u = -1, v = -1, r12[12];
  SRF_PROJECT_POINT_R(pf, b.data(), &u, &v, r12);
  EXPECT_NEAR(u, 0.35f, 1e-4f);
  EXPECT_NEAR(v, 0.65f, 1e-4f);
  float r3[4] = {9, 9, 9, 9};
  u = v = -1;
  SRF_PROJECT_POINT_R_9(pf, b.data(), &u, &v, r3);
  EXPECT_EQ(r3[3], 9.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r3[i], r12[i]);
  // The double entry gets the widened floats, not the original p, so both precisions project the
  // same point and the narrowed result can be compared exactly.
  double pd[3] = {pf[0], pf[1], pf[2]}, ud = -1, vd = -1, d3[4] = {9, 9, 9, 9};
  SRF_PROJECT_POINT_3(pd, b.data(), &ud, &vd, d3);
  EXPECT_EQ(d3[3], 9.0);
  EXPECT_EQ(float(d3[0]), r3[0]);
}

TEST(SurfaceProjectionFrontEnds, TrimReCheckMovesAFootInAHoleToItsBoundary) {
  const auto face = f7test::HoledFace(0); // hole [0.1, 0.4] x [0.5, 0.9] of x = u + u^2 / 2, y = v
  // At u = 0.3 the parent has x = 0.3 + 0.09 / 2 = 0.345. The entry without the re-check returns
  // this foot although it lies in the hole.
  const float p[3] = {0.3f + 0.045f, 0.7f, 1.0f}; // above (0.3, 0.7)
  float u = -1, v = -1, off[12], on[12];
  SRF_PROJECT_POINT_R(p, face.data(), &u, &v, off);
  EXPECT_NEAR(u, 0.3f, 1e-5f);
  EXPECT_NEAR(v, 0.7f, 1e-5f);
  for (auto entry : {SRF_PROJECT_POINT_R_5, SRF_PROJECT_POINT_R_7}) {
    u = v = -1;
    entry(p, face.data(), &u, &v, on);
    // The side u = 0.4 is nearest, 0.1 away in the parameters, while the other three sides are 0.2
    // away. The twelve values must belong to the moved foot, not to the first one.
    EXPECT_NEAR(u, 0.4f, 1e-5f);
    EXPECT_NEAR(v, 0.7f, 1e-5f);
    const Eval e = At(face, 0.4, 0.7);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(on[i], e.r[i], 1e-5) << i;
  }
  // Inside the face, and on the parent without loops, nothing moves.
  const float q[3] = {0.7f + 0.245f, 0.3f, 0.5f};
  u = v = -1;
  float r[3];
  SRF_PROJECT_POINT_R_13(q, face.data(), &u, &v, r);
  EXPECT_NEAR(u, 0.7f, 1e-5f);
  EXPECT_NEAR(v, 0.3f, 1e-5f);
  const auto parent = f7test::StretchedPatch();
  u = v = -1;
  // The same p as over the hole now keeps u = 0.3, so the move above comes from the loops and not
  // from the projection.
  SRF_PROJECT_POINT_R_13(p, parent.data(), &u, &v, r);
  EXPECT_NEAR(u, 0.3f, 1e-5f);
}

} // namespace
