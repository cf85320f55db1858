// The spline-curve and NURBS-surface import: trimming loops, repeated
// trimming points, and what the exporters build and store, with the
// builders and writers faked where the test is about the import's order.
#include "feak7/model_item_classes.h"
#include "import/geometry_db_calls.h"
#include "support/spline_items.h"
#include "import/import_test_log.h"
#include "import/spline_import.h"
#include "sgm/builders/builders.h"
#include "import/stored_geometry.h"
#include "sgm/db/grouped_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using fakegeo::Segment;
using fakegeo::SplineItem;
using fakegeo::Square;
using fakegeo::SurfaceItem;
using storedgeo::CurveType;
using storedgeo::Edges;
using storedgeo::SurfaceType;

// The builders and writers behind the import, recorded; the curve and
// surface builders are the library's own unless a test says otherwise.
struct FakeGeometryDb
{
    // One call of the trimmed-surface builder as it arrived. It is recorded before the capacity is
    // judged, so a call answered with "too small" has its entry too.
    struct Trimmed
    {
        // The outer loop is not counted here, so sizes has inner + 1 entries and refs two integers
        // per curve: loops of 4 and 4 give inner 1 and 16 refs.
        int32_t inner;
        std::vector<int32_t> sizes, refs;
        int32_t capacity;
    };
    // The fakes are plain function pointers and can capture nothing, so they reach the recorder
    // through this pointer. One instance may exist at a time: the destructor clears the pointer
    // whoever set it.
    static inline FakeGeometryDb* live = nullptr;

    // Filled on entry to the curve builder, so a build that is made to fail is recorded as well.
    std::vector<std::vector<float>> curveKnots; // per curve built
    std::vector<int32_t> curveCounts;
    std::vector<Trimmed> trimmed;
    std::vector<std::pair<char, int32_t>> writes; // writer ('c', 's', 't') and blob type
    // Reset to 0 once it has been asked for, so that the retry passes.
    int32_t needOnce = 0;    // the trimmed builder first asks for this capacity
    int32_t loops = 1;
    // Counted from 0 over the life of the recorder; -1 matches no build.
    int32_t failCurveAt = -1; // the curve build of this index fails
    // Labels start well away from 0, the value a label keeps when nothing was stored.
    int32_t nextLabel = 100;

    // Starts as a copy of the library's own table, so a call that is not replaced below still does
    // its real work.
    ImportGeometryDbCalls calls = ImportGeometryDb();

