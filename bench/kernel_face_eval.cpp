// Evaluation at request 2 of kernel-backed surfaces: the MDC_Surface blob of
// a kernel face of every kind the kernel makes (plane, cylinder, cone,
// sphere, torus, B-surface) and of a spindle torus, each of sizes that are
// not powers of two, on a
// placement away from the origin whose axis lies along no coordinate axis,
// at 10000 parameters spread over the face (one in each cell of a grid,
// swept a row at a time), beside Open CASCADE's
// BRepAdaptor_Surface::D2 on the same surface over the same box, its
// adaptor built once. Each iteration sweeps both sides in turn, which goes
// first alternating, so that a burst of other work on a shared machine
// meets both; the kinds run eleven times each in a random order; each
// kind's ratio is the median of the iterations' ratios. Prints
// per kind the ratio and the largest differences between the two sides
// (points, derivatives, and our normal against the peer's Pu x Pv made unit
// and scaled as ours), the worst kind last.
#include <benchmark/benchmark.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "pgm/delta_store.h"
#include "pgm/frustrum_files.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_fixtures.h"
#include "platform/kernel/kernel_state.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/utilities/blob_words.h"
#include "support/geometry_blobs.h"
#include "support/peer_timing.h"

// Both sweeps copy what was just stored with scalar loads: a paired load of
// two doubles stored one at a time waits for the stores to drain, and the
// time would then go to the copying rather than to the evaluation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

namespace {

constexpr int kCells = 100, kPoints = kCells * kCells;

// P, Pu, Pv, Puu, Pvv.
using Values = std::array<double, 15>;
constexpr int kKept[] = {kSrfP, kSrfPu, kSrfPv, kSrfPuu, kSrfPvv};

// The frame of every face: origin, axis, reference direction.
constexpr double kPlacement[] = {1.3, -0.7, 2.1, 0.3, -0.5, 0.81, 0.9, 0.4, 0.1};

// A bicubic B-surface of 6 x 5 poles, its inner knots unevenly spaced.
constexpr double kUKnots[] = {0, 0.31, 0.55, 1}, kVKnots[] = {0, 0.43, 1};
constexpr int32_t kUMults[] = {4, 1, 1, 4}, kVMults[] = {4, 1, 4};
constexpr int kUPoles = 6, kVPoles = 5;

std::vector<double> BPoles() {
  std::vector<double> p;
  for (int j = 0; j < kVPoles; ++j) {
    for (int i = 0; i < kUPoles; ++i) {
      p.insert(p.end(), {0.83 * i + 0.07 * j, 0.71 * j - 0.05 * i, 0.37 * std::sin(1.1 * i + 0.7 * j)});
    }
  }
  return p;
}

struct Kind {
  const char* name;
  int32_t kind;
  double radius, minor, angle;
  double box[4];
};

const Kind kKinds[] = {
    {"plane", KS_SURF_plane, 0, 0, 0, {-1.37, 2.9, -0.71, 1.9}},
    {"cylinder", KS_SURF_cylinder, 1.37, 0, 0, {0.3, 5.9, -0.71, 2.9}},
    {"cone", KS_SURF_cone, 0.71, 0, 0.37, {0.2, 6.1, -0.4, 2.9}},
    {"sphere", KS_SURF_sphere, 2.9, 0, 0, {0.2, 6.0, -1.3, 1.4}},
    {"torus", KS_SURF_torus, 2.9, 0.71, 0, {0.1, 5.7, 0.3, 6.1}},
    // Its minor radius past its major one: the inner part turns its normal.
    {"spindle torus", KS_SURF_torus, 0.53, 0.87, 0, {0.1, 5.7, 0.3, 6.1}},
    {"B-surface", KS_SURF_bsurf, 0, 0, 0, {0, 1, 0, 1}},
};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

// The kernel's session, with its files in a directory of the run's own.
struct Session {
  std::string dir;
  bool ok = false;

