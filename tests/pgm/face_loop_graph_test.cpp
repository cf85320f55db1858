// The loop graph of a kernel face: loops of the trimmed output, the clamped
// knots of periodic curves, and the join of trim sets across a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pgm/face_loop_graph.h"
#include "trim_curves.h"
#include "pgm/pgm_fixture.h"
#include "support/geometry_blobs.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A point in the parameter plane of the face's surface.
struct Uv {
    double u, v;
};

class FaceLoopGraph : public InKernelSession {
protected:
    void TearDown() override
    {
        // The graph is cleared while the session still runs. Clear has to accept a graph that is
        // already empty, because some tests clear it themselves or end with a refused build.
        Clear(&graph_);
        InKernelSession::TearDown();
    }
    static PK_TAG_t firstFace(PK_TAG_t body) { return firstFaceOfBody(body); }
    static PK_TAG_t sheet(int32_t kind, double u0, double u1, double v0, double v1)
    {
        KsSurface_t s{};
        s.kind = kind;
        // The torus gets a major radius of 3 against a minor radius of 1, so that it is an
        // ordinary ring that does not cut itself.
        s.radius = kind == KS_SURF_torus ? 3 : 1;
        s.minor_radius = 1;
        const double box[] = {u0, u1, v0, v1};
        return firstFace(KsMakeSheet(&s, box, KS_BOUNDARY_natural));
    }
    // A straight two-dimensional B-curve.
    static PK_TAG_t line(Uv a, Uv b)
    {
        return straightBCurve2d(a.u, a.v, b.u, b.v);
    }
    // Straight curves from each corner to the next, closing the polygon.
    void polygon(std::vector<Uv> corners, int32_t loop, int32_t set)
    {
        for (size_t i = 0; i < corners.size(); ++i) {
            // The modulo joins the last corner to the first: corners a, b, c, d give the curves
            // ab, bc, cd and da. The order of the corners therefore sets the direction of the
            // loop.
            add(line(corners[i], corners[(i + 1) % corners.size()]), loop, set);
        }
    }
    void add(PK_TAG_t curve, int32_t loop, int32_t set)
    {
        // A curve that could not be made is not queued, which keeps the three arrays the same
        // length. They are read side by side, one entry of each per curve.
        ASSERT_GT(curve, 0);
        curves_.push_back(curve);
        loops_.push_back(loop);
        sets_.push_back(set);
    }
    int32_t build(PK_TAG_t face)
    {
        if (!curves_.empty()) {
            EXPECT_EQ(KsSetTrimmedOutput(face, static_cast<int32_t>(curves_.size()), curves_.data(), loops_.data(),
                                         sets_.data()),
                      0);
        }
        blob_ = f7test::GeometryBlob::Surface(1010, {0, 0, 0, 0});
        // Word 5 gives the place of the surface's data counted from 1, so the face tag goes one
        // word before that index in the array.
        blob_.words[blob_.words[5] - 1] = face;
        // The graph keeps a pointer into blob_, which is why the blob is a member and not a local
        // of this method.
        graph_.blob = blob_.data();
        return Build(&graph_);
    }
    // Follows the links and not loopCount, so a test can hold the chain and the stored count
    // against each other.
    static std::vector<const EdsPsTrimLoop*> loops(const EdsPsTrimmedSurface& g)
    {
        std::vector<const EdsPsTrimLoop*> out;
        for (const EdsPsTrimLoop* l = g.first; l != nullptr; l = l->next) {
            out.push_back(l);
        }
        return out;
    }
    static std::vector<const EdsPsTrimCurve*> curves(const EdsPsTrimLoop* l)
    {
        std::vector<const EdsPsTrimCurve*> out;
        for (const EdsPsTrimCurve* c = l->first; c != nullptr; c = c->next) {
            out.push_back(c);
        }
        return out;
    }
    static Uv start(const EdsPsTrimCurve* c) { return {c->vertices[0], c->vertices[1]}; }
    static Uv end(const EdsPsTrimCurve* c)
    {
        // Vertices are packed by dimension: two vertices of dimension 2 put the last one at offset
        // 2. The last vertex is the end point of the curve only because the knots are clamped.
        const double* p = c->vertices + c->dimension * (c->vertexCount - 1);
        return {p[0], p[1]};
    }

    EdsPsTrimmedSurface graph_;
    f7test::GeometryBlob blob_;
    std::vector<PK_TAG_t> curves_;
    std::vector<int32_t> loops_, sets_;
};

