// Kernel faces to trimmed surfaces: B-curves to Hermite segments, the loops
// of a face in the unit square, the exact conversion and the driver with
// its buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel_face_store.h"
#include "trim_curves.h"
#include "pgm/face_conversion_core.h"
#include "pgm/face_conversion_driver.h"
#include "pgm/face_exact_conversion.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/surface_refit.h"
#include "sgm/db/trim_surface_buffer.h"
#include "support/picket_mode.h"
#include "utilities/memory/raw_heap.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Checks the conversion of B-curves and kernel faces to trimmed surfaces, level by level. A curve
// becomes Hermite segments of twelve numbers, and a face's curves become loops of them, scaled to
// the unit square by the outer loop's box. The exact conversion packs these into a blob; the
// driver turns to a fit when that is refused and leaves its result in one shared buffer. A test
// sets a face's trimming curves before converting it. The buffer and the PS2TS trace setting
// outlive a test, so teardown resets both.
constexpr double kPi = 3.141592653589793;

struct Pt {
    double u, v;
};

// ---- One B-curve to Hermite segments ----

struct Curve {
    // Degree plus one, so 3 is a quadratic and 4 a cubic.
    int32_t order;
    // The full knot vector with repeated values written out, so its length should be the vertex
    // count plus the order.
    std::vector<double> knots;
    std::vector<Pt> vertices;
    // 2 is a plain curve in u and v; 3 marks a rational one with a weight.
    int32_t dimension = 2;
};

// Flattens the vertices and runs the conversion into room for sixteen segments. The room is filled
// with -7 beforehand, so a refusal that wrote anything would show. Two numbers per vertex are
// passed whatever the dimension, so a dimension of 3 suits only a call that is refused before the
// vertices are read. The curve's box is dropped.
int32_t coef(const Curve& c, std::vector<double>& out, int32_t& count, int32_t mode = 0)
{
    std::vector<double> v;
    for (const Pt& p : c.vertices) {
        v.insert(v.end(), {p.u, p.v});
    }
    out.assign(12 * 16, -7.0);
    double box[4];
    return PSFace2TrimSfLp2dCoef(mode, static_cast<int32_t>(c.vertices.size()), c.order, c.dimension, 0,
                                 static_cast<int32_t>(c.knots.size()), c.knots.data(), v.data(), &count, out.data(),
                                 box);
}

TEST(Lp2dCoef, QuadraticGivesOneSegmentPerSpanEndingAtTheKnotRatio)
{
    // Spans [0,1], [1,3], [3,4]: the inner ends at 1/3 of V1V2 and 2/3 of V2V3.
    const Curve c{3, {0, 0, 0, 1, 3, 4, 4, 4}, {{0, 0}, {3, 0}, {6, 3}, {6, 6}, {0, 6}}};
    std::vector<double> s;
    int32_t n = 0;
    ASSERT_EQ(coef(c, s, n), 0);
    ASSERT_EQ(n, 3);
    // First end: V1 + 1/3 (V2 - V1) = (3,0) + (1,1) = (4,1). Second: V2 + 2/3 (V3 - V2) = (6,3) +
    // (0,2) = (6,5). The ratios come from the knots, (1-0)/(3-0) and (3-1)/(4-1). The third end is
    // the last vertex.
    const double ends[3][2] = {{4, 1}, {6, 5}, {0, 6}};
    for (int k = 0; k < 3; ++k) {
        // In a record, words 0 and 1 are u at the start and end, 2 and 3 the u tangents there, and
        // 4 to 7 the same for v. The box follows from word 8, u first.
        const double* r = &s[12 * k];
        EXPECT_NEAR(r[1], ends[k][0], 1e-12) << k;
        EXPECT_NEAR(r[5], ends[k][1], 1e-12) << k;
        if (k > 0) {
            // Compared exactly, without a tolerance: neighbouring segments must share the same end
            // value, so that no gap opens between them.
            EXPECT_EQ(r[0], s[12 * (k - 1) + 1]);
            EXPECT_EQ(r[4], s[12 * (k - 1) + 5]);
        }
    }
    // Tangents twice the legs to the middle vertex; the box holds the ends.
    EXPECT_DOUBLE_EQ(s[2], 6);
    // The first span runs from (0,0) by way of (3,0) to (4,1), so its tangents are 2 (3,0) = (6,0)
    // at the start and 2 (1,1) = (2,2) at the end.
    EXPECT_DOUBLE_EQ(s[3], 2);
    EXPECT_DOUBLE_EQ(s[6], 0);
    EXPECT_DOUBLE_EQ(s[7], 2);
    EXPECT_LE(s[8], 0);
    EXPECT_GE(s[9], 4);
}

