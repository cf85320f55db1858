// Point constructions of the pick-list processor against Open CASCADE on
// the Bezier curves and surfaces of the same poles: the nearest point on a
// curve and on a surface, the meeting of a curve with a surface, the closest
// point of two curves, the meeting of a ray with a surface, and the
// intersection curve of two patches.
#include <gtest/gtest.h>

#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Line.hxx>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lp/lp_fixture.h"
#include "oracle/bezier_cubics.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"

namespace {

// The patch spans about 4.5 by 3.8: its diagonal is the model size.
constexpr double kSize = 5.8;

// Writes the point as an expression that the pick-list processor evaluates itself. Nine
// significant digits are enough to carry a single precision value through text unchanged.
std::string at(const gp_Pnt& p)
{
    char text[160];
    std::snprintf(text, sizeof text, "(Evaluate GeometryDefinition ((PointImmediate %.9g %.9g %.9g)))", p.X(), p.Y(),
                  p.Z());
    return text;
}

// Runs one construction and reads back its item. The expression is parsed from text in which the
// word "data" marks each place for geometry, then fill replaces those atoms with real blobs before
// evaluation. The readers values, point and real all look at the item of the latest construct
// call, so anything needed later must be copied out before the next call.
class ConstructOracle : public LpTest {
protected:
    // (Construct method arguments), each atom "data" a blob of the next words.
    int32_t construct(const std::string& method, const std::string& arguments,
                      const std::vector<const f7test::GeometryBlob*>& blobs)
    {
        // For a method M and arguments kCurve and kSurface the text has two "data" atoms, so blobs
        // must hold the curve first and the surface second.
        LpNode* expression = parse(("(Construct " + method + " " + arguments + ")").c_str());
        size_t next = 0;
        fill(expression, blobs, next);
        // Cleared first, so that a failed evaluation can't leave the item of an earlier call to be
        // read as the new one.
        result = nullptr;
        return LpaEvaluateExpression(context, expression, &result);
    }
    // A blob sublist of the constructed item as floats.
    std::vector<float> values(const char* attribute)
    {
        LpNode* found = nullptr;
        // A missing attribute gives an empty vector, so callers check the size before they index.
        if (LpaSearchForAttribute(context, attribute, static_cast<LpNode*>(result->value), &found) != 0)
            return {};
        const auto* atom = static_cast<const LpNode*>(found->value);
        // The value begins with its length in bytes, and the data follow. Six floats are stored as
        // the number 24 and then 24 bytes, which gives 24 / 4 = 6 elements here. Copying with
        // memcpy avoids any demand on the alignment of the block.
        int32_t bytes = 0;
        std::memcpy(&bytes, atom->value, 4);
        std::vector<float> out(static_cast<size_t>(bytes / 4));
        std::memcpy(out.data(), static_cast<const char*>(atom->value) + 4, out.size() * 4);
        return out;
    }
    // The position of a constructed point (its block's words 3 to 5).
    gp_Pnt point()
    {
        const std::vector<float> block = values("GeometryInNativeForm");
        EXPECT_EQ(block.size(), 6u);
        // A block of the wrong size has already failed the check above; returning the origin
        // merely avoids reading past its end.
        return block.size() == 6 ? gp_Pnt(block[3], block[4], block[5]) : gp_Pnt();
    }
    double real(const char* attribute)
    {
        LpNode* found = nullptr;
        EXPECT_EQ(LpaSearchForAttribute(context, attribute, static_cast<LpNode*>(result->value), &found), 0);
        // Numbers are held as text atoms and are converted here. The -1 for a missing attribute
        // lies outside the unit parameter range, so it can't pass for a parameter.
        return found ? std::atof(LpSTRING(static_cast<LpNode*>(found->value))) : -1;
    }

