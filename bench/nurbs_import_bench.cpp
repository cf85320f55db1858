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
// once).
//
// Usage: bench_nurbs_import_bench [--repeat R] [--import-only] [n ...]
//   (default R 5, n 10 20 30 40)
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>

#include <unistd.h>

#include <algorithm>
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
};

struct PeerRun
{
    double seconds = 0;
    int faces = 0, freeEdges = 0, sharedEdges = 0;
};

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

ImportRun RunImport(int n, const std::string& dir)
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

PeerRun RunPeer(const fakegeo::SplineModel& model, double tolerance)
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
        ImportRun best;
        PeerRun peer;
        for (int r = 0; r < repeat; ++r)
        {
            const ImportRun run = RunImport(n, dir.string());
            if (r == 0 || run.seconds < best.seconds)
                best = run;
            ok = ok && run.clean;
            if (importOnly)
                continue;
            auto model = fakegeo::SplineModel::PatchGrid(n, "");
            const PeerRun p = RunPeer(*model, tolerance);
            if (r == 0 || p.seconds < peer.seconds)
                peer = p;
        }
        const double patches = double(n) * n;
        const double ours = 1e6 * best.seconds / patches, theirs = 1e6 * peer.seconds / patches;
        perPatch.push_back(ours);
        exportOnly.push_back(1e6 * (best.seconds - best.open - best.close) / patches);
        std::printf("%4d %7.0f %12.1f %12.1f %12.1f %6.2fx %9zu %9zu %7d %7d %8.1f %8.1f%s\n", n,
                    patches, ours, exportOnly.back(), theirs, theirs > 0 ? ours / theirs : 0.0,
                    best.patches, best.edgeCurves, peer.freeEdges, peer.sharedEdges,
                    1e3 * best.open, 1e3 * best.close, best.clean ? "" : "  (import not clean)");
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