TEST(Lp2dCoef, CubicWithDoubleKnotSplitsAtTheRatioAndMode1WritesFloats)
{
    const Curve c{4, {0, 0, 0, 0, 1, 1, 2, 2, 2, 2}, {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 1}, {5, 2}}};
    std::vector<double> s;
    int32_t n = 0;
    ASSERT_EQ(coef(c, s, n), 0);
    ASSERT_EQ(n, 2);
    // The double knot at 1 lies midway between 0 and 2, so the split point is V2 + 1/2 (V3 - V2) =
    // 2 + 1 = 3.
    EXPECT_DOUBLE_EQ(s[1], 3); // halfway between V2 and V3
    EXPECT_DOUBLE_EQ(s[2], 3); // 3 (V1 - V0)
    EXPECT_DOUBLE_EQ(s[12 + 1], 5);
    EXPECT_DOUBLE_EQ(s[12 + 5], 2);
    std::vector<double> raw;
    ASSERT_EQ(coef(c, raw, n, 1), 0);
    // The same room now holds packed floats, so the two segments take the first 24 floats, which
    // is only half the space they need as doubles.
    const auto* f = reinterpret_cast<const float*>(raw.data());
    for (int i = 0; i < 24; ++i) {
        EXPECT_FLOAT_EQ(f[i], static_cast<float>(s[i])) << i;
    }
}