    // Set by construct and dereferenced by the readers without a null check, so a test must first
    // assert that construct returned 0.
    LpNode* result = nullptr;

private:
    // Walks the nested lists depth first and from left to right. Since next is passed by
    // reference, all levels share one counter, and the blobs are used up in the order in which
    // their "data" atoms stand in the text.
    void fill(LpNode* node, const std::vector<const f7test::GeometryBlob*>& blobs, size_t& next)
    {
        for (LpNode* cell = node; cell->tag == LP_TAG_CELL; cell = cell->next) {
            auto* element = static_cast<LpNode*>(cell->value);
            if (element->tag == LP_TAG_CELL) {
                fill(element, blobs, next);
                continue;
            }
            // The type is tested before the text is read, since only a string atom may be compared
            // as one. When the blobs run out, further "data" atoms stay as they are.
            if (element->type != LP_STRING || std::strcmp(LpSTRING(element), "data") != 0 || next >= blobs.size())
                continue;
            const std::vector<int32_t>& words = blobs[next++]->words;
            const int32_t bytes = static_cast<int32_t>(4 * words.size());
            void* block = nullptr;
            // The block comes from the processor's heap and holds the byte count followed by the
            // words, the same layout that values reads back.
            ASSERT_EQ(LpGetHeapSpace(context, 4 + bytes, &block), 0);
            std::memcpy(block, &bytes, 4);
            std::memcpy(static_cast<char*>(block) + 4, words.data(), static_cast<size_t>(bytes));
            // The atom is changed in place, type and value together, so the surrounding list needs
            // no relinking.
            element->type = LP_BLOB;
            element->value = block;
        }
    }
};

// The leading space separates the sublist from whatever precedes it in the text. Each of these two
// strings has a single "data" atom and so takes one blob.
const char* const kCurve = " ((Curve (GeometryInNativeForm data)))";
const char* const kSurface = " ((Surface (GeometryInNativeForm data)))";

// Points are scattered up to 0.3 per axis around the curve, and each is dropped onto it by two
// methods: one constructs a point, the other annotates the curve with the foot and its parameter.
TEST_F(ConstructOracle, PointCurvePointIsTheFootOfProjectPointOnCurve)
{
    const double pts[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, 2, -0.5}, {4, 0, 1}};
    const auto cubic = f7test::MakeBezierCubic(pts);
    std::mt19937 rng(71);
    std::uniform_real_distribution<double> along(0.05, 0.95), off(-0.3, 0.3);
    int compared = 0;
    for (int i = 0; i < 60; ++i) {
        const gp_Pnt c = cubic.curve->Value(along(rng));
        const gp_Pnt p(c.X() + off(rng), c.Y() + off(rng), c.Z() + off(rng));
        GeomAPI_ProjectPointOnCurve peer(p, cubic.curve);
        // The peer reports perpendicular feet only, so a point lying beyond an end of the curve
        // may have none. Such rounds are skipped, and the count at the end makes sure that few
        // are.
        if (peer.NbPoints() == 0)
            continue;
        ASSERT_EQ(construct("PointCurvePoint", at(p) + kCurve, {&cubic.blob}), 0);
        const gp_Pnt q = point();
        // The distance hardly changes when the foot slides a little along the curve, so it is held
        // to 5.8e-5 while the position of the foot gets 2.9e-3.
        EXPECT_NEAR(p.Distance(q), peer.LowerDistance(), 1e-5 * kSize) << i;
        EXPECT_LT(q.Distance(peer.NearestPoint()), 5e-4 * kSize) << i;
        // The curve annotated with the same foot and its parameter.
        ASSERT_EQ(construct("PointCurveUOnCurve", at(p) + " ((Curve (Id 1) (Label 1) (GeometryInNativeForm data)))",
                            {&cubic.blob}),
                  0);
        EXPECT_NEAR(real("u"), peer.LowerDistanceParameter(), 1e-3) << i;
        const std::vector<float> evaluated = values("EvaluatedPoint");
        ASSERT_EQ(evaluated.size(), 3u);
        EXPECT_LT(gp_Pnt(evaluated[0], evaluated[1], evaluated[2]).Distance(peer.NearestPoint()), 5e-4 * kSize) << i;
        ++compared;
    }
    EXPECT_GT(compared, 50);
}

// Compares the distance and both parameters of the foot for points scattered up to 0.4 per axis
// around the patch.
TEST_F(ConstructOracle, PointSurfaceUVOnSurfaceIsTheFootOfProjectPointOnSurf)
{
    const auto patch = f7test::MakeBezierPatch(f7test::CurvedPatchPole);
    std::mt19937 rng(72);
    std::uniform_real_distribution<double> in(0.1, 0.9), off(-0.4, 0.4);
    int compared = 0;
    for (int i = 0; i < 40; ++i) {
        const gp_Pnt s = patch.surface->Value(in(rng), in(rng));
        const gp_Pnt p(s.X() + off(rng), s.Y() + off(rng), s.Z() + off(rng));
        GeomAPI_ProjectPointOnSurf peer(p, patch.surface);
        if (peer.NbPoints() == 0)
            continue;
        double pu = 0, pv = 0;
        peer.LowerDistanceParameters(pu, pv);
        // Near a border the nearest point of the patch may lie on its edge, where it need not be a
        // perpendicular foot. Keeping 0.01 away from the borders leaves rounds in which both sides
        // mean the same point.
        if (pu < 0.01 || pu > 0.99 || pv < 0.01 || pv > 0.99)
            continue;
        ASSERT_EQ(construct("PointSurfaceUVOnSurface", at(p) + " ((Surface (Id 1) (GeometryInNativeForm data)))",
                            {&patch.blob}),
                  0);
        const std::vector<float> q = values("EvaluatedPoint");
        ASSERT_EQ(q.size(), 3u);
        EXPECT_NEAR(p.Distance(gp_Pnt(q[0], q[1], q[2])), peer.LowerDistance(), 1e-5 * kSize) << i;
        EXPECT_NEAR(real("u"), pu, 1e-3) << i;
        EXPECT_NEAR(real("v"), pv, 1e-3) << i;
        ++compared;
    }
    EXPECT_GT(compared, 30);
}