    FakeGeometryDb()
    {
        // Set before the table is installed, because each recording fake dereferences it.
        live = this;
        calls.buildNurbCurve = [](const int32_t* n, const int32_t* k, const int32_t* r,
                                  const int32_t* m, const int32_t* kc, const int32_t* d,
                                  const float* p, const float* w, float* t, const int32_t* x,
                                  const float* mx, const float* s, const float* e,
                                  const int32_t* co, const int32_t* cv, int32_t* blob,
                                  int32_t* status) {
            // The knots are copied out, since the array belongs to the caller and may be gone when
            // the test looks at it. The range is the knot count that was passed, so a wrong count
            // shows in the recorded size.
            live->curveKnots.emplace_back(t, t + *kc);
            live->curveCounts.push_back(*n);
            // The count of this call is already appended, so size - 1 is its own index: with
            // failCurveAt = 2 the third build reports status 1 and writes no blob.
            if (static_cast<int32_t>(live->curveCounts.size()) - 1 == live->failCurveAt)
            {
                *status = 1;
                return;
            }
            // From here on the real builder runs, so the curve blobs are genuine, and so are the
            // errors it reports.
            GEO_BUILD_NURB_CURVE(n, k, r, m, kc, d, p, w, t, x, mx, s, e, co, cv, blob, status);
        };
        calls.buildTrimmedFromLoops = [](int32_t* parent, const int32_t* inner, int32_t* c,
                                         const int32_t* refs, int32_t*, int32_t*,
                                         int32_t* capacity, int32_t* out, int32_t* status) {
            int32_t curves = 0;
            // The bound is inclusive because entry 0 is the outer loop and the inner loops follow
            // it.
            for (int32_t l = 0; l <= *inner; ++l)
                curves += c[l];
            live->trimmed.push_back({*inner, std::vector<int32_t>(c, c + *inner + 1),
                                     std::vector<int32_t>(refs, refs + 2 * curves), *capacity});
            // Plays a builder whose output does not fit: it writes the size it needs back into the
            // capacity and fails. With needOnce = 52000 and 40000 offered, the caller finds 52000
            // and status 1, and its next call gets through.
            if (live->needOnce > *capacity)
            {
                *capacity = live->needOnce;
                live->needOnce = 0;
                *status = 1;
                return;
            }
            // The type word is all the fake fills in. That is enough because the fake writers read
            // nothing but blob[0].
            out[0] = 1002;
            (void)parent;
            *status = 0;
        };
        // The three writers differ in the letter they record, which is how a test sees which of
        // them the import chose.
        calls.writeCurve = [](int32_t* blob, float, int32_t* label, int32_t*, int32_t*,
                              int32_t* dup, int32_t*, int32_t* status) {
            live->Write('c', blob, label, dup, status);
        };
        calls.writeSurface = [](int32_t* blob, float, int32_t* label, int32_t*, int32_t*,
                                int32_t* dup, int32_t*, int32_t* status) {
            live->Write('s', blob, label, dup, status);
        };
        calls.writeTrimmedSurface = [](int32_t* blob, float, int32_t* label, int32_t*,
                                       int32_t*, int32_t* dup, int32_t*, int32_t* status) {
            live->Write('t', blob, label, dup, status);
        };
        // The answer does not depend on the blob, so a test can make a finished trimmed surface
        // look as if it had no loops.
        calls.numLoops = [](const int32_t*) { return live->loops; };
        // A fixed tolerance, so the tests need no database preferences.
        calls.geoTolerance = [](const int32_t*, float* t) {
            *t = 0.005f;
            return 0;
        };
        // The import is given the address of a member, so this object must stay where it is until
        // the destructor withdraws it.
        SetImportGeometryDbCalls(&calls);
    }
    ~FakeGeometryDb()
    {
        // Withdrawn before the member table dies; otherwise a later test would call through a
        // dangling pointer.
        SetImportGeometryDbCalls(nullptr);
        live = nullptr;
    }
    // The common part of the writers. It never fails, and hands out consecutive labels: 100 for
    // the first item stored, 101 for the next.
    void Write(char kind, int32_t* blob, int32_t* label, int32_t* dup, int32_t* status)
    {
        // The import has to ask for duplicates to be allowed and to pass label 0 on every write,
        // so both are checked here and not in each test.
        EXPECT_EQ(*dup, 1);
        EXPECT_EQ(*label, 0);
        writes.push_back({kind, blob[0]});
        *label = nextLabel++;
        *status = 0;
    }
};

// ---- Trimming loops ----

TEST(TrimCurveLoopsTest, TriangleInAnyOrderAndDirectionMakesOneLoopWithOneCurveReversed)
{
    // a ends at (1,0), where b ends too, and b and c both start at (0,1). Turning b gives (0,0),
    // (1,0), (0,1) and back to (0,0), so one reversal is enough.
    SplineItem a(Segment(0, 0, 1, 0)), b(Segment(0, 1, 1, 0)), c(Segment(0, 1, 0, 0));
    // The array is sorted in place. It starts as a, c, b so that the given order is not already
    // the one that follows a around the triangle.
    IFMSplineCurve* curves[] = {&a, &c, &b};
    int sizes[3] = {};
    SurfaceItem surface(4, 4);
    EXPECT_EQ(surface.FindTrimCurveLoops(3, sizes, curves), 1u);
    EXPECT_EQ(sizes[0], 3);
    EXPECT_EQ(a.reversals + b.reversals + c.reversals, 1);
    // Chained head to tail, closing on the start.
    for (int i = 0; i < 3; ++i)
    {
        auto* from = static_cast<SplineItem*>(curves[i]);
        // The modulo makes the last curve's successor the first one, which checks that the loop is
        // closed.
        auto* to = static_cast<SplineItem*>(curves[(i + 1) % 3]);
        EXPECT_EQ(from->points.back(), to->points.front()) << i;
    }
}

