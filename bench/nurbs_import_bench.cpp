// An n x n grid of adjacent bicubic NURBS patches (4 x 4 control points
// each, every patch on its own unit square) imported whole through
// CK7fea::ReadFeaModel into a new database made from the template, and in
// the same run Open CASCADE making the same faces (BRepBuilderAPI_MakeFace
// on Geom_BSplineSurface) and sewing them (BRepBuilderAPI_Sewing) at the
// database's geometric tolerance. Both share the patches' common edges:
// the import stores 2 n (n + 1) boundary curves, the sewing leaves 4 n
// free edges. Each time is the fastest of the repetitions, per patch, in
// processor time; the import's is given whole and without the database's
// open and close (the close commits: a run that writes anything pays it
// once). Beside the times, the accuracy of both sides: the largest distance
// of the stored patches (ours) and of the faces' surfaces (the peer's) from
// the source patches at a grid of points, and of our stored boundary curves
// from their patches' boundaries beside the largest edge tolerance the
// sewing leaves; measured after the first run of each size, outside the
// clock.
//
// Usage: bench_nurbs_import_bench [--repeat R] [--import-only] [n ...]
//   (default R 5, n 10 20 30 40)
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "feak7/import_entry.h"
#include "import/geometry_db_calls.h"
#include "import/import_db_calls.h"
#include "import/stored_geometry.h"
#include "sgm/eval/geometry_eval.h"
#include "support/file_text.h"
#include "support/peer_timing.h"
#include "support/spline_model.h"
#include "utilities/product/product_identity.h"