// The cubic runs through the patch from 1.2 on one side to 1.2 on the other. If it meets the patch
// more than once, the construction is expected to return the meeting with the smallest curve
// parameter.
TEST_F(ConstructOracle, CurveSurfacePointIsWhereIntCSMeetsThem)
{
    const auto patch = f7test::MakeBezierPatch(f7test::CurvedPatchPole);
    std::mt19937 rng(73);
    std::uniform_real_distribution<double> in(0.2, 0.8), bend(-0.3, 0.3);
    int compared = 0;
    for (int i = 0; i < 30; ++i) {
        gp_Pnt s;
        gp_Vec du, dv;
        patch.surface->D1(in(rng), in(rng), s, du, dv);
        const gp_Vec n = du.Crossed(dv).Normalized();
        const gp_Pnt a = s.Translated(n * 1.2), b = s.Translated(-n * 1.2);
        const double pts[4][3] = {{a.X(), a.Y(), a.Z()},
                                  {a.X() + bend(rng), a.Y() + bend(rng), (2 * a.Z() + b.Z()) / 3},
                                  {b.X() + bend(rng), b.Y() + bend(rng), (a.Z() + 2 * b.Z()) / 3},
                                  {b.X(), b.Y(), b.Z()}};
        const auto cubic = f7test::MakeBezierCubic(pts);
        GeomAPI_IntCS peer(cubic.curve, patch.surface);
        ASSERT_TRUE(peer.IsDone());
        // The first meeting along the curve inside both.
        double first = 2;
        for (int k = 1; k <= peer.NbPoints(); ++k) {
            double u, v, w;
            peer.Parameters(k, u, v, w);
            if (u >= 0 && u <= 1 && v >= 0 && v <= 1 && w >= 0 && w <= 1)
                first = std::min(first, w);
        }
        // The start value 2 lies outside the curve's range, so it survives only if no meeting fell
        // inside both pieces.
        if (first > 1)
            continue;
        ASSERT_EQ(construct("CurveSurfacePoint", std::string(kCurve) + kSurface, {&cubic.blob, &patch.blob}), 0) << i;
        EXPECT_LT(point().Distance(cubic.curve->Value(first)), 2e-4 * kSize) << i;
        ++compared;
    }
    EXPECT_GT(compared, 25);
}

// The z values keep the curves mostly apart, so this looks for a closest approach rather than a
// crossing.
TEST_F(ConstructOracle, TwoCurvePointIsTheFirstCurvesPointOfExtremaCurveCurve)
{
    std::mt19937 rng(74);
    std::uniform_real_distribution<double> wobble(-0.5, 0.5);
    int compared = 0;
    for (int i = 0; i < 30; ++i) {
        // Draws inside a braced list are made from left to right, so a given seed yields the same
        // poles on every compiler with the same distribution.
        const double p1[4][3] = {{0, 0, 0}, {1, 2 + wobble(rng), 0.3}, {3, 2 + wobble(rng), -0.2}, {4, 0, 0.1}};
        const double p2[4][3] = {
            {0.5, 2.5, 1 + wobble(rng)}, {1.5, 0.5, 0.8}, {2.5, 1.0, 1.2 + wobble(rng)}, {3.5, -1, 1.0}};
        const auto a = f7test::MakeBezierCubic(p1);
        const auto b = f7test::MakeBezierCubic(p2);
        GeomAPI_ExtremaCurveCurve peer(a.curve, b.curve);
        if (peer.NbExtrema() == 0)
            continue;
        gp_Pnt m1, m2;
        // The first point lies on curve a and the second on curve b; the constructed point is
        // compared with the first.
        peer.NearestPoints(m1, m2);
        ASSERT_EQ(construct("2CurvePoint", std::string(kCurve) + kCurve, {&a.blob, &b.blob}), 0) << i;
        // The point lies on the first curve at the least distance from the
        // second.
        const gp_Pnt q = point();
        GeomAPI_ProjectPointOnCurve onB(q, b.curve);
        ASSERT_GT(onB.NbPoints(), 0);
        EXPECT_NEAR(onB.LowerDistance(), peer.LowerDistance(), 1e-4 * kSize) << i;
        // Near the closest approach a shift along the curve barely alters the distance, so the
        // position is held only to 1.16e-2 while the distance above is held to 5.8e-4.
        EXPECT_LT(q.Distance(m1), 2e-3 * kSize) << i;
        ++compared;
    }
    EXPECT_GT(compared, 25);
}