  Session() {
    char made[] = "/tmp/kernel_face_eval.XXXXXX";
    if (!mkdtemp(made) || chdir(made) != 0) return;
    dir = made;
    KsReset();
    EdsPsRegisterFrustrum();
    EdsPsRegisterDeltas();
    int zero = 0, len = 7, r1 = 0, r2 = 0, ifail = -1;
    STAMOD(&zero, &len, "CORVALA", &zero, &r1, &r2, &ifail);
    ok = ifail == 0;
  }
};

const Session& session() {
  static const Session s;
  return s;
}

// The peer's surface: the kernel's definition, built here again.
Handle(Geom_Surface) PeerSurface(const Kind& k) {
  const double* p = kPlacement;
  const gp_Ax3 frame(gp_Pnt(p[0], p[1], p[2]), gp_Dir(p[3], p[4], p[5]), gp_Dir(p[6], p[7], p[8]));
  switch (k.kind) {
    case KS_SURF_plane: return new Geom_Plane(frame);
    case KS_SURF_cylinder: return new Geom_CylindricalSurface(frame, k.radius);
    case KS_SURF_cone: return new Geom_ConicalSurface(frame, k.angle, k.radius);
    case KS_SURF_sphere: return new Geom_SphericalSurface(frame, k.radius);
    case KS_SURF_torus: return new Geom_ToroidalSurface(frame, k.radius, k.minor);
    default: break;
  }
  const std::vector<double> v = BPoles();
  TColgp_Array2OfPnt poles(1, kUPoles, 1, kVPoles);
  for (int j = 0; j < kVPoles; ++j)
    for (int i = 0; i < kUPoles; ++i) {
      const double* x = &v[3 * (i + kUPoles * j)];
      poles(i + 1, j + 1) = gp_Pnt(x[0], x[1], x[2]);
    }
  TColStd_Array1OfReal uk(1, 4), vk(1, 3);
  TColStd_Array1OfInteger um(1, 4), vm(1, 3);
  for (int i = 0; i < 4; ++i) uk(i + 1) = kUKnots[i], um(i + 1) = kUMults[i];
  for (int i = 0; i < 3; ++i) vk(i + 1) = kVKnots[i], vm(i + 1) = kVMults[i];
  Handle(Geom_BSplineSurface) b = new Geom_BSplineSurface(poles, uk, vk, um, vm, 3, 3);
  gp_Trsf onto;
  onto.SetDisplacement(gp::XOY(), frame);
  b->Transform(onto);
  return b;
}

struct Setup {
  f7test::GeometryBlob blob = f7test::GeometryBlob::Surface(1010, {0, 0, 0, 0});
  TopoDS_Face face;
  bool ok = false;