// The simplest graph: one set, one loop, nothing to merge. A straight curve has order 2, and its
// knot count is its vertex count plus its order, 2 + 2 = 4 for two vertices.
TEST_F(FaceLoopGraph, BlockFaceIsOneLoopOfFourStraightCurves)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    ASSERT_GT(face, 0);
    ASSERT_EQ(build(face), 0);
    EXPECT_EQ(graph_.loopCount, 1);
    EXPECT_EQ(graph_.pieceCount, 4);
    ASSERT_EQ(loops(graph_).size(), 1u);
    const EdsPsTrimLoop* l = graph_.first;
    EXPECT_EQ(graph_.last, l);
    EXPECT_EQ(l->setIndex, 0);
    EXPECT_EQ(l->curveCount, 4);
    EXPECT_EQ(l->pieceCount, 4);
    for (const EdsPsTrimCurve* c : curves(l)) {
        EXPECT_EQ(c->order, 2);
        EXPECT_EQ(c->dimension, 2);
        EXPECT_EQ(c->pieceCount, 1);
        EXPECT_EQ(c->knotCount, c->vertexCount + c->order);
    }
    // Clearing must reset the counts as well as the links, so that the same graph can be built
    // again.
    EXPECT_EQ(Clear(&graph_), 0);
    EXPECT_EQ(graph_.loopCount, 0);
    EXPECT_EQ(graph_.pieceCount, 0);
    EXPECT_EQ(graph_.first, nullptr);
    EXPECT_EQ(graph_.last, nullptr);
}

TEST_F(FaceLoopGraph, PlanarFaceWithARoundHoleKeepsBothLoopsWithoutMerge)
{
    const PK_TAG_t face = sheet(KS_SURF_plane, 0, 4, 0, 4);
    ASSERT_GT(face, 0);
    polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0, 0);
    // The hole: a closed quadratic curve made periodic.
    double vertices[] = {2, 1, 3, 2, 2, 3, 1, 2, 2, 1};
    double knots[] = {0, 1, 2, 3};
    int32_t mults[] = {3, 1, 1, 3};
    PK_BCURVE_sf_t sf{2, 5, 2, 0, vertices, 4, knots, mults, 1};
    add(KsMakeBCurve2d(&sf), 1, 0);
    // Both loops belong to set 0, so no seam has to be looked for. The unchanged call count proves
    // that the surface was not asked for its periods.
    const int32_t asked = KsCallCount("PK_SURF_ask_params");
    ASSERT_EQ(build(face), 0);
    EXPECT_EQ(KsCallCount("PK_SURF_ask_params"), asked);
    const auto ls = loops(graph_);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(graph_.loopCount, 2);
    // The hole adds one to the four straight curves although it has three knot spans.
    EXPECT_EQ(graph_.pieceCount, 5);
    EXPECT_EQ(ls[0]->curveCount, 4);
    EXPECT_EQ(ls[1]->curveCount, 1);
    for (const EdsPsTrimLoop* l : ls) {
        EXPECT_EQ(l->setIndex, 0);
        EXPECT_EQ(l->shifted, 0);
    }
    const EdsPsTrimCurve* hole = ls[1]->first;
    EXPECT_EQ(hole->periodic, 1);
    EXPECT_EQ(hole->order, 3);
    // Clamped: the first and last order knots agree, the length stays.
    EXPECT_EQ(hole->knotCount, hole->vertexCount + hole->order);
    // For order 3 this compares two neighbours at each end, so three equal knots stand at the
    // start and three at the end.
    for (int32_t i = 1; i < hole->order; ++i) {
        EXPECT_EQ(hole->knots[i], hole->knots[0]) << i;
        EXPECT_EQ(hole->knots[hole->knotCount - 1 - i], hole->knots[hole->knotCount - 1]) << i;
    }
    // Without this, a vector of identical knots would pass the loop above.
    EXPECT_LT(hole->knots[0], hole->knots[hole->knotCount - 1]);
}

