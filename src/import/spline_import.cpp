// Spline curves and NURBS surfaces of the caller's model, built into blobs
// and stored as curve, surface and trimmed-surface entities; the stored
// label goes back to the caller's object.
#include "import/spline_import.h"

#include "feak7/model_item_classes.h"
#include "import/export_log.h"
#include "import/geometry_db_calls.h"
#include "sgm/builders/builders.h"
#include "sgm/db/blob_checks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>

namespace {

constexpr int32_t kCompanyFromCaller = -1;
// First guess at the size of a trimmed blob, in 32-bit words; ExportNurbSurfaces tries once more
// with a larger buffer when the builder asks for one.
constexpr int32_t kTrimmedCapacity = 40000;
constexpr float kStoreDefaultTolerance = 0.0005f;
// End points meet below this squared distance; repeated points below the
// second.
constexpr double kMeetSquared = 1e-6;
// Squared limits spare the square root: 1e-6 stands for a distance of 1e-3, and 1e-12 for 1e-6.
// Both comparisons are strict, so points exactly at the limit count as apart.
constexpr double kRepeatSquared = 1e-12;

// Measures in x and y alone, so points that differ only in z count as the same. The floats are
// widened first, so the differences and squares are formed in double.
double Squared2d(const float* a, const float* b)
{
    const double dx = double(a[0]) - b[0];
    const double dy = double(a[1]) - b[1];
    return dx * dx + dy * dy;
}

double Squared2d(const double* a, const double* b)
{
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// Moves values [from, size) down by r.
void MoveDown(std::vector<float>& values, size_t stride, int32_t from, int32_t size, int32_t r)
{
    // Runs upwards so that a value is read before the overlapping copy overwrites it. Needs from
    // >= r, and the last r entries stay stale until the caller shrinks the vector. With from 5,
    // size 10 and r 1, entries 5 to 9 land on 4 to 8 and the old entry 4 is gone.
    for (int32_t j = from; j < size; ++j)
        for (size_t c = 0; c < stride; ++c)
            values[(j - r) * stride + c] = values[j * stride + c];
}

// The model's geometric tolerance, for the writers' coincidence checks.
float StoreTolerance()
{
    const int32_t report = 0;
    float tolerance = kStoreDefaultTolerance;
    // The default is set again because the call holds the address of tolerance, so its value
    // cannot be relied on after a failure.
    if (ImportGeometryDb().geoTolerance(&report, &tolerance) != 0)
        tolerance = kStoreDefaultTolerance;
    return tolerance;
}

// Stores the blob through writer and hands its label to the caller's object.
template <typename Item>
void StoreAndHandBack(void (*writer)(int32_t*, float, int32_t*, int32_t*, int32_t*, int32_t*,
                                     int32_t*, int32_t*),
                      int32_t* blob, float tolerance, Item* item)
{
    // These flags go to the writer by address. Being local, they start afresh for each store, and
    // nothing the writer changes in them carries over to the next entity.
    int32_t label = 0, existsCreateAll = 0, existsRefuseAll = 0, dupCreateAll = 1, dupSkipAll = 0;
    int32_t status = 0;
    writer(blob, tolerance, &label, &existsCreateAll, &existsRefuseAll, &dupCreateAll,
           &dupSkipAll, &status);
    // After a failed store the caller's object keeps the id it had.
    if (status == 0)
        item->SetDbId(label);
}

// A trimming curve's parameter span samples, for the signed area of its loop.
void SampleCurve(IFMSplineCurve* curve, std::vector<double>& xy, CMessage& log)
{
    // The order and knots are needed just to place the samples; the points themselves come from
    // the curve's own EvaluateUV. A curve with fewer points than its order adds no samples.
    ImportSpline spline = ReadImportSpline(curve, log);
    const int32_t n = spline.n, k = spline.k;
    if (k < 1 || n < k)
        return;
    double point[3] = {};
    auto at = [&](float t) {
        point[0] = point[1] = 0.0;
        curve->EvaluateUV(t, point);
        xy.push_back(point[0]);
        xy.push_back(point[1]);
    };
    at(spline.knots[k - 1]);
    // The curve's range runs from knots[k - 1] to knots[n], and higher orders get more samples per
    // span: order 2 gives 1 step, enough for a straight piece, and order 4 gives 5. The lower
    // limit of 1 is for order 1, where the formula gives -1.
    const int32_t steps = std::max(2 * k - 3, 1);
    for (int32_t j = k - 1; j < n; ++j)
    {
        const float a = spline.knots[j], b = spline.knots[j + 1];
        // Repeated knots enclose a span of no length, which would only add the same point again.
        if (a == b)
            continue;
        for (int32_t s = 1; s <= steps; ++s)
            at(a + (b - a) * float(s) / float(steps));
    }
}

// Positive for a counter-clockwise loop, negative for a clockwise one and 0 for no points. The
// modulo joins the last point to the first, so the start need not be repeated. The square (0,0)
// (1,0) (1,1) (0,1) sums to 2 and gives 1.
double ShoelaceArea(const std::vector<double>& xy)
{
    const size_t m = xy.size() / 2;
    double twice = 0.0;
    for (size_t i = 0; i < m; ++i)
    {
        const size_t j = (i + 1) % m;
        twice += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    return 0.5 * twice;
}

struct EndPoints
{
    double start[3] = {};
    double end[3] = {};
};

EndPoints ReadEnds(IFMSplineCurve* curve)
{
    EndPoints ends;
    curve->GetEndPoints(ends.start, ends.end);
    return ends;
}

int CallerId(IFMSplineCurve* curve)
{
    int id = 0;
    curve->GetId(&id);
    return id;
}

// A spline the builders must not see: logged with what names it, and the
// item is not stored.
bool Refused(const char* fault, CMessage& log, const char* item, int id)
{
    // A null fault logs nothing, so callers pass the result of a check straight in and stop on
    // true.
    if (!fault)
        return false;
    ImportFailed(log) << "Error in creating " << item << " " << id << ": " << fault << std::endl;
    return true;
}

bool RefusedSpline(const ImportSpline& s, CMessage& log, const char* item, int id)
{
    return Refused(ImportSplineFault(s.n, s.k, s.knots.data(), s.weights.data(), s.n), log, item, id);
}

// True for an empty list, so a curve without points passes here and is turned down later by
// BuildImportSplineBlob.
bool FinitePoints(const std::vector<float>& points)
{
    return std::all_of(points.begin(), points.end(), [](float x) { return std::isfinite(x); });
}

} // namespace

// The counts come first because they decide how many knots are read. The first fault found is
// returned as a string literal, which the caller must not free. weightCount is separate from n so
// that a surface can check its whole net in one call and pass 0 in the other.
const char* ImportSplineFault(int32_t n, int32_t k, const float* knots, const float* weights, int32_t weightCount)
{
    // The counts as the stored blob lays them down: a rational curve in space.
    if (const char* fault = SgmNurbCurveCountsFault(n, k, 3, 1, INT32_MAX))
        return fault;
    const int32_t count = n + k;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(knots[i]))
            return "knot not a finite number";
        // Equal neighbours pass, as clamped ends need: 0 0 0 1 1 1 is accepted, while 0 0 1 0.5 is
        // not.
        if (i > 0 && knots[i] < knots[i - 1])
            return "knots out of order";
    }
    // The knots are known to be in order here, so comparing the two ends is enough. The row 0 0 0
    // 0 passes the loop above and fails here.
    if (!(knots[count - 1] > knots[0]))
        return "knots span no parameter range";
    for (int32_t i = 0; i < weightCount; ++i)
        if (!(std::isfinite(weights[i]) && weights[i] > 0.0f))
            return "weight not a positive finite number";
    return nullptr;
}

