// Tessellated surfaces: the triangle search with its boundary walk, the
// interpolated point and its finite-difference derivatives, and the texts
// that a point in no triangle prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/tessellated_surface.h"
#include "support/geometry_blobs.h"
#include "support/tessellated_mesh.h"

namespace {

using f7test::TessMesh;

struct Eval {
    double r[21] = {};
    int32_t status = -1;
};

Eval Evaluate(TessMesh& mesh, double u, double v, int32_t request)
{
    Eval e;
    (mesh.v2 ? TesSrfEvalV2 : TesSrfEval)(mesh.typeData(), u, v, request, e.r, &e.status);
    return e;
}

TEST(TessellatedSurface, PointsAndFirstDerivativesInterpolateTheMesh)
{
    for (const bool v2 : {false, true}) {
        TessMesh mesh(4, 2, v2);
        const Eval e = Evaluate(mesh, 0.55, 0.3, 1);
        ASSERT_EQ(e.status, 0);
        EXPECT_NEAR(e.r[0], 0.55, 1e-12);
        EXPECT_NEAR(e.r[1], 0.3, 1e-12);
        EXPECT_NEAR(e.r[2], 0.25 + 1.25 * 0.05, 1e-12);  // linear between 0.5^2 and 0.75^2
        EXPECT_NEAR(e.r[6], 1.0, 1e-9);                  // Pu
        EXPECT_NEAR(e.r[8], 1.25, 1e-9);
        EXPECT_NEAR(e.r[10], 1.0, 1e-9);                 // Pv
        EXPECT_NEAR(e.r[3], -1.25, 1e-9);                // N = Pu x Pv
        EXPECT_NEAR(e.r[5], 1.0, 1e-9);
    }
}

TEST(TessellatedSurface, CurvatureStepLeavesTheTriangleTowardsTheMiddle)
{
    TessMesh mesh(4, 2);
    // At u >= 0.5 the step goes to lower u, into the column of slope 0.75:
    // Puu = (0.75 - 1.25) / -0.1. A step to higher u would stay in the
    // column and give 0.
    const Eval high = Evaluate(mesh, 0.55, 0.3, 3);
    ASSERT_EQ(high.status, 0);
    EXPECT_NEAR(high.r[14], 5.0, 1e-6);
    // Below 0.5 it goes to higher u, into the column of slope 1.25.
    const Eval low = Evaluate(mesh, 0.45, 0.3, 2);
    ASSERT_EQ(low.status, 0);
    EXPECT_NEAR(low.r[14], 5.0, 1e-6);
    EXPECT_NEAR(high.r[17], 0.0, 1e-9);  // flat in v
    EXPECT_NEAR(high.r[20], 0.0, 1e-6);
}

TEST(TessellatedSurface, AMeshVertexTakesTheWholeWeight)
{
    TessMesh mesh(4, 2);
    int32_t t = -1;
    double w[3] = {};
    ASSERT_EQ(TesSrfGetTriForBndyUV(0.5, 0.5, mesh.typeData(), &t, w), 0);
    const int32_t k = int32_t(std::max_element(w, w + 3) - w);
    EXPECT_NEAR(w[k], 1.0, 1e-9);
    EXPECT_NEAR(w[(k + 1) % 3], 0.0, 1e-9);
    EXPECT_NEAR(w[(k + 2) % 3], 0.0, 1e-9);
    const int32_t id = mesh.vertexOf(t, k);
    EXPECT_EQ(mesh.uvOf(id, 0), 0.5);
    EXPECT_EQ(mesh.uvOf(id, 1), 0.5);
    EXPECT_EQ(mesh.typeData()[3], t);  // the search keeps its triangle
}

TEST(TessellatedSurface, OutsidePointsMeetTheBoundaryOnTheirSide)
{
    TessMesh mesh(4, 2);
    testing::internal::CaptureStdout();
    const Eval clamped = Evaluate(mesh, 1.3, 0.5, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(clamped.status, 0);
    EXPECT_NEAR(clamped.r[0], 1.0, 1e-12);
    EXPECT_NEAR(clamped.r[1], 0.5, 1e-12);
    EXPECT_NEAR(clamped.r[2], 1.0, 1e-12);

    // The boundary walk answers with weights on the two ends of an edge on
    // the point's side, walking along the boundary from the first such edge.
    struct Side {
        double u, v;
        int32_t fixed;
    } sides[] = {{1.0, 0.3, 0}, {1.0, 0.8, 0}, {0.6, 1.0, 1}, {0.1, 0.0, 1}, {0.0, 0.9, 0}};
    for (const Side& side : sides) {
        int32_t t = 0;
        double w[3] = {};
        ASSERT_EQ(TesSrfNextBndyEdge(side.u, side.v, mesh.typeData(), &t, w), 0) << side.u << " " << side.v;
        const int32_t zero = int32_t(std::find(w, w + 3, 0.0) - w);
        ASSERT_LT(zero, 3);
        const int32_t a = mesh.vertexOf(t, (zero + 1) % 3), b = mesh.vertexOf(t, (zero + 2) % 3);
        const double at[2] = {side.u, side.v};
        EXPECT_EQ(mesh.uvOf(a, side.fixed), at[side.fixed]);
        EXPECT_EQ(mesh.uvOf(b, side.fixed), at[side.fixed]);
        EXPECT_NEAR(w[(zero + 1) % 3] + w[(zero + 2) % 3], 1.0, 1e-12);
        const int32_t free = 1 - side.fixed;
        EXPECT_NEAR(w[(zero + 1) % 3] * mesh.uvOf(a, free) + w[(zero + 2) % 3] * mesh.uvOf(b, free), at[free], 1e-12);
    }
    int32_t t = 0;
    double w[3] = {};
    EXPECT_EQ(TesSrfNextBndyEdge(0.5, 0.5, mesh.typeData(), &t, w), 1);  // not on the edge
}

TEST(TessellatedSurface, APointInAHoleFails)
{
    // Column [0.5, 0.75] of a one-row mesh is missing.
    struct Case {
        bool v2;
        double u, v;
        std::vector<std::string> texts;
    } cases[] = {
        {false, 0.6, 0.5, {"2nd trial fails.\n"}},
        {false, 0.6, 0.0, {"!use_this_tria.\n", "TesSrfGetTriForBndyUV.\n", "2nd trial fails.\n"}},
        {true, 0.6, 0.0, {"!use_this_tria.\n", "TesSrfGetTriForBndyUV_V2.\n", "2nd trial fails.\n"}},
    };
    for (const Case& c : cases) {
        TessMesh mesh(4, 1, c.v2, {4, 5});
        testing::internal::CaptureStdout();
        const Eval e = Evaluate(mesh, c.u, c.v, 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(e.status, 1);
        size_t at = 0;
        for (const std::string& text : c.texts) {
            const size_t found = out.find(text, at);
            EXPECT_NE(found, std::string::npos) << text << " in " << out;
            at = found == std::string::npos ? at : found + text.size();
        }
        if (c.v2) {
            EXPECT_EQ(out.find("TesSrfGetTriForBndyUV.\n"), std::string::npos);
        }
    }
}

TEST(TessellatedSurface, TheDispatcherReachesTheMeshEvaluator)
{
    for (const int32_t type : {1036, 1042}) {
        TessMesh m(4, 2, type == 1042);
        f7test::GeometryBlob blob = f7test::GeometryBlob::Surface(type, {});
        blob.words.insert(blob.words.end(), m.data.begin(), m.data.end());
        blob.words[1] = int32_t(blob.words.size());
        double r[21] = {};
        int32_t status = -1;
        SgmEvalSurfaceD(blob.data(), 0.8, 0.25, 1, r, &status);
        ASSERT_EQ(status, 0) << type;
        EXPECT_NEAR(r[0], 0.8, 1e-9);
        EXPECT_NEAR(r[1], 0.25, 1e-9);
        EXPECT_NEAR(r[2], 0.5625 + 1.75 * 0.05, 1e-9);
    }
}

} // namespace