TEST(TrimCurveLoopsTest, OuterLoopComesFirstAndAHoleOfTheSameSenseIsReversed)
{
    // The hole is listed first, so the outer loop can come out in front only if the loops are
    // compared and not taken in the order given.
    std::vector<SplineItem> hole = Square(0.4, 0.6), outer = Square(0.0, 1.0);
    std::vector<IFMSplineCurve*> curves;
    // The pointers go into the vectors' own storage, so neither vector may grow after this.
    for (auto& c : hole)
        curves.push_back(&c);
    for (auto& c : outer)
        curves.push_back(&c);
    int sizes[8] = {};
    SurfaceItem surface(4, 4);
    EXPECT_EQ(surface.FindTrimCurveLoops(8, sizes, curves.data()), 2u);
    EXPECT_EQ(sizes[0], 4);
    EXPECT_EQ(sizes[1], 4);
    for (int i = 0; i < 4; ++i)
    {
        // The comparison is of addresses: the same items must come back, moved within the array
        // and not copied.
        EXPECT_EQ(curves[i], &outer[i]);
        EXPECT_EQ(outer[i].reversals, 0);
        EXPECT_EQ(curves[4 + i], &hole[i]);
        // The hole's curves keep their order in the array; what changes is the direction of each,
        // turned exactly once.
        EXPECT_EQ(hole[i].reversals, 1);
    }
}

// A return of 0 means no loops were found, yet the outputs stay usable: the first size is the full
// curve count and the curves keep their order. The exporter relies on this to trim with them as
// one loop.
TEST(TrimCurveLoopsTest, CurvesThatNeverMeetFailTheOrdering)
{
    // Two parallel segments, at y = 0 and y = 1, with no end point in common.
    SplineItem a(Segment(0, 0, 1, 0)), b(Segment(0, 1, 1, 1));
    IFMSplineCurve* curves[] = {&a, &b};
    int sizes[2] = {};
    SurfaceItem surface(4, 4);
    EXPECT_EQ(surface.FindTrimCurveLoops(2, sizes, curves), 0u);
    EXPECT_EQ(sizes[0], 2);
    EXPECT_EQ(curves[0], &a);
    EXPECT_EQ(curves[1], &b);
}

// ---- Repeated trimming points ----

ImportSpline Spline(std::vector<float> xs, int k, std::vector<float> knots)
{
    // Builds a spline whose points lie on y = 2x with weights of 1. The knots are taken as given,
    // so the caller must supply n + k of them.
    ImportSpline s;
    s.n = static_cast<int32_t>(xs.size());
    s.k = k;
    for (float x : xs)
        s.points.insert(s.points.end(), {x, 2 * x, 0.0f});
    s.weights.assign(s.n, 1.0f);
    s.knots = knots;
    return s;
}

TEST(RepeatedTrimPointsTest, DropsPointsAndKnotsKeepingClampedEnds)
{
    struct Case
    {
        const char* what;
        ImportSpline in;
        // The expected knot count is n + k in every case: dropping one of 5 points at order 4
        // takes 9 knots to 8. When fewer points than the order remain, the order falls to the
        // point count, so 4 points of order 3 that shrink to 2 end at order 2 with knots 0 0 1 1.
        int32_t n, k;
        std::vector<float> knots, xs;
    } cases[] = {
        {"inner repeat", Spline({0, 1, 1, 2, 3}, 4, {0, 0, 0, 0, .5, 1, 1, 1, 1}), 4, 4,
         {0, 0, 0, 0, 1, 1, 1, 1}, {0, 1, 2, 3}},
        {"repeat of the first", Spline({0, 0, 1, 2, 3, 4}, 4, {0, 0, 0, 0, .3f, .6f, 1, 1, 1, 1}),
         5, 4, {0, 0, 0, 0, .6f, 1, 1, 1, 1}, {0, 1, 2, 3, 4}},
        {"repeat at the end", Spline({0, 1, 2, 3, 3}, 4, {0, 0, 0, 0, .5, 1, 1, 1, 1}), 4, 4,
         {0, 0, 0, 0, 1, 1, 1, 1}, {0, 1, 2, 3}},
        {"fewer than the order", Spline({0, 1, 1, 1}, 3, {0, 0, 0, .5, 1, 1, 1}), 2, 2,
         {0, 0, 1, 1}, {0, 1}},
        {"nothing repeated", Spline({0, 1, 2}, 2, {0, 0, .5, 1, 1}), 3, 2, {0, 0, .5, 1, 1},
         {0, 1, 2}},
    };
    for (Case& c : cases)
    {
        // Works in place, which is why the cases are not const.
        DropRepeatedTrimPoints(c.in);
        EXPECT_EQ(c.in.n, c.n) << c.what;
        EXPECT_EQ(c.in.k, c.k) << c.what;
        EXPECT_EQ(c.in.knots, c.knots) << c.what;
        // An assertion and not an expectation, because the loop below indexes by the expected
        // size.
        ASSERT_EQ(c.in.points.size(), c.xs.size() * 3) << c.what;
        // Index 3i + 1 is the y coordinate, so x = 2 must show as 4. This also notices points that
        // were shifted by something other than whole triples.
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ(c.in.points[3 * i + 1], 2 * c.xs[i]) << c.what << " point " << i;
        EXPECT_EQ(c.in.weights.size(), size_t(c.n)) << c.what;
    }
}