// The vectors get their full size before their addresses go to the getters, which receive no
// length. With n 4 and k 3 that is 12 coordinates, 4 weights and 7 knots. Weights start at 1 and
// knots at 0, the values left when the getters are not called.
ImportSpline ReadImportSpline(IFMSplineCurve* curve, CMessage& log)
{
    ImportSpline spline;
    int n = 0, k = 0;
    curve->GetNumPoints(&n);
    curve->GetOrder(&k);
    spline.n = ImportCount(n, "CFMSplineCurve::Export()", "Spline Points", log);
    spline.k = ImportCount(k, "CFMSplineCurve::Export()", "Spline Order", log);
    spline.weights.assign(spline.n, 1.0f);
    spline.knots.assign(size_t(spline.n) + spline.k, 0.0f);
    spline.points.assign(size_t(spline.n) * 3, 0.0f);
    // A reader that reported no points (or a negative count) may still fill
    // as many knots as it holds: nothing is read into the short arrays.
    if (spline.n > 0)
    {
        curve->GetWeights(spline.weights.data());
        curve->GetKnots(spline.knots.data());
    }
    for (int32_t i = 0; i < spline.n; ++i)
    {
        double xyz[3] = {};
        curve->GetSplinePoints(i, xyz);
        for (int c = 0; c < 3; ++c)
            spline.points[size_t(i) * 3 + c] = static_cast<float>(xyz[c]);
    }
    return spline;
}

