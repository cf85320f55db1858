/*
 * Compares the matrix and frame routines with small results worked out by hand. Matrices are
 * stored by columns, so each literal lists the first column first, while a frame holds its unit
 * axes as rows. Some routines take their sizes by value and others by pointer, and several
 * products and transposes are checked in both forms.
 */
#include "utilities/util/coordinate_frame.h"
#include "utilities/util/matrix_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Element (i, j) of a column-major 3 x 3 matrix.
float at(const float* m, int i, int j)
{
    // For example, (0, 1) is m[3], the top of the second column.
    return m[i + 3 * j];
}

// Compares as many elements as want holds, so got must have at least that many.
void expectMatrix(const float* got, const std::vector<float>& want)
{
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
}

} // namespace

TEST(MatMultiply, TwoByThreeTimesThreeByOne)
{
    // p = [1 2 3; 4 5 6] by columns, q = (1, 0, -1).
    const float p[6] = {1, 4, 2, 5, 3, 6}, q[3] = {1, 0, -1};
    // The 99s would show in the sums if the product were added to the result instead of replacing
    // it.
    float r[2] = {99, 99};
    MathMatMultiply(p, q, r, 2, 3, 1);
    // Row one gives 1*1 + 2*0 + 3*(-1) = -2 and row two 4 - 6 = -2.
    EXPECT_EQ(r[0], -2.0f);
    EXPECT_EQ(r[1], -2.0f);

    // The sizes are the rows of p, the length shared by p and q, and the columns of q.
    const int32_t m = 2, k = 3, n = 1;
    float r2[2];
    MATRIX_PRODUCT_F(p, q, r2, &m, &k, &n);
    EXPECT_EQ(r2[0], -2.0f);

    const double pd[6] = {1, 4, 2, 5, 3, 6}, qd[3] = {1, 0, -1};
    double rd[2];
    MathMatMultiplyDbl(pd, qd, rd, 2, 3, 1);
    EXPECT_EQ(rd[1], -2.0);
}

TEST(MatMultiply, SumsBeyondFloatRangeAreClamped)
{
    const float p[2] = {3e38f, 3e38f}, q[2] = {1, 1};
    float r = 0;
    MathMatMultiply(p, q, &r, 1, 2, 1);
    // The sum 6e38 is beyond a float and would be infinite; the largest finite float is expected
    // instead.
    EXPECT_EQ(r, 3.4028235e38f);
}

TEST(MatTranspose, RectangularAndSquare)
{
    const float p[6] = {1, 4, 2, 5, 3, 6}; // 2 x 3
    float q[6];
    MathMatTranspose(p, q, 2, 3);
    expectMatrix(q, {1, 2, 3, 4, 5, 6});

    float s[4] = {1, 2, 3, 4};
    // Works in place: the two off-diagonal elements change places, and the second transpose below
    // brings the first order back.
    MathMatTransposeSquare(s, 2);
    expectMatrix(s, {1, 3, 2, 4});
    const int32_t two = 2;
    MATRIX_TRANSPOSE_F(s, &two);
    expectMatrix(s, {1, 2, 3, 4});
    double d[4] = {1, 2, 3, 4};
    MathMatTransposeSquareDbl(d, 2);
    EXPECT_EQ(d[1], 3.0);
}

TEST(MatByReference, RectangularProductAndTransposeKeepTheirShapes)
{
    // p = [1 2 3; 4 5 6], q = [1 0; 0 1; 1 1], both by columns.
    const float p[6] = {1, 4, 2, 5, 3, 6}, q[6] = {1, 0, 1, 0, 1, 1};
    const int32_t two = 2, three = 3;
    float r[4];
    utlmatmult(p, q, r, &two, &three, &two);
    expectMatrix(r, {4, 10, 5, 11});
    float t[6];
    utlmattranspose(p, t, &two, &three);
    expectMatrix(t, {1, 2, 3, 4, 5, 6});

    // Beyond the real range: the largest real of the sign; below the
    // smallest normal real: 0.
    const float big[2] = {-3e38f, -3e38f}, tiny[2] = {1e-20f, 1e-20f}, ones[2] = {1, 1};
    const int32_t one = 1;
    float out = 0;
    utlmatmult(big, ones, &out, &one, &two, &one);
    EXPECT_EQ(out, -3.4028235e38f);
    out = 1;
    // The sum, about 2e-40, is below the smallest normal float, near 1.2e-38. Setting out to 1
    // beforehand proves that the 0 is really written.
    utlmatmult(tiny, tiny, &out, &one, &two, &one);
    EXPECT_EQ(out, 0.0f);
}