TEST(Lp2dCoef, Refusals)
{
    const std::vector<Pt> four{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    struct Case {
        const char* name;
        Curve curve;
        int32_t code;
    };
    // Apart from the case about the knot count itself, every vector has as many knots as vertices
    // plus order, so each curve is refused for the reason in its name. The last one, for example,
    // has 5 + 4 = 9 knots and fails only because its interior knot 1 appears once, where a cubic
    // needs it at least twice.
    const Case cases[] = {
        {"one vertex", {2, {0, 0, 1}, {{0, 0}}}, 1},
        {"rational", {2, {0, 0, 1, 1}, {{0, 0}, {1, 1}}, 3}, 1},
        {"order 5", {5, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}, 2},
        {"one knot value", {2, {1, 1, 1, 1}, {{0, 0}, {1, 1}}}, 3},
        {"unclamped ends", {3, {0, 1, 2, 3, 4, 5, 6}, four}, 4},
        {"knot count not vertices plus order", {3, {0, 0, 0, 1, 1, 1}, four}, 4},
        {"cubic with a simple interior knot", {4, {0, 0, 0, 0, 1, 2, 2, 2, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
         5},
    };
    for (const Case& c : cases) {
        std::vector<double> s;
        // Starting from -1 proves that a refusal sets the count to 0 and does not merely leave it
        // alone.
        int32_t n = -1;
        EXPECT_EQ(coef(c.curve, s, n), c.code) << c.name;
        EXPECT_EQ(n, 0) << c.name;
        EXPECT_EQ(s[0], -7.0) << c.name;
    }
}

// ---- Faces ----

class FaceConversion : public KernelFaceStore {
protected:
    void SetUp() override
    {
        KernelFaceStore::SetUp();
        segments_.assign(kFaceSegmentRecords * 12, 0.0f);
    }
    // Gives back what a test may have left behind. The call with 1 and no blob empties the shared
    // buffer, and PS2TS is removed so that the trace does not print into the next test's captured
    // output.
    void TearDown() override
    {
        releaseTables();
        void* r = result_;
        MemGet(2, 0, &r);
        PSFace2TrimSf(1, nullptr);
        unsetenv("PS2TS");
        KernelFaceStore::TearDown();
    }
    // The conversion allocates the three tables and the caller has to free them, which MemGet does
    // when given 2. The pointers are cleared as well, so that a second release cannot free a block
    // twice and a failed conversion can be seen to leave them null.
    void releaseTables()
    {
        for (int32_t** t : {&spl_, &cpl_, &spc_}) {
            void* b = *t;
            MemGet(2, 0, &b);
            *t = nullptr;
        }
    }
    // Makes a sheet of radius 1 over the parameter box u0..u1 by v0..v1 and returns its first
    // face. The boundary kind decides which loops the kernel gives it, so a test can ask for a
    // face with none, two or three.
    static PK_TAG_t sheet(int32_t kind, double u0, double u1, double v0, double v1,
                          int32_t boundary = KS_BOUNDARY_natural)
    {
        KsSurface_t s{};
        s.kind = kind;
        s.radius = 1;
        const double box[] = {u0, u1, v0, v1};
        return firstFace(KsMakeSheet(&s, box, boundary));
    }
    static PK_TAG_t line(Pt a, Pt b)
    {
        return straightBCurve2d(a.u, a.v, b.u, b.v);
    }
    // One straight-sided curve through the points, a segment per side.
    static PK_TAG_t polyline(const std::vector<Pt>& points)
    {
        std::vector<double> v, knots;
        std::vector<int32_t> mults;
        for (size_t i = 0; i < points.size(); ++i) {
            v.insert(v.end(), {points[i].u, points[i].v});
            knots.push_back(static_cast<double>(i));
            // A curve of degree 1 needs its end knots twice and the others once. Three points give
            // 2 + 1 + 2 = 5 knots, which is the vertex count plus the order 2.
            mults.push_back(i == 0 || i + 1 == points.size() ? 2 : 1);
        }
        PK_BCURVE_sf_t sf{1, static_cast<int32_t>(points.size()), 2, 0, v.data(), static_cast<int32_t>(knots.size()),
                          knots.data(), mults.data(), 0};
        return KsMakeBCurve2d(&sf);
    }
    // A closed rational circle about c.
    static PK_TAG_t circle(Pt c, double r)
    {
        // The weight of the four corner vertices, cos 45 degrees, which turns each quadratic span
        // into an exact quarter circle. The vertices on the axes have weight 1.
        const double s = std::sqrt(0.5);
        const double d[9][3] = {{1, 0, 1}, {1, 1, s}, {0, 1, 1}, {-1, 1, s}, {-1, 0, 1},
                                {-1, -1, s}, {0, -1, 1}, {1, -1, s}, {1, 0, 1}};
        std::vector<double> v;
        for (const auto& p : d) {
            // Vertices are passed already multiplied by their weight. For a unit circle about
            // (2,2), the corner (3,3) becomes about (2.121, 2.121, 0.707).
            v.insert(v.end(), {(c.u + r * p[0]) * p[2], (c.v + r * p[1]) * p[2], p[2]});
        }
        double knots[] = {0, 1, 2, 3, 4};
        // The multiplicities add up to 12, nine vertices plus order 3. Each inner knot is double,
        // so the four arcs meet at vertices on the circle.
        int32_t mults[] = {3, 2, 2, 2, 3};
        PK_BCURVE_sf_t sf{2, 9, 3, 1, v.data(), 5, knots, mults, 0};
        return KsMakeBCurve2d(&sf);
    }
    // Curves between consecutive points, loop by loop.
    void output(PK_TAG_t face, const std::vector<std::vector<Pt>>& chains, std::vector<PK_TAG_t> extra = {})
    {
        std::vector<PK_TAG_t> curves;
        std::vector<int32_t> loops, sets;
        for (size_t k = 0; k < chains.size(); ++k) {
            // A chain has one curve fewer than it has points, so a closed loop has to repeat its
            // first point at the end.
            for (size_t i = 0; i + 1 < chains[k].size(); ++i) {
                curves.push_back(line(chains[k][i], chains[k][i + 1]));
                loops.push_back(static_cast<int32_t>(k));
                sets.push_back(0);
            }
        }
        for (PK_TAG_t c : extra) {
            curves.push_back(c);
            // The extra curves all go into one further loop after the chains, so two separate
            // holes cannot both be passed this way.
            loops.push_back(static_cast<int32_t>(chains.size()));
            sets.push_back(0);
        }
        ASSERT_EQ(KsSetTrimmedOutput(face, static_cast<int32_t>(curves.size()), curves.data(), loops.data(),
                                     sets.data()),
                  0);
    }
    // Runs the conversion on a stored face, leaving its results in the fixture's fields and
    // returning its code. Tables from an earlier call are freed first, as the call overwrites
    // their pointers. The loop count starts at -1, so a test can tell that a failure set it to 0.
    int32_t core(const std::vector<int32_t>& blob)
    {
        releaseTables();
        loops_ = -1;
        return PSFace2TrimSfCore(0, blob.data(), &loops_, &spl_, &cpl_, &spc_, segments_.data(), box_);
    }
    const float* segment(int32_t i) const { return segments_.data() + 12 * i; }
    // Takes the driver's result out of the shared buffer. The size has to be asked for first,
    // because the copy empties the buffer and the size is 0 from then on.
    static std::vector<int32_t> bufferCopy()
    {
        const int32_t bytes = SgmTrimSfBufferSize();
        std::vector<int32_t> out(static_cast<size_t>(bytes / 4), 0);
        int32_t st = -1;
        SgmTrimSfBufferCopy(bytes, out.data(), &st);
        EXPECT_EQ(st, 0);
        return out;
    }

    // Twelve floats per segment, the loops one after another: after an outer loop of four
    // segments, the next loop starts at segment 4.
    std::vector<float> segments_;
    int32_t loops_ = 0;
    // Segments in each loop, the sum over its curves.
    int32_t* spl_ = nullptr;
    // Curves in each loop.
    int32_t* cpl_ = nullptr;
    // Segments in each curve, with a row for each curve position and a column for each loop. Loops
    // with fewer curves than the longest one have 0 in the places they do not use.
    int32_t* spc_ = nullptr;
    // The outer loop's box in the surface's own parameters, as u low, u high, v low, v high.
    // Segments are stored relative to it.
    double box_[4] = {};
    int32_t* result_ = nullptr;
};

TEST_F(FaceConversion, InnerLoopIsMappedWithTheOuterLoopsBox)
{
    const PK_TAG_t face = sheet(KS_SURF_plane, 0, 4, 0, 4);
    // An inner quadratic loop of three spans through (2, 1).
    double vertices[] = {2, 1, 3, 2, 2, 3, 1, 2, 2, 1};
    double knots[] = {0, 1, 2, 3};
    // With the end knots tripled there are 3 + 1 + 1 + 3 = 8 knots for five vertices of order 3,
    // which leaves three spans and so three segments from one curve.
    int32_t mults[] = {3, 1, 1, 3};
    PK_BCURVE_sf_t sf{2, 5, 2, 0, vertices, 4, knots, mults, 0};
    output(face, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}, {KsMakeBCurve2d(&sf)});
    ASSERT_EQ(core(storeFace(face)), 0);
    ASSERT_EQ(loops_, 2);
    EXPECT_EQ(spl_[0], 4);
    EXPECT_EQ(spl_[1], 3);
    EXPECT_EQ(cpl_[0], 4);
    EXPECT_EQ(cpl_[1], 1);
    // Loop fastest: curve l of loop k at l * 2 + k.
    EXPECT_EQ(std::vector<int32_t>(spc_, spc_ + 8), (std::vector<int32_t>{1, 3, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(std::vector<double>(box_, box_ + 4), (std::vector<double>{0, 4, 0, 4}));
    EXPECT_FLOAT_EQ(segment(1)[0], 1.0f);
    // Segments 4 to 6 belong to the inner loop. Its start and end (2,1), divided by the outer
    // box's 4 by 4, become (0.5, 0.25). Scaled by its own box, the loop would fill the unit square
    // instead.
    EXPECT_FLOAT_EQ(segment(4)[0], 0.5f);
    EXPECT_FLOAT_EQ(segment(4)[4], 0.25f);
    EXPECT_FLOAT_EQ(segment(6)[1], 0.5f);
    EXPECT_FLOAT_EQ(segment(6)[5], 0.25f);
}

TEST_F(FaceConversion, GapsBetweenCurvesAndOpenLoops)
{
    struct Case {
        const char* name;
        double gap;   // second curve starts this far above the first one's end
        double close; // the loop ends this far above its start
        int32_t code;
    };
    // The pairs enclose the two limits: consecutive curves may lie about 0.01 apart, while the
    // loop as a whole may stay open by about 0.05. Each kind of gap has its own code, 31 or 32.
    const Case cases[] = {
        {"gap 0.009", 0.009, 0, 0},
        {"gap 0.011", 0.011, 0, 31},
        {"loop open by 0.049", 0, 0.049, 0},
        {"loop open by 0.051", 0, 0.051, 32},
    };
    for (const Case& c : cases) {
        const PK_TAG_t face = sheet(KS_SURF_plane, 0, 1, 0, 1);
        std::vector<PK_TAG_t> curves{line({0, 0}, {1, 0}), line({1, c.gap}, {1, 1}), line({1, 1}, {0, 1}),
                                     line({0, 1}, {0, c.close})};
        const std::vector<int32_t> loops(4, 0);
        // The list of zeros serves twice, as loop numbers and as set numbers, since all four
        // curves belong to loop 0 of set 0.
        ASSERT_EQ(KsSetTrimmedOutput(face, 4, curves.data(), loops.data(), loops.data()), 0);
        EXPECT_EQ(core(storeFace(face)), c.code) << c.name;
        EXPECT_EQ(loops_, c.code == 0 ? 1 : 0) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(spl_, nullptr) << c.name;
        }
    }
}

TEST_F(FaceConversion, BoxStraddlingZeroOnAPeriodicSurfaceMovesByOnePeriod)
{
    const PK_TAG_t face = sheet(KS_SURF_cylinder, kPi, 3 * kPi, 0, 1);
    output(face, {{{-kPi / 2, 0}, {kPi / 2, 0}, {kPi / 2, 1}, {-kPi / 2, 1}, {-kPi / 2, 0}}});
    ASSERT_EQ(core(storeFace(face)), 0);
    // The loops run from -pi/2 to pi/2, but the face's own range is pi to 3 pi. Adding one period
    // of 2 pi gives 1.5 pi to 2.5 pi, which lies inside that range.
    EXPECT_NEAR(box_[0], 1.5 * kPi, 1e-12);
    EXPECT_NEAR(box_[1], 2.5 * kPi, 1e-12);
    EXPECT_EQ(box_[2], 0);
    EXPECT_EQ(box_[3], 1);
    // On a plane the same loops keep their box.
    const PK_TAG_t flat = sheet(KS_SURF_plane, kPi, 3 * kPi, 0, 1);
    output(flat, {{{-kPi / 2, 0}, {kPi / 2, 0}, {kPi / 2, 1}, {-kPi / 2, 1}, {-kPi / 2, 0}}});
    ASSERT_EQ(core(storeFace(flat)), 0);
    EXPECT_NEAR(box_[0], -kPi / 2, 1e-12);
}

TEST_F(FaceConversion, FaceWithoutLoopsIsItsWholeBox)
{
    const PK_TAG_t face = sheet(KS_SURF_sphere, 0, 2 * kPi, -kPi / 2, kPi / 2, KS_BOUNDARY_none);
    ASSERT_EQ(core(storeFace(face)), 0);
    ASSERT_EQ(loops_, 1);
    EXPECT_EQ(spl_[0], 4);
    EXPECT_EQ(cpl_[0], 4);
    EXPECT_EQ(std::vector<int32_t>(spc_, spc_ + 4), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_NEAR(box_[0], 0, 1e-9);
    EXPECT_NEAR(box_[1], 2 * kPi, 1e-9);
    EXPECT_NEAR(box_[2], -kPi / 2, 1e-9);
    EXPECT_NEAR(box_[3], kPi / 2, 1e-9);
    // The unit square walked counter-clockwise, with the first corner repeated so that side k runs
    // from entry k to entry k + 1.
    const float corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        const float* r = segment(k);
        EXPECT_EQ(r[0], corners[k][0]) << k;
        EXPECT_EQ(r[1], corners[k + 1][0]) << k;
        EXPECT_EQ(r[4], corners[k][1]) << k;
        EXPECT_EQ(r[5], corners[k + 1][1]) << k;
        // For a straight side the tangent is simply the end minus the start, which makes the
        // Hermite segment run evenly along it.
        EXPECT_EQ(r[2], corners[k + 1][0] - corners[k][0]) << k;
        EXPECT_EQ(r[6], corners[k + 1][1] - corners[k][1]) << k;
    }
    // Stored with one loop: only a face on a periodic surface is taken whole.
    EXPECT_EQ(core(storeFace(face, {1})), 0);
    const PK_TAG_t flat = sheet(KS_SURF_plane, 0, 1, 0, 1, KS_BOUNDARY_none);
    EXPECT_EQ(core(storeFace(flat, {1})), 22);
    EXPECT_EQ(core(storeFace(flat, {1, 1, 1})), 22);
}

TEST_F(FaceConversion, BandBetweenTwoLoopsOfAClosedSurfaceIsRectangular)
{
    const PK_TAG_t band = sheet(KS_SURF_cylinder, 0, 2 * kPi, 0, 2, KS_BOUNDARY_two_loops);
    // The trimmed output is set to hold no curves, so the four segments expected below cannot
    // simply be copied from it.
    ASSERT_EQ(KsSetTrimmedOutput(band, 0, nullptr, nullptr, nullptr), 0);
    const std::vector<int32_t> blob = storeFace(band);
    // This value of PS2TS turns on the messages about faces with two outer loops, which are read
    // back from the captured output.
    setenv("PS2TS", "2LoopsData", 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(core(blob), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Face has two outer loops and is parametrically rectangular.  sfId=" +
                       std::to_string(surface_)),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("TwoOuterLoops -- Loop=2  Tim=10"), std::string::npos);
    // The two boundary loops become a single rectangle of four sides, 0 to 2 pi by 0 to 2.
    ASSERT_EQ(loops_, 1);
    EXPECT_EQ(spl_[0], 4);
    EXPECT_NEAR(box_[1], 2 * kPi, 1e-9);
    EXPECT_NEAR(box_[3], 2, 1e-9);
    // A plane is closed in neither direction.
    unsetenv("PS2TS");
    // Called directly, this step fills tables that the caller provides, unlike the core
    // conversion, which allocates its own.
    std::vector<int32_t> spl(2), cpl(2), spc(5);
    int32_t loops = 0;
    double box[4];
    const std::vector<int32_t> block = storeFace(firstFace(KsMakeBlock(1, 2, 3)));
    EXPECT_EQ(PSFace2TrimSfTwoOuterLoops(1, block.data(), &loops, spl.data(), cpl.data(), spc.data(),
                                         segments_.data(), box),
              3);
}

TEST_F(FaceConversion, TwoLoopFlagOnAFaceOfThreeLoopsFitsThemAllAndRefusesIt)
{
    // Told it has two loops, the face's three are still fitted into room
    // for three, and every curve is given back.
    const PK_TAG_t band = sheet(KS_SURF_cylinder, 0, 2 * kPi, 0, 2, KS_BOUNDARY_three_loops);
    ASSERT_EQ(KsSetTrimmedOutput(band, 0, nullptr, nullptr, nullptr), 0);
    const std::vector<int32_t> blob = storeFace(band);
    std::vector<int32_t> spl(2), cpl(2), spc(5);
    int32_t loops = 0;
    double box[4];
    memdebugsettings().statistics = true;
    // Read just before the call and compared exactly afterwards: the refusal may not keep a single
    // byte. The figure is taken with statistics switched on, and they are switched off again at
    // the end because the setting outlives the test.
    const double held = memstatistics(15).bytesHeld;
    EXPECT_EQ(PSFace2TrimSfTwoOuterLoops(1, blob.data(), &loops, spl.data(), cpl.data(), spc.data(),
                                         segments_.data(), box),
              6);
    EXPECT_EQ(memstatistics(15).bytesHeld, held);
    memdebugsettings().statistics = false;
}

TEST_F(FaceConversion, TwoLoopBandWhoseParameterGridIsNotMadeIsRefused)
{
    const PK_TAG_t band = sheet(KS_SURF_cylinder, 0, 2 * kPi, 0, 2, KS_BOUNDARY_two_loops);
    ASSERT_EQ(KsSetTrimmedOutput(band, 0, nullptr, nullptr, nullptr), 0);
    const std::vector<int32_t> blob = storeFace(band);
    // Each block request fails in turn (picket mode lets a request fail)
    // until the conversion goes through.
    memdebugsettings().outOfMemoryText = false;
    testing::internal::CaptureStderr();
    startPicketMode();
    std::vector<int32_t> codes;
    // Moves the failing request one further along each time, so every step that allocates gets its
    // turn to fail. The sweep ends at the first success, and the limit of 5000 keeps it finite if
    // none comes. The check for an empty list has to stand before back() is called.
    for (int32_t n = 1; n < 5000 && (codes.empty() || codes.back() != 0); ++n) {
        std::vector<int32_t> spl(2), cpl(2), spc(5);
        int32_t loops = 0;
        double box[4];
        rawheapfailafter(n);
        codes.push_back(PSFace2TrimSfTwoOuterLoops(1, blob.data(), &loops, spl.data(), cpl.data(), spc.data(),
                                                   segments_.data(), box));
        // Switches the forced failure off again, so that it cannot strike a request made outside
        // the conversion.
        rawheapfailafter(0);
    }
    // The settings are restored before the assertions, since a failing ASSERT leaves the test at
    // once and would pass them on to later tests.
    memdebugsettings().picketMode = false;
    memdebugsettings().outOfMemoryText = true;
    testing::internal::GetCapturedStderr();
    // A last code of 0 shows that the sweep ended by success and not at its limit. Somewhere
    // before it, code 9 must have come up, the refusal for a parameter grid that was not made.
    ASSERT_EQ(codes.back(), 0);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 9), codes.end()) << ::testing::PrintToString(codes);
}

TEST_F(FaceConversion, CoreFailures)
{
    const std::vector<int32_t> blob = storeFace(firstFace(KsMakeBlock(1, 2, 3)));
    std::vector<int32_t> other = blob;
    // Word 0 is the blob's type. Changing it alone is enough to have the face refused before its
    // geometry matters.
    other[0] = 1001;
    EXPECT_EQ(core(other), 21);
    KsInject("PK_FACE_output_surf_trimmed", F7K_ERR_GEOMETRY, 1);
    EXPECT_EQ(core(blob), 26);
    // A line of 90,000 vertices needs more segments than the area holds.
    const PK_TAG_t face = sheet(KS_SURF_plane, 0, 1, 0, 1);
    // A curve of degree 1 gives a segment for each side, so this one asks for 89,999.
    const int32_t n = 90000;
    std::vector<double> v;
    for (int32_t i = 0; i < n; ++i) {
        v.insert(v.end(), {1.0 * i / (n - 1), 0.0});
    }
    std::vector<double> knots(n);
    std::vector<int32_t> mults(n, 1);
    for (int32_t i = 0; i < n; ++i) {
        knots[i] = i;
    }
    mults.front() = mults.back() = 2;
    PK_BCURVE_sf_t sf{1, n, 2, 0, v.data(), n, knots.data(), mults.data(), 0};
    // The second curve leads back from (1,0) to (0,0), so the loop is closed and code 32 for an
    // open loop cannot be what stops it.
    const PK_TAG_t curves[2] = {KsMakeBCurve2d(&sf), line({1, 0}, {0, 0})};
    const int32_t zero[2] = {0, 0};
    ASSERT_EQ(KsSetTrimmedOutput(face, 2, curves, zero, zero), 0);
    EXPECT_EQ(core(storeFace(face)), kFaceNoRoom);
}

TEST_F(FaceConversion, BlockFaceExactlyAndAsSubSurface)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    std::vector<int32_t> blob = storeFace(face);
    // An orientation of 3 is put into the stored face so that it can be recognised in both
    // results.
    blob[4] = 3;
    double u[2], v[2];
    ASSERT_EQ(SgmPkFaceUvBox2(face, u, v), 0);

    ASSERT_EQ(PSFace2TrimSfOtsExact(blob.data(), &result_), 0);
    EXPECT_EQ(result_[0], 1035);
    EXPECT_EQ(result_[4], 3) << "the face's orientation";
    // Words 18 to 21 of the sub-surface hold its range as floats, u low, u high, v low, v high,
    // and have to match the kernel's box for the face.
    EXPECT_FLOAT_EQ(floatAt(result_, 18), static_cast<float>(u[0]));
    EXPECT_FLOAT_EQ(floatAt(result_, 19), static_cast<float>(u[1]));
    EXPECT_FLOAT_EQ(floatAt(result_, 21), static_cast<float>(v[1]));
    void* r = result_;
    // The first result has to be freed here because the next call overwrites its pointer.
    MemGet(2, 0, &r);

    // Where the call above returned the sub-surface itself, this one returns a trimmed surface of
    // type 1002 that carries the same sub-surface inside it as its parent.
    ASSERT_EQ(PSFace2TrimSfExact(blob.data(), &result_), 0);
    EXPECT_EQ(result_[0], 1002);
    EXPECT_EQ(result_[4], 3);
    int32_t loops = 0, loopData = 0, parent = 0;
    double box[4];
    ASSERT_EQ(PSFace2TrimSfBlobParams(result_, &loops, &loopData, box, &parent), 0);
    EXPECT_EQ(loops, 1);
    // The parent's position counts words from 1, hence the - 1 before it is used as an index. The
    // loop position in word 5 counts the same way.
    EXPECT_EQ(result_[parent - 1], 1035);
    EXPECT_FLOAT_EQ(floatAt(result_, parent - 1 + 18), static_cast<float>(u[0]));
    EXPECT_FLOAT_EQ(floatAt(result_, parent - 1 + 20), static_cast<float>(v[0]));
    // One loop of four segments in the unit square.
    const int32_t L = result_[5] - 1;
    EXPECT_EQ(result_[L + 6], 4);
    for (int s = 0; s < 4; ++s) {
        const int32_t at = L + 7 + 12 * s;
        // These words are the ends of a segment in u and v. The loop is the face's whole
        // rectangle, so every end must be a corner of the unit square, 0 or 1 up to rounding.
        for (int w : {0, 1, 4, 5}) {
            const float x = floatAt(result_, at + w);
            EXPECT_TRUE(std::fabs(x) < 1e-6 || std::fabs(x - 1) < 1e-6) << s << " " << w << " " << x;
        }
    }
}

TEST_F(FaceConversion, FourSegmentLoopIsASubSurfaceHoweverItsCurvesSplitIt)
{
    // The rectangle's corners, walked once; each case groups its four sides
    // into curves of one to four segments.
    const Pt corner[5] = {{0, 0}, {2, 0}, {2, 3}, {0, 3}, {0, 0}};
    const std::vector<std::vector<int32_t>> splits = {{4}, {3, 1}, {1, 3}, {2, 2}, {2, 1, 1}, {1, 1, 2}, {1, 1, 1, 1}};
    for (const std::vector<int32_t>& split : splits) {
        const PK_TAG_t face = sheet(KS_SURF_plane, 0, 2, 0, 3);
        std::vector<PK_TAG_t> curves;
        int32_t at = 0;
        for (const int32_t sides : split) {
            // Neighbouring curves share a corner, hence the + 1. With the split {3, 1}, the first
            // curve takes corners 0 to 3 and the second corners 3 and 4.
            curves.push_back(polyline(std::vector<Pt>(corner + at, corner + at + sides + 1)));
            at += sides;
        }
        const std::vector<int32_t> zero(curves.size(), 0);
        ASSERT_EQ(KsSetTrimmedOutput(face, static_cast<int32_t>(curves.size()), curves.data(), zero.data(),
                                     zero.data()),
                  0);
        std::vector<int32_t> blob = storeFace(face);
        blob[4] = 1; // reversed
        const std::string name = "curves of " + ::testing::PrintToString(split) + " segments";
        ASSERT_EQ(PSFace2TrimSfOtsExact(blob.data(), &result_), 0) << name;
        EXPECT_EQ(result_[0], 1035) << name;
        EXPECT_EQ(result_[4], 1) << name;
        EXPECT_FLOAT_EQ(floatAt(result_, 19), 2.0f) << name;
        EXPECT_FLOAT_EQ(floatAt(result_, 21), 3.0f) << name;
        void* r = result_;
        MemGet(2, 0, &r);
        // Cleared because teardown frees result_ too, and would free this block again if the next
        // round stopped early.
        result_ = nullptr;
    }
}

TEST_F(FaceConversion, BlobParamsOfOtherBlobs)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    const std::vector<int32_t> kernel = storeFace(face);
    // The copies differ from the stored face in their type word only, so that word alone decides
    // the answers below.
    std::vector<int32_t> nurb = kernel;
    nurb[0] = 1001;
    std::vector<int32_t> curve = kernel;
    curve[0] = 101;
    struct Case {
        const char* name;
        const std::vector<int32_t>& blob;
        int32_t code, loops, loopData, parent;
    };
    const Case cases[] = {
        {"kernel face", kernel, 0, 1, 27, 1},
        {"other surface", nurb, 2, 0, 1, 1},
        {"curve", curve, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t loops = -1, loopData = -1, parent = -1;
        // The outputs start with values no case expects, which shows that they are filled in even
        // when the blob is refused. Refused or not, the box comes back as the unit square.
        double box[4] = {7, 7, 7, 7};
        EXPECT_EQ(PSFace2TrimSfBlobParams(c.blob.data(), &loops, &loopData, box, &parent), c.code) << c.name;
        EXPECT_EQ(loops, c.loops) << c.name;
        EXPECT_EQ(loopData, c.loopData) << c.name;
        EXPECT_EQ(parent, c.parent) << c.name;
        EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 1, 0, 1})) << c.name;
    }
}