void DropRepeatedTrimPoints(ImportSpline& s)
{
    const int32_t k = s.k;
    int32_t i = 1;
    while (i < s.n)
    {
        int32_t r = 0;
        // The run is measured from the kept point i - 1, not from neighbour to neighbour, so slow
        // drift cannot swallow a long stretch. With x at 0, 0.6e-6 and 1.2e-6 and equal y, the
        // second point goes and the third stays.
        while (i + r < s.n && Squared2d(&s.points[3 * (i + r)], &s.points[3 * (i - 1)]) < kRepeatSquared)
            ++r;
        if (r == 0)
        {
            ++i;
            continue;
        }
        const int32_t n = s.n, total = n + k;
        if (i + r < n)
        {
            // The run ends at kept point p: the points after it move down,
            // and r knots go from the span the run covered; the window stays
            // among the inner knots so that both clamped ends survive.
            const int32_t p = i + r;
            // Knots from - r to from - 1 are the ones that go. With n 6, k 4 and point 2 repeating
            // point 1, p is 3 and from is 5, so knot 4 goes and 5 points with 9 knots remain.
            int32_t from = std::max(p + k - 2, k);
            // The inner knots are k to n - 1. With fewer than r of them the clamp's lower bound
            // would exceed its upper one, which std::clamp does not allow.
            if (n - k >= r)
                from = std::clamp(from, k + r, n);
            MoveDown(s.points, 3, p, n, r);
            MoveDown(s.weights, 1, p, n, r);
            MoveDown(s.knots, 1, from, total, r);
        }
        else
        {
            // A run at the end: the former last point closes the curve.
            for (int c = 0; c < 3; ++c)
                s.points[3 * (i - 1) + c] = s.points[3 * (n - 1) + c];
            s.weights[i - 1] = s.weights[n - 1];
            // Takes out knots n - r to n - 1, just ahead of the last k, so the end stays clamped.
            MoveDown(s.knots, 1, n, total, r);
        }
        // The count falls after the moves, which use the old n, and the resizes cut off the stale
        // tails. i stays put because a new point may now stand there; the loop still ends, since
        // each pass raises i or lowers s.n.
        s.n -= r;
        s.points.resize(size_t(s.n) * 3);
        s.weights.resize(s.n);
        s.knots.resize(size_t(s.n) + k);
    }
    if (s.n < s.k && s.n > 0)
    {
        // One span of order n: the end knots, n times each, keep both ends
        // clamped.
        const float first = s.knots.front(), last = s.knots.back();
        // first and last are copied before the knots are overwritten. An order 4 curve left with 3
        // points gets order 3 and 6 knots, so the knot count is n + k again.
        s.k = s.n;
        s.knots.assign(size_t(s.n) * 2, last);
        std::fill(s.knots.begin(), s.knots.begin() + s.n, first);
    }
}

bool BuildImportSplineBlob(ImportSpline& s, std::vector<int32_t>& blob)
{
    const int32_t rational = 1, mode = 2, d = 3, xform = 0, convert = 0;
    const int32_t company = kCompanyFromCaller;
    const int32_t knotCount = s.n + s.k;
    // Must come before front() and back(), which are undefined on an empty vector.
    if (s.n < 1 || s.k < 1)
        return false;
    const float start = s.knots.front(), end = s.knots.back();
    // The size is computed from the same counts and flags the builder gets below; if they
    // differed, the buffer might not fit what is written.
    blob.assign(size_t(GeoNurbCurveWords(s.n, s.k, d, rational, convert)), 0);
    int32_t status = 0;
    ImportGeometryDb().buildNurbCurve(&s.n, &s.k, &rational, &mode, &knotCount, &d,
                                      s.points.data(), s.weights.data(), s.knots.data(), &xform,
                                      nullptr, &start, &end, &company, &convert, blob.data(),
                                      &status);
    return status == 0;
}

