// Curves interpolated through picked points, read as Open CASCADE B-splines
// from their control points and knots, against the points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "db/analysis_fixture.h"
#include "db/pref/preferences.h"
#include "oracle/outside_nurbs.h"
#include "sgm/builders/builders.h"
#include "sgm/kernel/tess/fit/curve_thru_points.h"

namespace {

class PointInterpolationOracle : public AnalysisDbTest {
protected:
    void SetUp() override
    {
        AnalysisDbTest::SetUp();
        // The plain NurbCurve form, which the outside curve reads.
        ASSERT_EQ(DbFAddPreference(305, 2, 0, 0, 0, nullptr), 0);
    }

    // The points follow a sine wave with up to 1.5 of noise on each axis, fixed by the seed. The
    // angle stops short of 5: for n = 9 the last one is 5 * 8 / 9 = 4.44, so x is about 8.89
    // before the noise.
    static std::vector<float> Points(int32_t n, uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> wobble(-1.5f, 1.5f);
        std::vector<float> points;
        for (int32_t i = 0; i < n; ++i) {
            const float a = 5.0f * float(i) / float(n);
            points.insert(points.end(), {2.0f * a + wobble(rng), 3.0f * std::sin(a) + wobble(rng), wobble(rng)});
        }
        return points;
    }

    // Point i (from 0) lies on the outside curve, at the knot average of
    // control point first + i, within 1e-4 of the model size (10).
    static void ExpectOnCurve(const Handle(Geom_BSplineCurve) & curve, const std::vector<int32_t>& blob,
                              const std::vector<float>& points, int32_t n, int32_t first)
    {
        // The order is read from the blob itself, and it must exceed 1 because the average below
        // divides by k - 1.
        const int32_t k = blob[22];
        for (int32_t i = 0; i < n; ++i) {
            double t = 0;
            // Averages the k - 1 knots that follow knot first + i, counting from 1, where knot j
            // is stored in word 25 + j - 1. For k = 4, first = 1 and i = 0 these are knots 2 to 4
            // in words 26 to 28. The result is where the curve is expected to pass through point
            // i.
            for (int32_t j = first + i + 1; j <= first + i + k - 1; ++j) t += BlobReal(blob.data(), 25 + j - 1);
            t /= k - 1;
            const gp_Pnt p(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
            EXPECT_LT(curve->Value(t).Distance(p), 1e-3) << "point " << i;
        }
    }
};

// Tries three orders with three modes on nine points. An open curve has as many control points as
// picked points, so point i belongs to control point i + 1 and the check starts from 1.
TEST_F(PointInterpolationOracle, OpenCurvesMeetEveryPoint)
{
    const int32_t open = 0;
    for (const int32_t p : {3, 4, 5})
        for (const int32_t mode : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "order " << p << " mode " << mode);
            const int32_t n = 9;
            const std::vector<float> points = Points(n, uint32_t(10 * p + mode));
            std::vector<float> knots(n + p, 0);
            // Ample room: with order 5 the reader above needs 25 words, 14 knots and 27
            // coordinates, 66 in all.
            std::vector<int32_t> blob(400, 0);
            int32_t status = -1;
            ASM_FIT_CURVE(&n, &p, &open, points.data(), &mode, knots.data(), blob.data(), &status);
            ASSERT_EQ(status, 0);
            ASSERT_EQ(blob[0], 102);
            const Handle(Geom_BSplineCurve) curve = f7test::OutsideNurb(blob.data(), n, p);
            ExpectOnCurve(curve, blob, points, n, 1);
            EXPECT_LT(curve->StartPoint().Distance(gp_Pnt(points[0], points[1], points[2])), 1e-4);
        }
}

// Builds the closed curve in three steps whose order matters: the setup extends the points and
// knots for the wrap, the solve turns the points into control points, and the build packs them
// into a blob.
TEST_F(PointInterpolationOracle, ClosedCurvesMeetEveryPoint)
{
    for (const int32_t p : {3, 4}) {
        SCOPED_TRACE(testing::Message() << "order " << p);
        const int32_t picked = 7, interpolate = 1, mode = 2;
        std::vector<float> points = Points(picked, uint32_t(p));
        // The solve overwrites points with control points, so the picked ones are kept here for
        // the final check.
        const std::vector<float> original = points;
        // The closing point, then room for the wrap.
        points.insert(points.end(), {points[0], points[1], points[2]});
        // Sized for the count after the wrap, since the setup writes in place. With p = 4 that is
        // 8 + 6 = 14 points, and the knot array holds 14 + 4 = 18.
        points.resize(3 * (picked + 1 + 2 * (p - 1)));
        int32_t n = picked + 1;
        std::vector<float> knots(n + 2 * (p - 1) + p, 0);
        ASM_FIT_SETUP_B(&n, &p, points.data(), knots.data(), &interpolate, &mode);
        // The setup has raised n through its pointer; the solve, the knot count and the build
        // below all rely on the new value.
        ASSERT_EQ(n, picked + 1 + 2 * (p - 1));
        int32_t status = -1;
        ASM_FIT_SOLVE(&n, &p, points.data(), knots.data(), &status);
        ASSERT_EQ(status, 0);
        const int32_t plain = 0, count = n + p, dims = 3, none = 0, company = 52054, convert = 0;
        const float lo = 0, hi = 1;
        std::vector<int32_t> blob(400, 0);
        GEO_BUILD_NURB_CURVE(&n, &p, &plain, &mode, &count, &dims, points.data(), nullptr, knots.data(), &none,
                             nullptr, &lo, &hi, &company, &convert, blob.data(), &status);
        ASSERT_EQ(status, 0);
        // The wrap puts p - 1 control points ahead of the picked ones, so point 0 belongs to
        // control point p. Only the seven picked points are checked, not the closing copy.
        ExpectOnCurve(f7test::OutsideNurb(blob.data(), n, p), blob, original, picked, p);
    }
}

} // namespace
