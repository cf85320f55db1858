// Frame conversions: points between frames and the global system, vector
// components along local directions, 4 x 4 frame matrices and the
// transposed product.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sgm/eval/coord_frames.h"

namespace {

// Named constants rather than literals, because the routines take their integer arguments by
// address.
constexpr int32_t kRect = 1, kCyl = 2, kSph = 3;
constexpr float kTol = 2e-6f;

void expectNear3(const float* got, float x, float y, float z, float tol = kTol)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

// A frame turned 30 degrees about z, then 20 about its new x, at (1, -2, 3):
// orientation columns are its axes.
struct TurnedFrame {
    float origin[3] = {1.0f, -2.0f, 3.0f};
    // Stored column by column: component r of axis c is m[3 * c + r]. The transpose mt holds the
    // same numbers row by row.
    float m[9];
    float mt[9];
    TurnedFrame()
    {
        const double a = 30.0 * M_PI / 180.0, b = 20.0 * M_PI / 180.0;
        const double x[3] = {std::cos(a), std::sin(a), 0.0};
        const double y0[3] = {-std::sin(a), std::cos(a), 0.0};
        const double y[3] = {y0[0] * std::cos(b), y0[1] * std::cos(b), std::sin(b)};
        // x cross y, which keeps the frame right-handed. The axes are worked out in double and
        // rounded only when stored.
        const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
        for (int k = 0; k < 3; ++k) {
            m[k] = float(x[k]);
            m[3 + k] = float(y[k]);
            m[6 + k] = float(z[k]);
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mt[3 * c + r] = m[3 * r + c];
    }
};

TEST(CoordToRect, CylindricalAndSphericalPoints)
{
    const int32_t one = 1;
    // Radius, angle in degrees, height: (2 cos 90, 2 sin 90, 5) is (0, 2, 5). The points are
    // converted in place.
    float cyl[3] = {2.0f, 90.0f, 5.0f};
    COORD_TO_RECT(cyl, &kCyl, &one);
    expectNear3(cyl, 0.0f, 2.0f, 5.0f, 1e-5f);
    // Radius, polar angle from z, then azimuth, both in degrees.
    float sph[3] = {1.0f, 90.0f, 90.0f};
    COORD_TO_RECT(sph, &kSph, &one);
    expectNear3(sph, 0.0f, 1.0f, 0.0f);
    double d[3] = {2.0, 90.0, 5.0};
    COORD_TO_RECT_D(d, &kCyl, &one);
    EXPECT_NEAR(d[0], 0.0, 1e-14);
    EXPECT_NEAR(d[1], 2.0, 1e-14);
    // Rectangular points pass through untouched, so 90 is a plain coordinate here and the
    // tolerance is 0.
    float rect[3] = {4.0f, 90.0f, 1.0f};
    COORD_TO_RECT(rect, &kRect, &one);
    expectNear3(rect, 4.0f, 90.0f, 1.0f, 0.0f);
}

TEST(CoordFromRect, PointsOnAnAxisGetAngleZero)
{
    const int32_t one = 1;
    float onZ[3] = {0.0f, 0.0f, 3.0f};
    COORD_FROM_RECT_DEG(onZ, &kSph, &one);
    expectNear3(onZ, 3.0f, 0.0f, 0.0f, 0.0f);
    // A plain arctangent would give pi / 4 here. A distance of about 7e-7 counts as lying on the
    // axis, so the angle must be exactly 0.
    float nearAxis[3] = {5e-7f, 5e-7f, 2.0f};
    COORD_FROM_RECT_RAD(nearAxis, &kCyl, &one);
    EXPECT_EQ(nearAxis[1], 0.0f);
    float y[3] = {0.0f, 2.0f, 0.0f};
    COORD_FROM_RECT_RAD(y, &kCyl, &one);
    expectNear3(y, 2.0f, float(M_PI / 2), 0.0f);
}

TEST(CoordFramePoints, AGlobalPointOnTheAxisOfASphericalFrame)
{
    // Polar angle 0, and the azimuth 0 because the point lies on the axis.
    const float origin[3] = {0, 0, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int32_t one = 1;
    float p[3] = {0.0f, 0.0f, 3.0f};
    COORD_GLOBAL_TO_LOCAL_PTS_DEG(p, origin, identity, &kSph, &one);
    expectNear3(p, 3.0f, 0.0f, 0.0f, 0.0f);
}

TEST(CoordFramePoints, LocalToGlobalAndBackReturnsThePoint)
{
    const TurnedFrame f;
    const int32_t two = 2;
    for (int32_t type : {kRect, kCyl, kSph}) {
        // Used as coordinates of all three types. Both angles stay between 0 and 180 degrees, so
        // the way back gives the same numbers with no turn added.
        const float local[6] = {2.0f, 40.0f, 1.5f, 3.0f, 120.0f, 70.0f};
        float p[6];
        std::copy(local, local + 6, p);
        COORD_LOCAL_TO_GLOBAL_PTS(p, f.origin, f.m, &type, &two);
        float q[6];
        // Copied before the degree version overwrites p, so both versions start from the same
        // global points.
        std::copy(p, p + 6, q);
        // The way back takes the transpose mt where the way out took m; passing m here would turn
        // the points the wrong way.
        COORD_GLOBAL_TO_LOCAL_PTS_DEG(p, f.origin, f.mt, &type, &two);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(p[k], local[k], 2e-4f) << "type " << type << " word " << k;
        COORD_GLOBAL_TO_LOCAL_PTS_RAD(q, f.origin, f.mt, &type, &two);
        for (int k = 0; k < 6; ++k) {
            // The second word is an angle for cylindrical and spherical points, the third only for
            // spherical ones. In degrees an error is about 57 times larger than in radians, hence
            // the wider tolerance above.
            const bool angle = type != kRect && (k % 3 == 1 || (type == kSph && k % 3 == 2));
            EXPECT_NEAR(q[k], angle ? local[k] * float(M_PI / 180) : local[k], 5e-6f) << "type " << type;
        }
    }
}

TEST(CoordFramePoints, TdegTakesTheOrientationAndLeavesItTransposed)
{
    TurnedFrame f;
    const int32_t one = 1;
    float p[3] = {2.0f, 40.0f, 1.5f};
    COORD_LOCAL_TO_GLOBAL_PTS(p, f.origin, f.m, &kCyl, &one);
    // This variant takes the same orientation as the way out and transposes it in place.
    // Afterwards f.m is no longer fit for a local-to-global call, which is why the frame is not
    // const.
    COORD_GLOBAL_TO_LOCAL_PTS_TDEG(p, f.origin, f.m, &kCyl, &one);
    expectNear3(p, 2.0f, 40.0f, 1.5f, 2e-4f);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(f.m[k], f.mt[k]);
}

TEST(CoordFrameVectors, DirectionsRotateWithoutTheOrigin)
{
    const TurnedFrame f;
    const int32_t one = 1;
    float v[3] = {1.0f, 0.0f, 0.0f};
    COORD_LOCAL_TO_GLOBAL_ROT(v, f.m, &kRect, &one);
    // The local x direction comes out as the first column of the orientation, and the origin is
    // not added.
    expectNear3(v, f.m[0], f.m[1], f.m[2]);
    double d[3] = {0.0, 0.0, 1.0};
    const double md[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    COORD_LOCAL_TO_GLOBAL_ROT_D(d, md, &kRect, &one);
    EXPECT_DOUBLE_EQ(d[2], 1.0);
}

TEST(CoordFrameVectors, LocalBasisToRectAndBack)
{
    const int32_t two = 2;
    // One position for each vector, since the local directions depend on where the vector sits.
    // The second, at 60 and 30 degrees, has no direction along a global axis in the spherical
    // case.
    const float positions[6] = {2.0f, 90.0f, 0.0f, 1.0f, 60.0f, 30.0f};
    for (int32_t type : {kCyl, kSph}) {
        float v[6] = {1.0f, 0.0f, 0.0f, 0.3f, -0.4f, 2.0f};
        COORD_LOCAL_BASIS_TO_RECT_VECS(positions, &type, &two, v);
        if (type == kCyl)
            expectNear3(v, 0.0f, 1.0f, 0.0f);  // e_r at 90 degrees is the y axis
        // Undoes the step above with the same positions, so both vectors must return to their
        // starting components.
        COORD_LBC_VECTOR_ROTATE(positions, &type, &two, v);
        expectNear3(v, 1.0f, 0.0f, 0.0f);
        expectNear3(v + 3, 0.3f, -0.4f, 2.0f);
    }
    // Spherical e_phi at phi = 90 is -x.
    const float at[3] = {1.0f, 90.0f, 90.0f};
    const int32_t one = 1;
    float phi[3] = {0.0f, 0.0f, 1.0f};
    COORD_LOCAL_BASIS_TO_RECT_VECS(at, &kSph, &one, phi);
    expectNear3(phi, -1.0f, 0.0f, 0.0f);
}

// Applies a 4 x 4 matrix (element 4c + r) to a point.
void apply4(const float* a, const float* p, float* out)
{
    // The translation sits in elements 12 to 14. The bottom row is not read, so this suits only
    // matrices whose last row is 0, 0, 0, 1.
    for (int r = 0; r < 3; ++r)
        out[r] = a[r] * p[0] + a[4 + r] * p[1] + a[8 + r] * p[2] + a[12 + r];
}

TEST(CoordFrameMatrices, LocalToGlobalInverseAndFrameToFrame)
{
    TurnedFrame f;
    const int32_t one = 1;
    float toGlobal[16], toLocal[16], inverted[16];
    COORD_LOCAL_TO_GLOBAL_MATRIX(f.origin, f.m, toGlobal);
    // Takes the orientation itself and not its transpose, unlike the point routine for the same
    // direction.
    COORD_GLOBAL_TO_LOCAL_MATRIX(f.origin, f.m, toLocal);
    // The inverse of a rotation and a shift is the transposed rotation with the shift -(M' O), so
    // it must agree with the matrix built directly.
    COORD_MATRIX_INVERT_RIGID(toGlobal, inverted);
    EXPECT_EQ(toGlobal[15], 1.0f);
    EXPECT_EQ(toGlobal[3], 0.0f);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(inverted[k], toLocal[k], 1e-6f) << k;

    const float local[3] = {0.5f, -1.0f, 2.0f};
    float viaMatrix[3], back[3];
    apply4(toGlobal, local, viaMatrix);
    float p[3] = {local[0], local[1], local[2]};
    // The matrix and the point routine are two ways to the same result and have to agree.
    COORD_LOCAL_TO_GLOBAL_PTS(p, f.origin, f.m, &kRect, &one);
    expectNear3(viaMatrix, p[0], p[1], p[2]);
    apply4(toLocal, viaMatrix, back);
    expectNear3(back, local[0], local[1], local[2], 1e-5f);

    // The frame's axes are (0, 1, 0), (-1, 0, 0) and z. The y entry of the inverse shift is -(-1 *
    // 1) = 1, the value expected in l[13].
    double od[3] = {1, 2, 3}, md[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, g[16], l[16];
    COORD_LOCAL_TO_GLOBAL_MATRIX_D(od, md, g);
    COORD_GLOBAL_TO_LOCAL_MATRIX_D(od, md, l);
    EXPECT_DOUBLE_EQ(g[12], 1.0);
    EXPECT_DOUBLE_EQ(l[12], -2.0);  // -(M' O) row 0 = -(x axis . O)
    EXPECT_DOUBLE_EQ(l[13], 1.0);

    // Frame 1 at (1, 0, 0) unturned, frame 2 turned 90 about z at the origin:
    // A = M1 M2', translation A (-O1) + O2 in row 3.
    const float o1[3] = {1, 0, 0}, m1[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, o2[3] = {0, 0, 5};
    // Not const, because the call leaves the second orientation transposed.
    float m2[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, ff[16];
    COORD_FRAME_TO_FRAME_MATRIX(o1, m1, o2, m2, ff);
    const float m2t[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(m2[k], m2t[k]);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_FLOAT_EQ(ff[4 * c + r], m2t[3 * c + r]);
    // The shift is in elements 3, 7 and 11 here, not 12 to 14 as in the matrices above, so apply4
    // would not read it. With O2 added it is (0, 1, 0) + (0, 0, 5) = (0, 1, 5).
    EXPECT_FLOAT_EQ(ff[3], 0.0f);   // A(-O1) = -(first column of A) = (0, 1, 0)
    EXPECT_FLOAT_EQ(ff[7], 1.0f);
    EXPECT_FLOAT_EQ(ff[11], 5.0f);
    EXPECT_FLOAT_EQ(ff[12], 0.0f);
    EXPECT_FLOAT_EQ(ff[15], 1.0f);
}

TEST(MathMatMul, TransposeOfTheFirstTimesTheSecond)
{
    // A 2 x 3 and B 2 x 2, column by column: Q = A' B is 3 x 2.
    const float a[6] = {1, 2, 3, 4, 5, 6};
    const float b[4] = {1, 0, 1, 1};
    float q[6] = {};
    // k is the row count the two inputs share, m the columns of A and n the columns of B. The
    // second column of Q is each column of A times (1, 1): 1 + 2, 3 + 4 and 5 + 6.
    const int32_t k = 2, m = 3, n = 2;
    MATH_MAT_MUL_F(a, b, q, &k, &m, &n);
    const float want[6] = {1, 3, 5, 3, 7, 11};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(q[i], want[i]) << i;
    // With no columns in A the result is empty and the output must not be written.
    const int32_t none = 0;
    float untouched[1] = {9.0f};
    MATH_MAT_MUL_F(a, b, untouched, &k, &none, &n);
    EXPECT_EQ(untouched[0], 9.0f);
    // The columns (1, 2) and (3, 4) against (1, 1) give 3 and 7. Reading A by rows would give 4
    // and 6.
    const double ad[4] = {1, 2, 3, 4}, bd[2] = {1, 1};
    double qd[2];
    const int32_t k2 = 2, m2 = 2, n1 = 1;
    MATH_MAT_MUL_D(ad, bd, qd, &k2, &m2, &n1);
    EXPECT_DOUBLE_EQ(qd[0], 3.0);
    EXPECT_DOUBLE_EQ(qd[1], 7.0);

    const int32_t three = 3;
    const float x[3] = {1, 2, 3}, y[3] = {0.5f, 0.5f, -3};
    float z[3];
    MATH_VEC_ADD(&three, x, y, z);
    expectNear3(z, 1.5f, 2.5f, 0.0f, 0.0f);
}

} // namespace