// Returns 0 whatever happens: a refusal shows in the log and in the id that is not set, not in the
// result.
unsigned int CFMSplineCurve::ExportSplineCurves(IFMFeaModel*, CMessage& log)
{
    ImportSpline spline = ReadImportSpline(this, log);
    // No points at all is the builder's own refusal, below.
    if ((spline.n > 0 && RefusedSpline(spline, log, "Spline Curve", CallerId(this))) ||
        Refused(FinitePoints(spline.points) ? nullptr : "control point not a finite number", log, "Spline Curve",
                CallerId(this)))
        return 0;
    std::vector<int32_t> blob;
    if (!BuildImportSplineBlob(spline, blob))
    {
        ImportFailed(log) << "Error in creating Spline Curve" << std::endl;
        return 0;
    }
    StoreAndHandBack(ImportGeometryDb().writeCurve, blob.data(), StoreTolerance(), this);
    return 0;
}

// Chains curves end to end into closed loops, then rewrites curves and loopSizes with the loop of
// largest area first. Returns the number of loops, or 0 when there are fewer than two curves or a
// chain does not close; then loopSizes[0] is count and the array keeps its order. If curve 0 is a
// closed hole and curves 1 to 4 bound a rectangle around it, the array becomes 1 2 3 4 0, the
// sizes 4 and 1, and the result 2.
unsigned int CFMNurbSurface::FindTrimCurveLoops(int count, int* loopSizes, IFMSplineCurve** curves)
{
    if (count < 2)
    {
        loopSizes[0] = count;
        return 0;
    }
    std::vector<EndPoints> ends(count);
    for (int i = 0; i < count; ++i)
        ends[i] = ReadEnds(curves[i]);

    std::vector<bool> used(count, false);
    std::vector<std::vector<int>> loops;
    for (int first = 0; first < count; ++first)
    {
        if (used[first])
            continue;
        used[first] = true;
        std::vector<int> loop = {first};
        // Pointing into ends is sound because the vector does not grow and this curve, already
        // marked used, is not swapped later. current is a copy because it moves along the chain.
        const double* loopStart = ends[first].start;
        double current[3] = {ends[first].end[0], ends[first].end[1], ends[first].end[2]};
        int last = first;
        // A curve that closes on itself skips this search and forms a loop of one.
        while (Squared2d(current, loopStart) >= kMeetSquared)
        {
            bool found = false;
            for (int step = 1; step <= count && !found; ++step)
            {
                // The search begins after the last curve linked and wraps round, so the caller's
                // order decides when several curves meet at one point. With count 4 and last 2 it
                // tries 3, 0, 1, 2.
                const int j = (last + step) % count;
                if (used[j])
                    continue;
                const double* next = nullptr;
                if (Squared2d(ends[j].start, current) < kMeetSquared)
                    next = ends[j].end;
                else if (Squared2d(ends[j].end, current) < kMeetSquared)
                {
                    // A curve met by its far end is turned so that the chain runs head to tail.
                    // Swapping the cached ends keeps them in step with the object, and end then
                    // holds the old start.
                    curves[j]->Reverse();
                    std::swap(ends[j].start, ends[j].end);
                    next = ends[j].end;
                }
                if (!next)
                    continue;
                std::copy(next, next + 3, current);
                used[j] = true;
                loop.push_back(j);
                last = j;
                found = true;
            }
            if (!found)
            {
                loopSizes[0] = count;
                return 0;
            }
        }
        loops.push_back(std::move(loop));
    }

    // The loops hold indices into the order as given, while curves is overwritten below, so the
    // pointers are copied first.
    std::vector<IFMSplineCurve*> given(curves, curves + count);
    size_t outer = 0;
    std::vector<double> areas(loops.size(), 0.0);
    if (loops.size() > 1)
    {
        // Sampling reads the curves once more; a local message keeps complaints about their counts
        // from being repeated in the caller's log.
        CMessage quiet;
        for (size_t l = 0; l < loops.size(); ++l)
        {
            std::vector<double> xy;
            // Chaining has finished turning curves by now, so the samples follow the loop head to
            // tail, as the area needs.
            for (int c : loops[l])
                SampleCurve(given[c], xy, quiet);
            areas[l] = ShoelaceArea(xy);
            // Magnitudes are compared because a loop may run either way round; on a tie the
            // earlier loop stays the outer one.
            if (std::fabs(areas[l]) > std::fabs(areas[outer]))
                outer = l;
        }
    }
    std::vector<size_t> order = {outer};
    for (size_t l = 0; l < loops.size(); ++l)
        if (l != outer)
            order.push_back(l);
    int at = 0;
    for (size_t o = 0; o < order.size(); ++o)
    {
        const size_t l = order[o];
        loopSizes[o] = static_cast<int>(loops[l].size());
        const bool sameSense = o > 0 && (areas[l] > 0) == (areas[outer] > 0);
        for (int c : loops[l])
        {
            if (sameSense)
                given[c]->Reverse();
            curves[at++] = given[c];
        }
    }
    return static_cast<unsigned int>(loops.size());
}