TEST_F(FaceConversion, DriverLeavesTheExactResultInTheBuffer)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    const std::vector<int32_t> blob = storeFace(face);
    setenv("PS2TS", "1", 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(PSFace2TrimSf(0, blob.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "*** Convert ParaSolidFace to TrimSurfaceOTS \"Exact\" Successful! -- psId=" + std::to_string(face) +
                  "  sfId=" + std::to_string(surface_) + "\n");
    const int32_t bytes = SgmTrimSfBufferSize();
    const std::vector<int32_t> held = bufferCopy();
    ASSERT_FALSE(held.empty());
    // Word 1 of a blob is its length in words of four bytes, so it has to agree with the size that
    // was read before the copy.
    EXPECT_EQ(bytes, 4 * held[1]);
    float area = 0;
    ASSERT_EQ(SgmBlobGetSurfaceArea(blob.data(), &area), 0);
    EXPECT_GT(area, 0);
    // The driver stores the surface area in word 26 of the result, and it must equal the area
    // measured from the face it came from.
    EXPECT_FLOAT_EQ(floatAt(held.data(), 26), area);
    EXPECT_EQ(SgmTrimSfBufferSize(), 0);

    // The reset only empties the buffer.
    unsetenv("PS2TS");
    // The copy above has emptied the buffer, so the face is converted again to give the reset
    // something to remove.
    ASSERT_EQ(PSFace2TrimSf(0, blob.data()), 0);
    EXPECT_GT(SgmTrimSfBufferSize(), 0);
    EXPECT_EQ(PSFace2TrimSf(1, nullptr), 0);
    EXPECT_EQ(SgmTrimSfBufferSize(), 0);
}

TEST_F(FaceConversion, FaceWithARoundHoleGoesToTheFit)
{
    const PK_TAG_t face = sheet(KS_SURF_plane, 0, 4, 0, 4);
    output(face, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}, {circle({2, 2}, 1)});
    const std::vector<int32_t> blob = storeFace(face, {4});
    // The circle is rational, a form the segment conversion does not take, so the exact way ends
    // with code 30 and returns no blob.
    EXPECT_EQ(PSFace2TrimSfExact(blob.data(), &result_), 30);
    EXPECT_EQ(result_, nullptr);
    setenv("PS2TS", "1", 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(PSFace2TrimSf(0, blob.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t fit1 = out.find("*** Convert ParaSolidFace to TrimSurface \"Fit1\" Successful!\n");
    const size_t fit = out.find("*** Convert ParaSolidFace to TrimSurface \"Fit\" Successful! -- psId=");
    ASSERT_NE(fit1, std::string::npos) << out;
    ASSERT_NE(fit, std::string::npos) << out;
    // The message for Fit1 comes before the one for the whole fit. The missing Exact message
    // confirms that the result came from the fit.
    EXPECT_LT(fit1, fit);
    EXPECT_EQ(out.find("\"Exact\""), std::string::npos);
    EXPECT_EQ(bufferCopy()[0], 1002);
}

TEST_F(FaceConversion, DriverFailures)
{
    const PK_TAG_t face = sheet(KS_SURF_plane, 0, 4, 0, 4);
    output(face, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}, {circle({2, 2}, 1)});
    std::vector<int32_t> blob = storeFace(firstFace(KsMakeBlock(1, 2, 3)));
    // Fills the buffer first; otherwise finding it empty after the failure below would prove
    // nothing.
    ASSERT_EQ(PSFace2TrimSf(0, blob.data()), 0);
    // Not a kernel face: nothing printed, and the buffer emptied.
    setenv("PS2TS", "1", 1);
    std::vector<int32_t> other = blob;
    other[0] = 1001;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PSFace2TrimSf(0, other.data()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(SgmTrimSfBufferSize(), 0);
    // A face of no stored entity whose loops do not convert exactly.
    blob[27] = face;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PSFace2TrimSf(0, blob.data()), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("*** Convert ParaSolidFace to TrimSurface FAILED! -- psId=" + std::to_string(face) +
                       "  sfId=0\n*** Exact_Failure_Code=30   Fit_Failue_Code=1\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(SgmTrimSfBufferSize(), 0);
}

TEST_F(FaceConversion, BufferCopyTooSmallCopiesNothingAndEmptiesTheBuffer)
{
    const std::vector<int32_t> blob = storeFace(firstFace(KsMakeBlock(1, 2, 3)));
    ASSERT_EQ(PSFace2TrimSf(0, blob.data()), 0);
    const int32_t bytes = SgmTrimSfBufferSize();
    ASSERT_GT(bytes, 0);
    std::vector<int32_t> out(static_cast<size_t>(bytes / 4), 5);
    int32_t st = -1;
    // One byte too few is enough for a refusal. The 5s in the output show that not even a part was
    // copied.
    SgmTrimSfBufferCopy(bytes - 1, out.data(), &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(out, std::vector<int32_t>(static_cast<size_t>(bytes / 4), 5));
    EXPECT_EQ(SgmTrimSfBufferSize(), 0);
    // The refused copy has already dropped the result, so asking again with the right size fails
    // too. A caller gets one try and has to convert the face again after a failure.
    SgmTrimSfBufferCopy(bytes, out.data(), &st);
    EXPECT_EQ(st, 1);
}

TEST_F(FaceConversion, RefitTakesKernelFacesThroughTheBuffer)
{
    // Both faces are refitted from their untrimmed sub-surfaces.
    const PK_TAG_t ball = sheet(KS_SURF_sphere, 0, 2 * kPi, -kPi / 2, kPi / 2, KS_BOUNDARY_none);
    for (const PK_TAG_t face : {ball, firstFace(KsMakeBlock(1, 2, 3))}) {
        int32_t* out = nullptr;
        ASSERT_EQ(SurfaceRefit(2, storeFace(face).data(), surface_, 0, 1e-3, &out), 0) << face;
        // The refit returns a blob of type 1003 and must leave the shared buffer empty, so that no
        // trimmed surface from this face is found by the next conversion.
        EXPECT_EQ(out[0], 1003) << face;
        EXPECT_EQ(SgmTrimSfBufferSize(), 0);
    }
    int32_t* out = nullptr;
    SurfaceRefit(1, nullptr, 0, 0, 0, &out);
}

} // namespace