namespace {

// Times are this thread's processor time: other work on a shared machine
// counts less than in elapsed time. The import runs in this thread.
double Now()
{
    return peer::ThreadSeconds();
}

double Since(double from)
{
    return Now() - from;
}

// The database's open and close inside the import, timed through its calls.
struct Phases
{
    double open = 0, close = 0;
} g_phases;
const ImportDbCalls* g_real = nullptr;

int32_t TimedOpen(const char* name)
{
    const double start = Now();
    const int32_t status = g_real->openDatabase(name);
    g_phases.open = Since(start);
    return status;
}

int32_t TimedClose()
{
    const double start = Now();
    const int32_t status = g_real->closeDatabase();
    g_phases.close = Since(start);
    return status;
}

struct ImportRun
{
    double seconds = 0;
    double open = 0, close = 0;
    bool clean = false;     // translated, nothing failed to build
    size_t patches = 0;     // stored as surfaces
    size_t edgeCurves = 0;  // distinct boundary curves among them
    // Largest distances from the source (negative when not measured): of the
    // stored patches, and of the stored boundary curves from the boundaries
    // of their patches.
    double surfaceGap = -1, edgeGap = -1;
};

struct PeerRun
{
    double seconds = 0;
    int faces = 0, freeEdges = 0, sharedEdges = 0;
    // The largest distance of its faces' surfaces from the source patches,
    // and the largest edge tolerance of the sewn shape (negative when not
    // measured).
    double surfaceGap = -1, edgeTolerance = -1;
};

// The source patch (a bicubic Bezier net of doubles, u along a row) at (u, v).
using Xyz = std::array<double, 3>;

Xyz Bezier(const std::array<Xyz, 4>& p, double t)
{
    const double r = 1 - t, b[4] = {r * r * r, 3 * t * r * r, 3 * t * t * r, t * t * t};
    Xyz x{0, 0, 0};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            x[c] += b[k] * p[k][c];
    return x;
}

Xyz SourcePoint(const fakegeo::SurfaceItem& s, double u, double v)
{
    std::array<Xyz, 4> rows;
    for (int j = 0; j < 4; ++j)
    {
        std::array<Xyz, 4> row;
        for (int i = 0; i < 4; ++i)
            row[i] = s.net[size_t(j) * 4 + i];
        rows[j] = Bezier(row, u);
    }
    return Bezier(rows, v);
}

double Distance(const Xyz& a, const Xyz& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The distance of q from the nearest of the source patch's four boundaries:
// the best of 64 samples on each, narrowed by a ternary search of the
// intervals beside it.
double FromBoundary(const fakegeo::SurfaceItem& s, const Xyz& q)
{
    double best = 1e30;
    for (int side = 0; side < 4; ++side)
    {
        const auto at = [&](double t) {
            return side < 2 ? SourcePoint(s, side == 0 ? 0.0 : 1.0, t) : SourcePoint(s, t, side == 2 ? 0.0 : 1.0);
        };
        int k = 0;
        for (int i = 1; i <= 64; ++i)
            if (Distance(at(i / 64.0), q) < Distance(at(k / 64.0), q))
                k = i;
        double lo = std::max(0.0, (k - 1) / 64.0), hi = std::min(1.0, (k + 1) / 64.0);
        for (int it = 0; it < 100; ++it)
        {
            const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
            if (Distance(at(a), q) < Distance(at(b), q))
                hi = b;
            else
                lo = a;
        }
        best = std::min(best, Distance(at(0.5 * (lo + hi)), q));
    }
    return best;
}

// Samples of the accuracy measures in each parameter.
constexpr int kSamples = 8;

// The template database's geometric tolerance, the one the import writes with.
float DatabaseTolerance(const std::string& path)
{
    float tolerance = 0.0005f;
    if (DbOpenDatabase(path.c_str()) == 0)
    {
        const int32_t report = 0;
        ImportGeometryDb().geoTolerance(&report, &tolerance);
        DbCloseDatabase();
    }
    return tolerance;
}

// Our accuracy, from the open database: every stored patch against its
// source at a grid, and every stored boundary curve of it against the
// source patch's boundaries.
void MeasureStored(const fakegeo::SplineModel& model, ImportRun& run)
{
    run.surfaceGap = run.edgeGap = 0;
    for (const auto& patch : model.surfaces)
    {
        int32_t id = 0;
        const int32_t* blob = nullptr;
        if (mDbGetSurfaceIdByLabel(patch->label, &id) != 0 || SgmUGetSurfaceBlobById(id, &blob) != 0)
            continue;
        for (int j = 0; j <= kSamples; ++j)
            for (int i = 0; i <= kSamples; ++i)
            {
                double r[kSurfaceEvalDoubles];
                int32_t status = 0;
                const double u = double(i) / kSamples, v = double(j) / kSamples;
                SgmEvalSurfaceD(blob, u, v, 0, r, &status);
                run.surfaceGap = std::max(run.surfaceGap, status == 1 ? 1e30
                                                                      : Distance({r[0], r[1], r[2]},
                                                                                 SourcePoint(*patch, u, v)));
            }
        const std::vector<int32_t> entries = storedgeo::Edges(patch->label);
        for (size_t e = 0; e + 2 < entries.size(); e += 3)
        {
            const int32_t* curve = nullptr;
            if (SgmUGetCurveBlobById(entries[e], &curve) != 0)
            {
                run.edgeGap = 1e30;
                continue;
            }
            for (int i = 0; i <= kSamples; ++i)
            {
                double r[kCurveEvalDoubles];
                int32_t status = 0;
                SgmEvalCurveD(curve, double(i) / kSamples, 0, r, &status);
                run.edgeGap = std::max(run.edgeGap, status == 1 ? 1e30 : FromBoundary(*patch, {r[0], r[1], r[2]}));
            }
        }
    }
}

ImportRun RunImport(int n, const std::string& dir, bool measure)
{
    const std::string path = dir + "/grid.db", log = dir + "/grid.log";
    std::filesystem::remove(path);
    std::filesystem::remove(log);
    ImportRun run;
    if (DbCreateFromTemplate(path.c_str()) != 0)
        return run;
    auto model = fakegeo::SplineModel::PatchGrid(n, path);
    CK7fea entry;
    IFMFeaModel* target = nullptr;
    entry.CreateObject(&target);
    std::string logName = log;
    const ImportDbCalls real = ImportDb();
    ImportDbCalls timed = real;
    timed.openDatabase = TimedOpen;
    timed.closeDatabase = TimedClose;
    g_real = &real;
    SetImportDbCalls(&timed);
    const double start = Now();
    const int status = entry.ReadFeaModel(model.get(), logName.data());
    run.seconds = Since(start);
    SetImportDbCalls(nullptr);
    run.open = g_phases.open;
    run.close = g_phases.close;

    const std::string text = readFileText(log);
    run.clean = status == 0 && text.find("Error in creating") == std::string::npos &&
                text.find("Translation Is Completed Successfully.") != std::string::npos;
    if (DbOpenDatabase(path.c_str()) == 0)
    {
        std::set<int32_t> edges;
        for (const auto& patch : model->surfaces)
        {
            if (storedgeo::SurfaceType(patch->label) == 0)
                continue;
            ++run.patches;
            for (int32_t e : storedgeo::Edges(patch->label))
                edges.insert(e);
        }
        run.edgeCurves = edges.size();
        if (measure)
            MeasureStored(*model, run);
        DbCloseDatabase();
    }
    return run;
}

// The same patches as Open CASCADE surfaces: poles in single precision, as
// the import hands them to its builders, unit weights, clamped [0, 1] knots.
std::vector<Handle(Geom_BSplineSurface)> PeerSurfaces(const fakegeo::SplineModel& model)
{
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 4);
    mults.SetValue(2, 4);
    TColStd_Array2OfReal weights(1, 4, 1, 4);
    weights.Init(1.0);
    std::vector<Handle(Geom_BSplineSurface)> out;
    for (const auto& s : model.surfaces)
    {
        TColgp_Array2OfPnt poles(1, 4, 1, 4);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
            {
                const auto& p = s->net[size_t(j) * 4 + i];
                poles.SetValue(i + 1, j + 1, gp_Pnt(float(p[0]), float(p[1]), float(p[2])));
            }
        out.push_back(new Geom_BSplineSurface(poles, weights, knots, knots, mults, mults, 3, 3));
    }
    return out;
}

PeerRun RunPeer(const fakegeo::SplineModel& model, double tolerance, bool measure)
{
    PeerRun run;
    const double start = Now();
    const std::vector<Handle(Geom_BSplineSurface)> surfaces = PeerSurfaces(model);
    BRepBuilderAPI_Sewing sewing(tolerance);
    for (const Handle(Geom_BSplineSurface)& s : surfaces)
    {
        BRepBuilderAPI_MakeFace face(s, tolerance);
        if (!face.IsDone())
            continue;
        sewing.Add(face.Face());
        ++run.faces;
    }
    sewing.Perform();
    run.seconds = Since(start);
    run.freeEdges = sewing.NbFreeEdges();
    run.sharedEdges = sewing.NbContigousEdges();
    if (measure)
    {
        run.surfaceGap = run.edgeTolerance = 0;
        for (size_t k = 0; k < surfaces.size(); ++k)
            for (int j = 0; j <= kSamples; ++j)
                for (int i = 0; i <= kSamples; ++i)
                {
                    const double u = double(i) / kSamples, v = double(j) / kSamples;
                    const gp_Pnt p = surfaces[k]->Value(u, v);
                    run.surfaceGap = std::max(run.surfaceGap, Distance({p.X(), p.Y(), p.Z()},
                                                                       SourcePoint(*model.surfaces[k], u, v)));
                }
        for (TopExp_Explorer edge(sewing.SewedShape(), TopAbs_EDGE); edge.More(); edge.Next())
            run.edgeTolerance = std::max(run.edgeTolerance, BRep_Tool::Tolerance(TopoDS::Edge(edge.Current())));
    }
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    int repeat = 5;
    bool importOnly = false;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--import-only") == 0)
            importOnly = true;
        else if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {10, 20, 30, 40};

    DbInitProductIdentity();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("nurbs_import_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string probe = (dir / "probe.db").string();
    DbCreateFromTemplate(probe.c_str());
    const float tolerance = DatabaseTolerance(probe);
    std::printf("geometric tolerance %g; fastest of %d runs\n", tolerance, repeat);
    std::printf("%4s %7s %12s %12s %12s %7s %9s %9s %7s %7s %8s %8s\n", "n", "patches",
                "import us/p", "export us/p", "occt us/p", "ratio", "stored", "curves", "free",
                "shared", "open ms", "close ms");

    bool ok = true;
    std::vector<double> perPatch, exportOnly;
    for (int n : sizes)
    {
        ImportRun best, ourAccuracy;
        PeerRun peer, peerAccuracy;
        for (int r = 0; r < repeat; ++r)
        {
            const ImportRun run = RunImport(n, dir.string(), r == 0);
            if (r == 0 || run.seconds < best.seconds)
                best = run;
            if (r == 0)
                ourAccuracy = run;
            ok = ok && run.clean;
            if (importOnly)
                continue;
            auto model = fakegeo::SplineModel::PatchGrid(n, "");
            const PeerRun p = RunPeer(*model, tolerance, r == 0);
            if (r == 0 || p.seconds < peer.seconds)
                peer = p;
            if (r == 0)
                peerAccuracy = p;
        }
        const double patches = double(n) * n;
        const double ours = 1e6 * best.seconds / patches, theirs = 1e6 * peer.seconds / patches;
        perPatch.push_back(ours);
        exportOnly.push_back(1e6 * (best.seconds - best.open - best.close) / patches);
        std::printf("%4d %7.0f %12.1f %12.1f %12.1f %6.2fx %9zu %9zu %7d %7d %8.1f %8.1f%s\n", n,
                    patches, ours, exportOnly.back(), theirs, theirs > 0 ? ours / theirs : 0.0,
                    best.patches, best.edgeCurves, peer.freeEdges, peer.sharedEdges,
                    1e3 * best.open, 1e3 * best.close, best.clean ? "" : "  (import not clean)");
        std::printf("     largest distance from the source: stored patches %.3g, boundary curves from their "
                    "patches %.3g; Open CASCADE's faces %.3g, largest edge tolerance after sewing %.3g\n",
                    ourAccuracy.surfaceGap, ourAccuracy.edgeGap, peerAccuracy.surfaceGap,
                    peerAccuracy.edgeTolerance);
    }
    auto spread = [](const std::vector<double>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return *hi / *lo;
    };
    if (perPatch.size() > 1)
        std::printf("import time per patch, largest / smallest across n: %.2f whole, %.2f without "
                    "open and close\n",
                    spread(perPatch), spread(exportOnly));
    if (!std::getenv("F7_KEEP_BENCH_DIR"))
        std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