// Calls SRF_PROJECT_POINT_ALONG directly instead of going through construct, and checks both the
// point it returns and the patch evaluated at its u and v.
TEST_F(ConstructOracle, ARayMeetsTheSurfaceWhereIntCSMeetsItsLine)
{
    const auto patch = f7test::MakeBezierPatch(f7test::CurvedPatchPole);
    std::mt19937 rng(75);
    std::uniform_real_distribution<double> in(0.15, 0.85), tilt(-0.4, 0.4), lift(1, 3);
    int compared = 0;
    for (int i = 0; i < 40; ++i) {
        const gp_Pnt s = patch.surface->Value(in(rng), in(rng));
        const gp_Dir d(tilt(rng), tilt(rng), -1);
        // Steps back against the direction by 1 to 3 units, so the ray starts off the sample point
        // and travels towards it. A gp_Dir has unit length, which makes the line parameter w a
        // distance from p.
        const gp_Pnt p = s.Translated(gp_Vec(d) * -lift(rng));
        GeomAPI_IntCS peer(new Geom_Line(p, d), patch.surface);
        ASSERT_TRUE(peer.IsDone());
        double nearest = 1e9;
        for (int k = 1; k <= peer.NbPoints(); ++k) {
            double u, v, w;
            peer.Parameters(k, u, v, w);
            // Geom_Line runs without end in both directions, so meetings behind the start, with
            // negative w, are dropped to make it a ray. The smallest w left is the first hit.
            if (u >= 0 && u <= 1 && v >= 0 && v <= 1 && w >= 0)
                nearest = std::min(nearest, w);
        }
        if (nearest > 1e8)
            continue;
        const float from[3] = {float(p.X()), float(p.Y()), float(p.Z())};
        const float along[3] = {float(d.X()), float(d.Y()), float(d.Z())};
        float u = -1, v = -1, hit[3];
        int32_t status = -1;
        SRF_PROJECT_POINT_ALONG(from, along, patch.blob.data(), &u, &v, hit, &status);
        ASSERT_EQ(status, 0) << i;
        const gp_Pnt expected = p.Translated(gp_Vec(d) * nearest);
        EXPECT_LT(gp_Pnt(hit[0], hit[1], hit[2]).Distance(expected), 1e-5 * kSize) << i;
        EXPECT_LT(patch.surface->Value(u, v).Distance(expected), 1e-5 * kSize) << i;
        ++compared;
    }
    EXPECT_GT(compared, 30);
}

// The intersection curve isn't compared with a peer's curve; its points are projected onto both
// patches instead, which works whatever its parametrisation.
TEST_F(ConstructOracle, TwoSurfaceCurveLiesOnBothPatches)
{
    const auto saddle = f7test::MakeBezierPatch(f7test::SaddlePole);
    const auto dome = f7test::MakeBezierPatch(f7test::DomePole);
    ASSERT_EQ(construct("2SurfaceCurve", std::string(kSurface) + kSurface, {&saddle.blob, &dome.blob}), 0);
    const std::vector<float> blob = values("GeometryInNativeForm");
    ASSERT_GT(blob.size(), 21u);
    // The blob was read as floats although some of its words are integers. Copying the bytes keeps
    // every bit, whereas converting the values would destroy them. The copy also keeps the curve
    // after later construct calls replace result.
    std::vector<int32_t> words(blob.size());
    std::memcpy(words.data(), blob.data(), 4 * blob.size());
    const f7test::GeometryBlob made{words};
    // Points of the new curve lie on both patches.
    for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        char text[64];
        std::snprintf(text, sizeof text, " (u %g)", t);
        // Only the curve's "data" atom is replaced by a blob; the parameter stays in the list as
        // text.
        ASSERT_EQ(construct("UCurvePoint", std::string(kCurve) + text, {&made}), 0);
        const gp_Pnt q = point();
        GeomAPI_ProjectPointOnSurf onSaddle(q, saddle.surface), onDome(q, dome.surface);
        ASSERT_GT(onSaddle.NbPoints(), 0);
        ASSERT_GT(onDome.NbPoints(), 0);
        EXPECT_LT(onSaddle.LowerDistance(), 5e-3) << t;
        EXPECT_LT(onDome.LowerDistance(), 5e-3) << t;
    }
}

} // namespace