  explicit Setup(const Kind& k) {
    if (!session().ok) return;
    const std::vector<double> poles = BPoles();
    KsSurface_t sf{};
    sf.kind = k.kind;
    sf.radius = k.radius;
    sf.minor_radius = k.minor;
    sf.half_angle = k.angle;
    sf.placement = kPlacement;
    sf.u_degree = sf.v_degree = 3;
    sf.n_u_vertices = kUPoles;
    sf.n_v_vertices = kVPoles;
    sf.vertices = poles.data();
    sf.n_u_knots = 4;
    sf.n_v_knots = 3;
    sf.u_knots = kUKnots;
    sf.v_knots = kVKnots;
    sf.u_mults = kUMults;
    sf.v_mults = kVMults;
    int32_t n = 0;
    PK_TAG_t* faces = nullptr;
    // The kernel makes ring tori only: a spindle torus's face is made as
    // one, then its surface is put in its place.
    const bool spindle = k.kind == KS_SURF_torus && k.radius <= k.minor;
    if (spindle) sf.radius = 2 * k.minor;
    if (PK_BODY_ask_faces(KsMakeSheet(&sf, k.box, KS_BOUNDARY_natural), &n, &faces) != 0 || n < 1) return;
    const PK_TAG_t tag = faces[0];
    PK_MEMORY_free(faces);
    if (spindle) {
      PK_TAG_t surf = 0;
      f7k::Entity* e = PK_FACE_ask_surf(tag, &surf) == 0 ? f7k::kernel().session->find(surf) : nullptr;
      if (!e) return;
      e->surf = PeerSurface(k);
    }
    double u[2], v[2];
    if (SgmPkFaceUvBox(0, tag, u, v) != 0) return;
    blob.words[blob.words[5] - 1] = tag;
    blob.Range(0, float(u[0]), float(u[1]));
    blob.Range(1, float(v[0]), float(v[1]));
    face = BRepBuilderAPI_MakeFace(PeerSurface(k), k.box[0], k.box[1], k.box[2], k.box[3], Precision::Confusion())
               .Face();
    ok = true;
  }
};

const Setup& setup(int kind) {
  static const std::vector<Setup> all = [] {
    std::vector<Setup> s;
    for (const Kind& k : kKinds) s.emplace_back(k);
    return s;
  }();
  return all[size_t(kind)];
}

// The blob's normalised parameters: one in each cell of a 100 x 100 grid
// over the unit square, placed in its cell by the additive recurrence of
// the plastic number's powers (so that no two share a row or a column),
// the cells visited a row at a time as a sweep over the face would.
struct Params {
  std::vector<double> s, t;
  Params() {
    const double a = 0.7548776662466927, b = 0.5698402909980532;
    for (int i = 0; i < kCells; ++i) {
      for (int j = 0; j < kCells; ++j) {
        const int k = i * kCells + j + 1;
        s.push_back((i + std::fmod(0.5 + a * k, 1.0)) / kCells);
        t.push_back((j + std::fmod(0.5 + b * k, 1.0)) / kCells);
      }
    }
  }
};
const Params& params() {
  static const Params p;
  return p;
}

peer::PairedTimings<Values> timings;

// The face parameters ours reaches through the blob's (single-precision)
// ranges.
struct Mapping {
  double u0, v0, lu, lv;
  explicit Mapping(const int32_t* blob)
      : u0(BlobReal(blob, 18)),
        v0(BlobReal(blob, 20)),
        lu(BlobReal(blob, 19) - BlobReal(blob, 18)),
        lv(BlobReal(blob, 21) - BlobReal(blob, 20)) {}
};

// Ours, SgmEvalSurfaceD of the kernel face's blob, and the peer,
// BRepAdaptor_Surface::D2 of the same face with its adaptor built once,
// timed in turn over the same parameters.
void BM_KernelFaceBesideBRepAdaptorD2(benchmark::State& state) {
  const int kind = int(state.range(0));
  const Setup& s = setup(kind);
  if (!s.ok) {
    state.SkipWithError("no kernel face");
    return;
  }
  const Params& at = params();
  const BRepAdaptor_Surface a(s.face);
  const Mapping m(s.blob.data());
  auto ours = [&](std::vector<Values>& out) {
    double r[kSurfaceEvalDoubles];
    int32_t st = 0;
    for (int i = 0; i < kPoints; ++i) {
      SgmEvalSurfaceD(s.blob.data(), at.s[size_t(i)], at.t[size_t(i)], 2, r, &st);
      Values& o = out[size_t(i)];
#pragma GCC unroll 15
      for (int k = 0; k < 15; ++k) o[size_t(k)] = r[kKept[k / 3] + k % 3];
    }
  };
  auto theirs = [&](std::vector<Values>& out) {
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    for (int i = 0; i < kPoints; ++i) {
      a.D2(m.u0 + m.lu * at.s[size_t(i)], m.v0 + m.lv * at.t[size_t(i)], p, du, dv, duu, dvv, duv);
      // Derivatives with respect to the blob's normalised parameters.
      const gp_Vec d[] = {du * m.lu, dv * m.lv, duu * (m.lu * m.lu), dvv * (m.lv * m.lv)};
      Values& o = out[size_t(i)];
      o[0] = p.X(), o[1] = p.Y(), o[2] = p.Z();
      for (size_t k = 0; k < 4; ++k) {
        o[3 + 3 * k] = d[k].X(), o[4 + 3 * k] = d[k].Y(), o[5 + 3 * k] = d[k].Z();
      }
    }
  };
  timings.run(state, kKinds[kind].name, kPoints, ours, theirs);
}
BENCHMARK(BM_KernelFaceBesideBRepAdaptorD2)
    ->DenseRange(0, kKindCount - 1)
    ->MinTime(0.1)
    ->Unit(benchmark::kMillisecond);

// The largest difference of our unit normals from the peer's Pu x Pv made
// unit, outside the clock.
double NormalDifference(int kind) {
  const Setup& s = setup(kind);
  const BRepAdaptor_Surface a(s.face);
  const Mapping m(s.blob.data());
  const Params& at = params();
  double worst = 0;
  for (int i = 0; i < kPoints; ++i) {
    double r[kSurfaceEvalDoubles];
    int32_t st = 0;
    SgmEvalSurfaceD(s.blob.data(), at.s[size_t(i)], at.t[size_t(i)], 1, r, &st);
    gp_Pnt p;
    gp_Vec du, dv;
    a.D1(m.u0 + m.lu * at.s[size_t(i)], m.v0 + m.lv * at.t[size_t(i)], p, du, dv);
    const gp_Vec n = du.Crossed(dv);
    if (st != 0 || n.Magnitude() < 1e-12) continue;  // degenerate on both sides
    // Ours is the unit normal of the blob's normalised parameters: scaled
    // by the ranges' lengths.
    const gp_Vec unit = n * (m.lu * m.lv / n.Magnitude());
    worst = std::max({worst, std::fabs(r[kSrfN] - unit.X()), std::fabs(r[kSrfN + 1] - unit.Y()),
                      std::fabs(r[kSrfN + 2] - unit.Z())});
  }
  return worst;
}

} // namespace