TEST_F(FaceLoopGraph, SetsOnBothSidesOfTheSeamBecomeOneClosedLoop)
{
    // A cylinder face from u = pi/2 round to 2 pi + pi/4, given in two sets
    // split at the seam.
    const PK_TAG_t face = sheet(KS_SURF_cylinder, 0, 2 * kPi, 0, 2);
    ASSERT_GT(face, 0);
    const double q = kPi / 4, h = kPi / 2, t = 2 * kPi;
    // The low set touches the seam at u = 0 and the high set at u = 2 pi. Moved on by 2 pi, the
    // low set covers 2 pi to 2 pi + pi/4, and its seam curve lies on that of the high set in the
    // opposite direction, so the two can cancel.
    polygon({{0, 2}, {0, 0}, {q, 0}, {q, 2}}, 0, 0);
    polygon({{h, 0}, {t, 0}, {t, 2}, {h, 2}}, 1, 1);
    ASSERT_EQ(build(face), 0);
    ASSERT_EQ(graph_.loopCount, 1);
    const EdsPsTrimLoop* l = graph_.first;
    EXPECT_EQ(l->setIndex, 0);
    const auto cs = curves(l);
    EXPECT_EQ(l->curveCount, static_cast<int32_t>(cs.size()));
    EXPECT_EQ(graph_.pieceCount, l->pieceCount);
    // Eight curves less the two seam curves, the bottom pieces made one.
    EXPECT_EQ(cs.size(), 5u);
    double umin = 1e9, umax = -1e9;
    for (size_t i = 0; i < cs.size(); ++i) {
        // Each curve must end where the next begins, and the modulo checks the last against the
        // first. This fails if the merge joins the sets in the wrong order or shifts only some of
        // the curves.
        const Uv a = end(cs[i]);
        const Uv b = start(cs[(i + 1) % cs.size()]);
        EXPECT_NEAR(a.u, b.u, 1e-12) << i;
        EXPECT_NEAR(a.v, b.v, 1e-12) << i;
        const Uv s = start(cs[i]);
        // No curve along the seam is left.
        EXPECT_FALSE(std::fabs(s.u - t) < 1e-9 && std::fabs(a.u - t) < 1e-9) << i;
        umin = std::min({umin, s.u, a.u});
        umax = std::max({umax, s.u, a.u});
    }
    // The low set moved on by one period.
    EXPECT_NEAR(umin, h, 1e-12);
    EXPECT_NEAR(umax, t + q, 1e-12);
}

// Here v is periodic too, so the merge has to find out which direction the sets meet in. Both
// polygons keep v between 1 and 2, which leaves u as the only match. A shift in v would leave the
// largest u at 2 pi and fail the last check.
TEST_F(FaceLoopGraph, OnASurfacePeriodicBothWaysTheMatchingSeamIsChosen)
{
    // A torus face across the u seam only; v stays inside its range.
    const PK_TAG_t face = sheet(KS_SURF_torus, 0, 2 * kPi, 0, 2 * kPi);
    ASSERT_GT(face, 0);
    const double q = kPi / 4, h = kPi / 2, t = 2 * kPi;
    polygon({{0, 2}, {0, 1}, {q, 1}, {q, 2}}, 0, 0);
    polygon({{h, 1}, {t, 1}, {t, 2}, {h, 2}}, 1, 1);
    ASSERT_EQ(build(face), 0);
    ASSERT_EQ(graph_.loopCount, 1);
    const auto cs = curves(graph_.first);
    EXPECT_EQ(cs.size(), 5u);
    double umax = -1e9;
    for (size_t i = 0; i < cs.size(); ++i) {
        const Uv a = end(cs[i]);
        const Uv b = start(cs[(i + 1) % cs.size()]);
        EXPECT_NEAR(a.u, b.u, 1e-12) << i;
        EXPECT_NEAR(a.v, b.v, 1e-12) << i;
        umax = std::max(umax, a.u);
    }
    EXPECT_NEAR(umax, t + q, 1e-12);
}

// Neither square touches 0 or 2 pi in u or in v, so no direction can be chosen and the build gives
// 1 with an empty graph. On a cylinder the same kind of input is accepted, as
// SetsWithoutACommonSeamStaySeparateLoops shows.
TEST_F(FaceLoopGraph, OnASurfacePeriodicBothWaysSetsWithoutAnySeamMatchAreRefused)
{
    const PK_TAG_t face = sheet(KS_SURF_torus, 0, 2 * kPi, 0, 2 * kPi);
    polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 0, 0);
    polygon({{3, 1}, {4, 1}, {4, 2}, {3, 2}}, 1, 1);
    EXPECT_EQ(build(face), 1);
    EXPECT_EQ(graph_.loopCount, 0);
    EXPECT_EQ(graph_.first, nullptr);
}