// Checks the surface and then its trimming curves, sorts the curves into loops, and only then
// builds and stores. Like the curve exporter it returns 0 on failure too.
unsigned int CFMNurbSurface::ExportNurbSurfaces(IFMFeaModel*, CMessage& log)
{
    const char* where = "CFMNurbSurface::Export()";
    int rawNu = 0, rawNv = 0, rawKu = 0, rawKv = 0, rawM = 0;
    GetNumUPoints(&rawNu);
    GetNumVPoints(&rawNv);
    GetUOrder(&rawKu);
    GetVOrder(&rawKv);
    int32_t nu = ImportCount(rawNu, where, "U Points", log);
    int32_t nv = ImportCount(rawNv, where, "V Points", log);
    int32_t ku = ImportCount(rawKu, where, "U Order", log);
    int32_t kv = ImportCount(rawKv, where, "V Order", log);
    // Widened before multiplying, so the product is not formed in 32 bits.
    const size_t net = size_t(nu) * nv;
    std::vector<float> weights(net, 1.0f), uKnots(size_t(nu) + ku, 0.0f),
        vKnots(size_t(nv) + kv, 0.0f), points(net * 3, 0.0f);
    if (net > 0)
    {
        GetWeights(weights.data());
        GetUKnots(uKnots.data());
        GetVKnots(vKnots.data());
    }
    for (size_t i = 0; i < net; ++i)
    {
        double xyz[3] = {};
        GetControlPoint(static_cast<int>(i), xyz);
        for (int c = 0; c < 3; ++c)
            points[i * 3 + c] = static_cast<float>(xyz[c]);
    }
    GetNumTrimCurves(&rawM);
    const int32_t m = ImportCount(rawM, where, "Trim Curves", log);
    int surfaceId = 0;
    GetId(&surfaceId);
    // An empty net is the builder's own refusal, without a call.
    if (nu < 1 || nv < 1)
    {
        ImportFailed(log) << "Error in creating the Closed Surfaces. " << std::endl;
        return 0;
    }
    const char* fault = SgmNurbSurfaceCountsFault(nu, nv, ku, kv, 1, INT32_MAX);
    // The weights of the whole net are checked here together with the U knots, so the V check
    // below passes a weight count of 0.
    if (!fault)
        fault = ImportSplineFault(nu, ku, uKnots.data(), weights.data(), static_cast<int32_t>(net));
    if (!fault)
        fault = ImportSplineFault(nv, kv, vKnots.data(), weights.data(), 0);
    if (!fault && !FinitePoints(points))
        fault = "control point not a finite number";
    if (Refused(fault, log, "NURBS Surface", surfaceId))
        return 0;

    // Room for the converted form or, failing that, the 1001 form.
    const int32_t rational = 1, xform = 0, convert = 1, company = kCompanyFromCaller;
    // Worked out in 64 bits. A net of 4 by 4 points gets at least 50 * 30 = 1500 words.
    const int64_t need = std::max<int64_t>(int64_t(50) * (nu + nv + 22),
                                           GeoNurbSurfaceWords(nu, nv, ku, kv, rational, convert));
    int32_t capacity = static_cast<int32_t>(need);
    std::vector<int32_t> surface(size_t(capacity), 0);
    const int32_t uCount = nu + ku, vCount = nv + kv;
    // A lambda because the untrimmed path builds at once, while the trimmed path builds after its
    // curves are checked and sorted. The empty test protects front() and back().
    auto buildSurface = [&]() {
        if (uKnots.empty() || vKnots.empty())
            return false;
        int32_t status = 0;
        ImportGeometryDb().buildNurbSurface(
            &nu, &nv, &ku, &kv, points.data(), &rational, weights.data(), &uCount,
            uKnots.data(), &vCount, vKnots.data(), &uKnots.front(), &uKnots.back(),
            &vKnots.front(), &vKnots.back(), &xform, nullptr, &company, &convert, &capacity,
            surface.data(), &status);
        return status == 0;
    };

    if (m == 0)
    {
        if (!buildSurface())
        {
            ImportFailed(log) << "Error in creating the Closed Surfaces. " << std::endl;
            return 0;
        }
        // The model's tolerance, not 0: adjacent patches then share the
        // boundary curve of their common edge.
        StoreAndHandBack(ImportGeometryDb().writeSurface, surface.data(), StoreTolerance(), this);
        return 0;
    }

    // Filled with null so that a slot EnumTrimCurves leaves unset is caught before it is
    // dereferenced.
    std::vector<IFMSplineCurve*> curves(m, nullptr);
    EnumTrimCurves(curves.data());
    if (std::find(curves.begin(), curves.end(), nullptr) != curves.end())
    {
        ImportFailed(log) << "Error in creating Spline Curve" << std::endl;
        return 0;
    }
    // Every trimming curve is checked before anything is built.
    for (IFMSplineCurve* curve : curves)
    {
        const ImportSpline spline = ReadImportSpline(curve, log);
        if (RefusedSpline(spline, log, "trimming curve", CallerId(curve)))
        {
            ImportFailed(log) << "Error in creating NURBS Surface " << surfaceId << ": a trimming curve is refused" << std::endl;
            return 0;
        }
    }
    std::vector<int> loopSizes(m, 0);
    const unsigned int loops = FindTrimCurveLoops(m, loopSizes.data(), curves.data());
    // The test keeps an unsigned 0 from wrapping round. No loops means the sorting gave up, and
    // all m curves then go in as one outer loop in the order given.
    int32_t inner = loops > 0 ? static_cast<int32_t>(loops) - 1 : 0;
    if (loops == 0)
        loopSizes.assign(1, m);

    if (!buildSurface())
    {
        ImportFailed(log) << "Error in creating the Closed Surfaces. " << std::endl;
        return 0;
    }

    std::vector<int32_t> pool, refs;
    for (IFMSplineCurve* curve : curves)
    {
        // Read again instead of keeping the checked copy, because FindTrimCurveLoops may have
        // reversed the curve since.
        ImportSpline spline = ReadImportSpline(curve, log);
        DropRepeatedTrimPoints(spline);
        std::vector<int32_t> blob;
        if (!BuildImportSplineBlob(spline, blob))
        {
            ImportFailed(log) << "Error in creating Spline Curve" << std::endl;
            return 0;
        }
        // The first word of the pair is the blob's start in pool, counted from 1 and so taken
        // before the blob is appended. If the first blob has 60 words, the starts are 1 and 61.
        // The pairs follow the sorted curves, which the loop sizes divide into loops.
        refs.push_back(static_cast<int32_t>(pool.size()) + 1);
        refs.push_back(2);
        // Copies the length held in blob[1], not the whole buffer; a negative length would make an
        // invalid range.
        pool.insert(pool.end(), blob.begin(), blob.begin() + std::max<int32_t>(blob[1], 0));
    }

    std::vector<int32_t> sizes(loopSizes.begin(), loopSizes.end());
    int32_t size = kTrimmedCapacity;
    std::vector<int32_t> result;
    int32_t status = 1;
    // The builder reports the size it needs when the first capacity is short.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        result.assign(size_t(size), 0);
        // The builder gets the counts through a writable pointer, so each attempt starts from a
        // fresh copy.
        std::vector<int32_t> c = sizes;
        int32_t kind = 0, asked = size;
        status = 0;
        ImportGeometryDb().buildTrimmedFromLoops(surface.data(), &inner, c.data(), refs.data(),
                                                 pool.data(), &kind, &size, result.data(),
                                                 &status);
        // A second try makes sense only when size came back larger: 40000 asked and 65000 returned
        // gives a buffer of 65000. A failure without a larger size would just repeat itself.
        if (status == 0 || size <= asked)
            break;
    }
    if (status != 0)
    {
        ImportFailed(log) << "Error in creating the Trimmed Surface " << std::endl;
        return 0;
    }
    // A result without loops is stored as a plain surface, so the writer matches what the blob
    // holds.
    if (ImportGeometryDb().numLoops(result.data()) > 0)
        StoreAndHandBack(ImportGeometryDb().writeTrimmedSurface, result.data(), StoreTolerance(),
                         this);
    else
        StoreAndHandBack(ImportGeometryDb().writeSurface, result.data(), StoreTolerance(), this);
    return 0;
}