int main(int argc, char** argv) {
  peer::InitializeInterleaved(argc, argv, 11);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double worstRatio = 0;
  int worstKind = -1;
  for (int kind = 0; kind < kKindCount; ++kind) {
    const char* name = kKinds[kind].name;
    if (!timings.has(name)) continue;
    const peer::PairedTimings<Values>::Pairs& t = timings.pairs(name);
    double point = 0, derivs = 0;
    for (size_t i = 0; i < t.ourResults.size(); ++i) {
      for (size_t k = 0; k < t.ourResults[i].size(); ++k) {
        double& worst = k < 3 ? point : derivs;
        worst = std::max(worst, std::fabs(t.ourResults[i][k] - t.theirResults[i][k]));
      }
    }
    const double ratio = peer::Median(t.ratios);
    std::printf("%s: %d points, SgmEvalSurfaceD of the kernel face at request 2 %.1f ns a point, "
                "BRepAdaptor_Surface::D2 %.1f ns; %.2fx its time (median of %zu sweeps of each, timed in turn; "
                "quartiles %.2f and %.2f); largest difference of the points %.3g, of the derivatives %.3g, of the "
                "unit normals %.3g\n",
                name, kPoints, 1e9 * peer::Median(t.ours) / kPoints, 1e9 * peer::Median(t.theirs) / kPoints, ratio,
                t.ratios.size(), peer::Quantile(t.ratios, 0.25), peer::Quantile(t.ratios, 0.75), point, derivs,
                NormalDifference(kind));
    if (ratio > worstRatio) {
      worstRatio = ratio;
      worstKind = kind;
    }
  }
  if (worstKind >= 0) std::printf("worst kind: %s, %.2fx Open CASCADE's time\n", kKinds[worstKind].name, worstRatio);
  int ifail = 0;
  STOMOD(&ifail);
  KsReset();
  if (!session().dir.empty()) {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(session().dir, ec);
  }
  return 0;
}