TEST_F(FaceLoopGraph, LoneStraightCurveOfASecondSetIsDropped)
{
    const PK_TAG_t face = sheet(KS_SURF_cylinder, 0, 2 * kPi, 0, 2);
    polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}}, 0, 0);
    // One straight curve encloses no area. The set goes away before any merge is tried, which the
    // unchanged count of PK_SURF_ask_params calls confirms.
    add(line({0, 0}, {0, 2}), 1, 1);
    const int32_t asked = KsCallCount("PK_SURF_ask_params");
    ASSERT_EQ(build(face), 0);
    EXPECT_EQ(graph_.loopCount, 1);
    EXPECT_EQ(graph_.pieceCount, 4);
    EXPECT_EQ(graph_.first, graph_.last);
    EXPECT_EQ(graph_.first->curveCount, 4);
    EXPECT_EQ(KsCallCount("PK_SURF_ask_params"), asked);
}

// With one periodic direction there is no doubt about the seam, so sets that do not meet on it are
// kept as they are: 4 + 4 pieces, each loop with its own set index and no shift.
TEST_F(FaceLoopGraph, SetsWithoutACommonSeamStaySeparateLoops)
{
    const PK_TAG_t face = sheet(KS_SURF_cylinder, 0, 2 * kPi, 0, 2);
    polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}}, 0, 0);
    polygon({{3, 0}, {4, 0}, {4, 1}, {3, 1}}, 1, 1);
    ASSERT_EQ(build(face), 0);
    const auto ls = loops(graph_);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(graph_.pieceCount, 8);
    EXPECT_EQ(ls[0]->setIndex, 0);
    EXPECT_EQ(ls[1]->setIndex, 1);
    for (const EdsPsTrimLoop* l : ls) {
        EXPECT_EQ(l->shifted, 0);
        EXPECT_EQ(l->curveCount, 4);
    }
    // Still 1 and not 1 + 2 pi, so the first set was not moved by a period.
    EXPECT_DOUBLE_EQ(start(ls[0]->first).u, 1);
}

TEST_F(FaceLoopGraph, RefusedSurfaceParametersRefuseTheMerge)
{
    const PK_TAG_t face = sheet(KS_SURF_cylinder, 0, 2 * kPi, 0, 2);
    polygon({{0, 2}, {0, 0}, {1, 0}, {1, 2}}, 0, 0);
    polygon({{4, 0}, {2 * kPi, 0}, {2 * kPi, 2}, {4, 2}}, 1, 1);
    // These sets do meet on the seam, so the merge needs the surface's parameters. The kernel's
    // own code must come back unchanged, and the loops read up to then must not stay in the graph.
    KsInject("PK_SURF_ask_params", F7K_ERR_GEOMETRY, 1);
    EXPECT_EQ(build(face), F7K_ERR_GEOMETRY);
    EXPECT_EQ(graph_.loopCount, 0);
    EXPECT_EQ(graph_.first, nullptr);
}

TEST_F(FaceLoopGraph, BadArgumentsKernelFailuresAndEmptyOutputs)
{
    EXPECT_EQ(Build(nullptr), kEdsPsBadArgument);
    EXPECT_EQ(Clear(nullptr), kEdsPsBadArgument);
    // Three refusals before any kernel call: no graph, a graph without a blob, and a blob of type
    // 1001 where build uses 1010.
    EdsPsTrimmedSurface none;
    EXPECT_EQ(Build(&none), kEdsPsBadArgument);
    const auto nurb = f7test::GeometryBlob::Surface(1001, {0, 0, 0, 0});
    none.blob = nurb.data();
    EXPECT_EQ(Build(&none), kEdsPsBadArgument);

    const PK_TAG_t face = firstFace(KsMakeBlock(1, 1, 1));
    KsInject("PK_FACE_output_surf_trimmed", F7K_ERR_GEOMETRY, 1);
    EXPECT_EQ(build(face), F7K_ERR_GEOMETRY);
    // This failure comes later than the one above, after the trimmed output has been had and while
    // its curves are read. A graph begun by then must be dropped. The same graph_ is used again
    // after each refusal.
    KsInject("PK_BCURVE_ask", F7K_ERR_NO_ENTITY, 1);
    EXPECT_EQ(build(face), F7K_ERR_NO_ENTITY);
    EXPECT_EQ(graph_.first, nullptr);
    // The empty output is set directly because build passes nothing on when no curves are queued.
    ASSERT_EQ(KsSetTrimmedOutput(face, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(build(face), kEdsPsNoLoops);
    EXPECT_EQ(graph_.loopCount, 0);
}

} // namespace