// ---- Exporters ----

TEST(SplineCurveExportTest, StoresALongSplineAndHandsBackItsLabel)
{
    FakeGeometryDb db;
    std::vector<std::array<double, 2>> xy;
    for (int i = 0; i < 300; ++i)
        xy.push_back({double(i), double(i % 7)});
    SplineItem curve(xy, 4);
    TestLog out;
    // The return value is 0 for refused curves as well, so success has to be read from the writes,
    // the label and the empty log.
    EXPECT_EQ(curve.ExportSplineCurves(nullptr, out.log), 0u);
    ASSERT_EQ(db.writes.size(), 1u);
    EXPECT_EQ(db.writes[0], std::make_pair('c', int32_t(102)));
    EXPECT_EQ(curve.label, 100);
    EXPECT_EQ(out.text(), "");
}

TEST(SplineCurveExportTest, NegativeCountIsLoggedAndNothingStored)
{
    FakeGeometryDb db;
    SplineItem curve(Segment(0, 0, 1, 1));
    // The item reports -3 points although it holds two. The count becomes 0, no curve can be made
    // of that, and so both lines are logged.
    curve.countOverride = -3;
    TestLog out;
    EXPECT_EQ(curve.ExportSplineCurves(nullptr, out.log), 0u);
    EXPECT_TRUE(out.has("Count of Spline Points = -3 is negative; taken as 0.")) << out.text();
    EXPECT_TRUE(out.has("Error in creating Spline Curve")) << out.text();
    EXPECT_TRUE(db.writes.empty());
    EXPECT_EQ(curve.label, 0);
}

// What a hostile reader may hand in is refused before any builder runs, with
// a log line naming the item; the next item is imported as usual.
TEST(SplineCurveExportTest, ACurveTheBuilderMustNotSeeIsRefusedByName)
{
    struct Case
    {
        const char* what;
        void (*damage)(SplineItem&);
        const char* line;
    };
    // The curve to be damaged has 4 points at order 2, so 6 knots. The two order cases resize the
    // knots to 4 + 5 = 9 and 4 + 0 = 4 so that the order is the sole fault; the other cases spoil
    // values and leave the sizes alone.
    const Case cases[] = {
        // The reader hands in as many knots as the order it reports asks.
        {"order above the point count", [](SplineItem& c) { c.k = 5, c.knots.resize(9, 1.0f); },
         "Error in creating Spline Curve 1: a NURBS curve point count or order out of range"},
        {"order 0", [](SplineItem& c) { c.k = 0, c.knots.resize(4); },
         "Error in creating Spline Curve 1: a NURBS curve point count or order out of range"},
        {"knots out of order", [](SplineItem& c) { std::swap(c.knots[1], c.knots[3]); },
         "Error in creating Spline Curve 1: knots out of order"},
        {"a knot that is not a number", [](SplineItem& c) { c.knots[2] = std::numeric_limits<float>::quiet_NaN(); },
         "Error in creating Spline Curve 1: knot not a finite number"},
        {"knots that span nothing", [](SplineItem& c) { std::fill(c.knots.begin(), c.knots.end(), 0.5f); },
         "Error in creating Spline Curve 1: knots span no parameter range"},
        {"a zero weight", [](SplineItem& c) { c.weights[1] = 0.0f; },
         "Error in creating Spline Curve 1: weight not a positive finite number"},
        {"a point that is not a number", [](SplineItem& c) { c.points[2][1] = std::numeric_limits<double>::infinity(); },
         "Error in creating Spline Curve 1: control point not a finite number"},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so the counts below start from nothing.
        FakeGeometryDb db;
        SplineItem bad({{0, 0}, {1, 0}, {2, 1}, {3, 1}}, 2), good({{0, 0}, {1, 1}});
        c.damage(bad);
        TestLog out;
        EXPECT_EQ(bad.ExportSplineCurves(nullptr, out.log), 0u);
        EXPECT_TRUE(out.has(c.line)) << c.what << "\n" << out.text();
        // An empty list shows that the curve was turned away by the import's own checks and not by
        // an error from the builder.
        EXPECT_TRUE(db.curveCounts.empty()) << c.what << ": no builder ran";
        EXPECT_TRUE(db.writes.empty()) << c.what;
        EXPECT_EQ(bad.label, 0) << c.what;
        EXPECT_EQ(good.ExportSplineCurves(nullptr, out.log), 0u);
        EXPECT_EQ(db.writes.size(), 1u) << c.what << ": the next curve is stored";
    }
}