TEST(MatByReference, IdentityOverwritesEveryElement)
{
    float m[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    const int32_t three = 3;
    MATRIX_IDENTITY_F(m, &three);
    expectMatrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(Frame3Pt, RowsAreTheUnitAxes)
{
    const float p[3] = {1, 1, 1}, q[3] = {1, 3, 1}, r[3] = {0, 1, 1};
    float f[9];
    ASSERT_EQ(MATH_FRAME_3PT(p, q, r, f), 0);
    // u along +y, v along -x, w = u x (r - p) along +z.
    expectMatrix(f, {0, -1, 0, 1, 0, 0, 0, 0, 1});
    // The first row is u, so its y component, the 1, is at (0, 1); a frame stored by columns would
    // give -1 here.
    EXPECT_EQ(at(f, 0, 1), 1.0f);

    const float same[3] = {1, 1, 1};
    // With q equal to p the first axis has no length, and with r equal to q the three points lie
    // on one line and fix no plane. Both must return a status other than 0.
    EXPECT_NE(MATH_FRAME_3PT(p, same, r, f), 0);
    EXPECT_NE(MATH_FRAME_3PT(p, q, q, f), 0);
}

TEST(RotateTensor, IntoTheFrame)
{
    const float t[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    const float f[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}; // rows (0,1,0), (-1,0,0), (0,0,1)
    float r[9];
    // The frame's first axis is +y, so the tensor's y value 2 comes first and its x value 1
    // second. The reversed sign of the second axis cancels, because it enters twice.
    MATH_ROTATE_TENSOR(t, f, r);
    expectMatrix(r, {2, 0, 0, 0, 1, 0, 0, 0, 3});
}

TEST(FrameChangeMidpoint, NoDisplacementGivesIdentity)
{
    const float p[3] = {0, 0, 0}, q[3] = {1, 0, 0}, r[3] = {0, 1, 0};
    float m[9];
    ASSERT_EQ(MATH_FRAME_CHANGE_MIDPOINT(p, q, r, p, q, r, m), 0);
    expectMatrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});

    // The second configuration turned a quarter about z: the midpoint frame
    // is turned by an eighth.
    const float dq[3] = {0, 1, 0}, dr[3] = {-1, 0, 0};
    ASSERT_EQ(MATH_FRAME_CHANGE_MIDPOINT(p, q, r, p, dq, dr, m), 0);
    // The cosine and sine of 45 degrees. The rows of the expected matrix are (c, c, 0), (-c, c, 0)
    // and (0, 0, 1), the axes turned by half of the quarter turn.
    const float c = 0.70710678f;
    expectMatrix(m, {c, -c, 0, c, c, 0, 0, 0, 1});
}

TEST(CellAxes, UnitCubeAlignedWithItsFrame)
{
    // Corners 1-4 at z = 0 counter-clockwise, 5-8 above them.
    const float cube[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    float r[9];
    ASSERT_EQ(MATH_CELL_AXES(cube, r), 0);
    expectMatrix(r, {1, 0, 0, 0, 1, 0, 0, 0, 1});

    // Stretched along y: y is the longest axis, the others follow from it.
    float box[24];
    for (int i = 0; i < 24; ++i)
        box[i] = (i % 3 == 1) ? 3 * cube[i] : cube[i];
    ASSERT_EQ(MATH_CELL_AXES(box, r), 0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(std::abs(at(r, i, j)), i == j ? 1.0f : 0.0f, 1e-6f) << i << j;
    }
}

TEST(Mat3, TransposeAndMatrixTimesVector)
{
    const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // columns (1,2,3), (4,5,6), (7,8,9)
    float t[9];
    mathmattransp(a, t);
    expectMatrix(t, {1, 4, 7, 2, 5, 8, 3, 6, 9});
    const float v[3] = {1, 0, -1};
    float r[3];
    mathmatmult(a, v, r);
    // The first column minus the third: 1 - 7, 2 - 8 and 3 - 9. Reading the matrix by rows would
    // give -2 throughout, so the result tells the two layouts apart.
    expectMatrix(r, {-6, -6, -6});
}
