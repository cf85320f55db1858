// Evaluation at request 2 of a kernel-backed surface: the MDC_Surface blob of
// the side face of a cylinder of radius 1 (and of one of radius 2, whose
// normals are not unit before they are divided) and height 2, over a
// 100 x 100 grid of the face's box, beside Open CASCADE's
// BRepAdaptor_Surface::D2 on the same face at the same parameters. Prints
// the time ratio and the largest difference of the points and derivatives
// for each radius.
#include <benchmark/benchmark.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Precision.hxx>
#include <TopoDS_Face.hxx>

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
#include "sgm/db/kernel_face_queries.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/utilities/blob_words.h"
#include "support/geometry_blobs.h"
#include "support/peer_timing.h"

// Both sweeps copy what was just stored with scalar loads: a paired load of
// two doubles stored one at a time waits for the stores to drain, and the
// time would then go to the copying rather than to the evaluation.
#pragma GCC optimize("no-tree-slp-vectorize")

namespace {

constexpr int kGrid = 100;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHeight = 2;

// P, Pu, Pv, Puu, Pvv.
using Values = std::array<double, 15>;
constexpr int kKept[] = {kSrfP, kSrfPu, kSrfPv, kSrfPuu, kSrfPvv};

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

struct Setup {
  f7test::GeometryBlob blob = f7test::GeometryBlob::Surface(1010, {0, 0, 0, 0});
  double u[2] = {}, v[2] = {};
  TopoDS_Face face;
  bool ok = false;

  explicit Setup(double radius) {
    if (!session().ok) return;
    KsSurface_t cyl{};
    cyl.kind = KS_SURF_cylinder;
    cyl.radius = radius;
    const double box[] = {0, kTwoPi, 0, kHeight};
    int32_t n = 0;
    PK_TAG_t* faces = nullptr;
    if (PK_BODY_ask_faces(KsMakeSheet(&cyl, box, KS_BOUNDARY_natural), &n, &faces) != 0 || n < 1) return;
    const PK_TAG_t tag = faces[0];
    PK_MEMORY_free(faces);
    if (SgmPkFaceUvBox(0, tag, u, v) != 0) return;
    blob.words[blob.words[5] - 1] = tag;
    blob.Range(0, float(u[0]), float(u[1]));
    blob.Range(1, float(v[0]), float(v[1]));
    // The peer's face: the same surface over the same box.
    face = BRepBuilderAPI_MakeFace(new Geom_CylindricalSurface(gp::XOY(), radius), box[0], box[1], box[2], box[3],
                                   Precision::Confusion())
               .Face();
    ok = true;
  }
};

constexpr int kRadii[] = {1, 2};

const Setup& setup(int radius) {
  static const Setup one(1), two(2);
  return radius == 1 ? one : two;
}

std::string key(const char* side, int radius) { return side + std::string(" r") + std::to_string(radius); }

double at(int i) { return i / (kGrid - 1.0); }

peer::Timings<Values> timings;

void BM_KernelFaceBlob(benchmark::State& state) {
  const int radius = int(state.range(0));
  const Setup& s = setup(radius);
  if (!s.ok) {
    state.SkipWithError("no kernel face");
    return;
  }
  timings.run(state, key("ours", radius), kGrid * kGrid, [&](std::vector<Values>& out) {
    double r[kSurfaceEvalDoubles];
    int32_t st = 0;
    for (int i = 0; i < kGrid; ++i) {
      for (int j = 0; j < kGrid; ++j) {
        SgmEvalSurfaceD(s.blob.data(), at(i), at(j), 2, r, &st);
        Values& o = out[i * kGrid + j];
#pragma GCC unroll 15
        for (int k = 0; k < 15; ++k) o[k] = r[kKept[k / 3] + k % 3];
      }
    }
  });
}
BENCHMARK(BM_KernelFaceBlob)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_OcctBRepAdaptorD2(benchmark::State& state) {
  const int radius = int(state.range(0));
  const Setup& s = setup(radius);
  if (!s.ok) {
    state.SkipWithError("no kernel face");
    return;
  }
  const BRepAdaptor_Surface a(s.face);
  // The parameters ours reaches through the blob's (single-precision) ranges.
  const double u0 = BlobReal(s.blob.data(), 18), v0 = BlobReal(s.blob.data(), 20);
  const double lu = BlobReal(s.blob.data(), 19) - u0, lv = BlobReal(s.blob.data(), 21) - v0;
  timings.run(state, key("peer", radius), kGrid * kGrid, [&](std::vector<Values>& out) {
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    for (int i = 0; i < kGrid; ++i) {
      for (int j = 0; j < kGrid; ++j) {
        a.D2(u0 + lu * at(i), v0 + lv * at(j), p, du, dv, duu, dvv, duv);
        // Derivatives with respect to the blob's normalised parameters.
        const gp_Vec d[] = {du * lu, dv * lv, duu * (lu * lu), dvv * (lv * lv)};
        Values& o = out[i * kGrid + j];
        o[0] = p.X(), o[1] = p.Y(), o[2] = p.Z();
        for (int k = 0; k < 4; ++k) {
          o[3 + 3 * k] = d[k].X(), o[4 + 3 * k] = d[k].Y(), o[5 + 3 * k] = d[k].Z();
        }
      }
    }
  });
}
BENCHMARK(BM_OcctBRepAdaptorD2)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const int radius : kRadii) {
    const std::string o = key("ours", radius), p = key("peer", radius);
    if (!timings.has(o) || !timings.has(p)) continue;
    const auto &ours = timings.results(o), &theirs = timings.results(p);
    double worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      for (size_t k = 0; k < ours[i].size(); ++k) {
        worst = std::max(worst, std::fabs(ours[i][k] - theirs[i][k]));
      }
    }
    std::printf("%d points, SgmEvalSurfaceD of the kernel face (radius %d) at request 2: %.2fx Open CASCADE's "
                "time, largest difference %.3g\n",
                kGrid * kGrid, radius, timings.seconds(o) / timings.seconds(p), worst);
  }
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