TEST(NurbSurfaceExportTest, ASurfaceOrTrimmingCurveTheBuilderMustNotSeeIsRefusedByName)
{
    // A surface that is sound except for its V knots, which run downwards: with 4 points at order
    // 4 they are 8, 7, down to 1.
    struct DecreasingV : SurfaceItem
    {
        using SurfaceItem::SurfaceItem;
        unsigned int GetVKnots(float* t) override
        {
            for (int i = 0; i < nv + kv; ++i)
                t[i] = float(nv + kv - i);
            return 0;
        }
    };
    {
        FakeGeometryDb db;
        SurfaceItem high(3, 3);
        high.ku = 4; // order above the 3 points
        DecreasingV backwards(4, 4);
        TestLog out;
        EXPECT_EQ(high.ExportNurbSurfaces(nullptr, out.log), 0u);
        EXPECT_EQ(backwards.ExportNurbSurfaces(nullptr, out.log), 0u);
        // Both surfaces log under the number 7, so the reason is what tells the two lines apart.
        EXPECT_TRUE(out.has("Error in creating NURBS Surface 7: a NURBS surface point count or order out of range")) << out.text();
        EXPECT_TRUE(out.has("Error in creating NURBS Surface 7: knots out of order")) << out.text();
        EXPECT_TRUE(db.writes.empty());
        SurfaceItem fine(4, 4);
        EXPECT_EQ(fine.ExportNurbSurfaces(nullptr, out.log), 0u);
        EXPECT_EQ(db.writes.size(), 1u) << "the next surface is stored";
    }
    {
        // The recorder of the first block is gone by now. Were both alive, the one destroyed first
        // would clear the shared pointer under the other.
        FakeGeometryDb db;
        SurfaceItem surface(4, 4);
        std::vector<SplineItem> outer = Square(0.0, 1.0);
        outer[2].k = 3; // above its 2 points
        for (SplineItem& c : outer)
            surface.trims.push_back(&c);
        TestLog out;
        EXPECT_EQ(surface.ExportNurbSurfaces(nullptr, out.log), 0u);
        EXPECT_TRUE(out.has("Error in creating trimming curve 1: a NURBS curve point count or order out of range")) << out.text();
        EXPECT_TRUE(out.has("Error in creating NURBS Surface 7: a trimming curve is refused")) << out.text();
        // The bad curve is third in the list, yet the two sound ones before it were not built
        // either: the trimming curves are checked as a set before the first build.
        EXPECT_TRUE(db.curveCounts.empty());
        EXPECT_TRUE(db.trimmed.empty());
        EXPECT_TRUE(db.writes.empty());
        EXPECT_EQ(surface.label, 0);
    }
}

// Three control points of a small net pushed out to 1e8, 1e11 and 1e37: the
// surface is crumpled far below the subdivision tolerance (some 290 x 230
// cells), so its closure test integrates the area over merged cells and the
// surface is stored.
TEST(NurbSurfaceExportTest, ExtremeControlPointsAreStored)
{
    FakeGeometryDb db;
    SurfaceItem surface(8, 2);
    surface.nv = 10;
    surface.kv = 8;
    // The net made by the constructor is for other counts, so it is filled again for 8 by 10
    // points.
    surface.net.clear();
    // The u index runs fastest, so point (i, j) is at 8j + i.
    for (int j = 0; j < surface.nv; ++j)
        for (int i = 0; i < surface.nu; ++i)
            surface.net.push_back({i / 7.0, j / 9.0, 0.0});
    // Index 8 is point (0,1), index 10 is (2,1) and index 24 is (0,3), each spoilt in a different
    // coordinate. Even 1e37 is below the largest float, about 3.4e38, so these are legal finite
    // values.
    surface.net[8][1] = -1e11;
    surface.net[10][2] = -1e37;
    surface.net[24][0] = 1e8;
    TestLog out;
    EXPECT_EQ(surface.ExportNurbSurfaces(nullptr, out.log), 0u);
    ASSERT_EQ(db.writes.size(), 1u) << out.text();
    EXPECT_EQ(db.writes[0], std::make_pair('s', int32_t(1022)));
    EXPECT_EQ(surface.label, 100);
    EXPECT_EQ(out.text(), "");
}

TEST(NurbSurfaceExportTest, LargeUntrimmedNetIsStored)
{
    FakeGeometryDb db;
    SurfaceItem surface(33, 4);
    TestLog out;
    EXPECT_EQ(surface.ExportNurbSurfaces(nullptr, out.log), 0u);
    ASSERT_EQ(db.writes.size(), 1u) << out.text();
    EXPECT_EQ(db.writes[0].first, 's');
    EXPECT_EQ(surface.label, 100);
}

// A surface trimmed by an outer square and a square hole. The recorder is declared first and so is
// destroyed last, after the items that were exported through it.
struct TrimmedFixture : testing::Test
{
    FakeGeometryDb db;
    SurfaceItem surface{4, 4};
    std::vector<SplineItem> outer = Square(0.0, 1.0), hole = Square(0.3, 0.7);
    TestLog out;

    void SetUp() override
    {
        // The surface stores pointers to the vectors' elements. A test may assign a new curve to
        // an element, which keeps its address, but must not grow the vectors.
        for (auto* loop : {&outer, &hole})
            for (auto& c : *loop)
                surface.trims.push_back(&c);
    }
};

TEST_F(TrimmedFixture, LoopsGoToTheBuilderAndTheResultIsStoredAsATrimmedSurface)
{
    // A repeated point in one trimming curve.
    outer[1] = SplineItem({{1, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(surface.ExportNurbSurfaces(nullptr, out.log), 0u);
    ASSERT_EQ(db.trimmed.size(), 1u) << out.text();
    EXPECT_EQ(db.trimmed[0].inner, 1);
    EXPECT_EQ(db.trimmed[0].sizes, (std::vector<int32_t>{4, 4}));
    // The capacity offered on a first try, before the builder has asked for more.
    EXPECT_EQ(db.trimmed[0].capacity, 40000);
    ASSERT_EQ(db.trimmed[0].refs.size(), 16u);
    EXPECT_EQ(db.trimmed[0].refs[0], 1);
    for (size_t i = 1; i < 16; i += 2)
        EXPECT_EQ(db.trimmed[0].refs[i], 2);
    ASSERT_EQ(db.curveCounts.size(), 8u);
    // The second curve came with three points, two of them equal. It reaches the builder with 2
    // points and 4 knots, so the repeat was removed before the build.
    EXPECT_EQ(db.curveCounts[1], 2);
    EXPECT_EQ(db.curveKnots[1].size(), 4u);
    ASSERT_EQ(db.writes.size(), 1u);
    EXPECT_EQ(db.writes[0].first, 't');
    EXPECT_EQ(surface.label, 100);
}

// Two entries are recorded: the first with the usual 40000, which the fake turns down, and the
// second with the size it wrote back. The surface is still stored once.
TEST_F(TrimmedFixture, ShortCapacityIsRetriedOnceWithTheSizeAsked)
{
    db.needOnce = 52000;
    EXPECT_EQ(surface.ExportNurbSurfaces(nullptr, out.log), 0u);
    ASSERT_EQ(db.trimmed.size(), 2u);
    EXPECT_EQ(db.trimmed[1].capacity, 52000);
    EXPECT_EQ(db.writes.size(), 1u);
}

// The trimmed build succeeds here; what picks the writer is the loop count asked of the result,
// and 0 sends it to the untrimmed one.
TEST_F(TrimmedFixture, ResultWithoutLoopsIsStoredAsASurface)
{
    db.loops = 0;
    surface.ExportNurbSurfaces(nullptr, out.log);
    ASSERT_EQ(db.writes.size(), 1u);
    EXPECT_EQ(db.writes[0].first, 's');
}

// Unlike a refused curve, this one reaches the builder: two curves are built, the third fails, and
// the import gives up the surface before the trimmed builder is called.
TEST_F(TrimmedFixture, FailedTrimmingCurveStoresNothingForTheSurface)
{
    db.failCurveAt = 2;
    EXPECT_EQ(surface.ExportNurbSurfaces(nullptr, out.log), 0u);
    EXPECT_TRUE(out.has("Error in creating Spline Curve")) << out.text();
    EXPECT_TRUE(db.trimmed.empty());
    EXPECT_TRUE(db.writes.empty());
    EXPECT_EQ(surface.label, 0);
}

// Two curves are kept and the second is moved far away, so the ordering finds no loop. The import
// goes on regardless with both in a single outer loop, hence inner 0 and one size of 2.
TEST_F(TrimmedFixture, CurvesThatFormNoLoopsTrimAsOneLoop)
{
    surface.trims.resize(2);
    outer[1] = SplineItem(Segment(5, 5, 6, 6));
    surface.ExportNurbSurfaces(nullptr, out.log);
    ASSERT_EQ(db.trimmed.size(), 1u);
    EXPECT_EQ(db.trimmed[0].inner, 0);
    EXPECT_EQ(db.trimmed[0].sizes, (std::vector<int32_t>{2}));
}

// ---- Into a model database ----

class GeometryStoreImport : public GroupedStore
{
protected:
    TestLog out;
};

// No fakes here: the real builders and writers run and the results are read back from the store.
TEST_F(GeometryStoreImport, CurvePatchesAndTrimmedPatchAreStoredUnderTheirLabels)
{
    std::vector<std::array<double, 2>> xy;
    for (int i = 0; i < 6; ++i)
        xy.push_back({double(i), double(i * i) / 5});
    SplineItem curve(xy, 4);
    curve.ExportSplineCurves(nullptr, out.log);

    SurfaceItem first(4, 4), second(4, 4, 1.0); // sharing the edge x = 1
    first.ExportNurbSurfaces(nullptr, out.log);
    second.ExportNurbSurfaces(nullptr, out.log);

    SurfaceItem trimmed(4, 4);
    std::vector<SplineItem> outer = Square(0.0, 1.0), hole = Square(0.3, 0.7);
    for (auto* loop : {&outer, &hole})
        for (auto& c : *loop)
            trimmed.trims.push_back(&c);
    trimmed.ExportNurbSurfaces(nullptr, out.log);

    // Looks for the error text and does not demand an empty log, so other messages do not fail the
    // test.
    EXPECT_EQ(out.text().find("Error in creating"), std::string::npos) << out.text();
    EXPECT_EQ(CurveType(curve.label), 102);
    EXPECT_EQ(SurfaceType(first.label), 1022);
    EXPECT_EQ(SurfaceType(second.label), 1022);
    EXPECT_NE(first.label, second.label);
    // Edge 2 (u = 1) of the first patch is edge 0 of the second.
    const std::vector<int32_t> a = Edges(first.label), b = Edges(second.label);
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    // Equal ids mean the common edge was stored once and is shared, though the two patches were
    // exported separately.
    EXPECT_EQ(a[2], b[0]);
    // The same type word that the fake trimmed builder puts into its blob, here from the real one.
    EXPECT_EQ(SurfaceType(trimmed.label), 1002);
}

} // namespace
