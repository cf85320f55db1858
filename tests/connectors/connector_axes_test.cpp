// Connector axes: the element's x axis through its grids and the two ways
// across it, frames' local axes at a point (from the database too), the
// matrix product's modes, patch squares and packed node codes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "connectors/connector_routines.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/model_db_fixture.h"
#include "routine_checks.h"

namespace {

using conntest::expectNear;

// Corners of the unit square in the plane z = 0, three coordinates each, running counterclockwise
// so that the normal is +z.
const std::vector<double> kUnitQuad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Holds the inputs and outputs of one CONN_ELEMENT_AXES call. The outputs start at -9, a value no
// expected result contains, so an output left unwritten shows up. Each case takes a fresh object
// to keep results of an earlier call from passing for new ones.
struct Axes {
  int32_t option = 1, frame = 0, tolGiven = 0;
  double tol = 0;
  double axes[9];
  int32_t status = -9;
  Axes() { std::fill_n(axes, 9, -9.0); }
  // gs is one point and gab two points in a row, six values in all; the patch is the unit square
  // in every call.
  int32_t run(std::vector<double> gs, std::vector<double> gab) {
    const int32_t n = 4, length = 3;
    CONN_ELEMENT_AXES(&status, &tolGiven, &n, gs.data(), gab.data(), kUnitQuad.data(), axes, &tol, &option, &frame,
                      "CFA", &length);
    return status;
  }
};

TEST(ConnectorElementAxes, XAxisThroughTheGrids) {
  const double r = 1 / std::sqrt(2.0);
  struct Case {
    const char* what;
    std::vector<double> gs, gab, x;
  };
  // The expected x is a unit vector. For GS midway it is (2, 2, 0) divided by its length. With GS
  // at (-2, 0, 0) the direction from GA to GS would be (-1, 0, 0), and the expected sign is the
  // opposite one. When GS coincides with GA, the direction to GB is what remains, and when all
  // three coincide only the normal of the square is left.
  const Case cases[] = {
      {"GS midway", {1, 1, 0}, {0, 0, 0, 2, 2, 0}, {r, r, 0}},
      {"GS beyond GB", {3, 0, 0}, {0, 0, 0, 1, 0, 0}, {1, 0, 0}},
      {"GS before GA: reversed towards GB", {-2, 0, 0}, {0, 0, 0, 1, 0, 0}, {1, 0, 0}},
      {"GS at GB", {0, 0, 3}, {0, 0, 0, 0, 0, 3}, {0, 0, 1}},
      {"GS at GA", {0, 0, 0}, {0, 0, 0, 0, 0, -3}, {0, 0, -1}},
      {"all at one place: the patch normal", {5, 5, 5}, {5, 5, 5, 5, 5, 5}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    Axes a;
    ASSERT_EQ(a.run(c.gs, c.gab), 0) << c.what;
    expectNear(a.axes, c.x, 1e-15, c.what);
  }
  Axes a;
  a.run({1, 1, 0}, {0, 0, 0, 2, 2, 0});
  // tol goes in as 0, so the expected value has to come from the routine. The length sqrt(2) is
  // both the distance from GS to either grid and the diagonal of the square, so this case does not
  // tell the two apart.
  EXPECT_NEAR(a.tol, 0.0001 * std::sqrt(2.0), 1e-18);
}

TEST(ConnectorElementAxes, AcrossByCoordinateAxisOrByFrame) {
  struct Case {
    int32_t option;
    std::vector<double> axes;
  };
  // The nine values are the x, y and z axes one after another, with z = x cross y. Here x is (0,
  // 0, 1): y = (1, 0, 0) gives z = (0, 1, 0), and y = (0, 1, 0) gives z = (-1, 0, 0). Options 1
  // and -3 must agree, as must 0 and 2.
  const Case cases[] = {
      {1, {0, 0, 1, 1, 0, 0, 0, 1, 0}},     // the first of the two zero components of x
      {-3, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
      {0, {0, 0, 1, 0, 1, 0, -1, 0, 0}},    // the global frame's second axis
      {2, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
  };
  for (const Case& c : cases) {
    Axes a;
    a.option = c.option;
    ASSERT_EQ(a.run({0, 0, 1}, {0, 0, 0, 0, 0, 2}), 0) << c.option;
    expectNear(a.axes, c.axes, 1e-15, "axes");
  }
  // With x parallel to the reference axis their cross product is zero and no direction across x is
  // defined. The routine must return 1 and leave the -9 values in place.
  Axes parallel;
  parallel.option = 0;
  EXPECT_EQ(parallel.run({0, 1, 0}, {0, 0, 0, 0, 2, 0}), 1) << "x along the frame's second axis";
  EXPECT_EQ(parallel.axes[0], -9) << "AXES not written";
}

TEST(FrameLocalAxes, RectangularCylindricalAndSpherical) {
  const double origin[3] = {1, 0, 0};
  struct Case {
    int32_t type;
    std::vector<double> point, out;
  };
  // Each result is listed row by row with the local axes as its columns, so the first axis is at
  // elements 0, 3 and 6. For the cylindrical point (1, 2, 5) the offset from the origin is (0, 2,
  // 5): radial (0, 1, 0), circumferential (-1, 0, 0) and axial (0, 0, 1).
  const Case cases[] = {
      {1, {4, 5, 6}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {2, {1, 0, 7}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},   // on the third axis: R
      {2, {1, 2, 5}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},  // radial, circumferential, axial
      {3, {1, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},   // at the origin: R
      {3, {1, 0, 3}, {0, 1, 0, 0, 0, 1, 1, 0, 0}},   // on the third axis
      {3, {2, 0, 0}, {1, 0, 0, 0, 0, 1, 0, -1, 0}},  // radial, polar, azimuthal
  };
  for (const Case& c : cases) {
    double out[9];
    FRAME_LOCAL_AXES(&c.type, origin, kIdentity, c.point.data(), out);
    expectNear(out, c.out, 1e-15, "local axes");
  }
  // A turned frame: the radial column points from the origin to the point.
  const double turned[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const double point[3] = {2, 2, 2};
  const int32_t spherical = 3;
  double out[9];
  FRAME_LOCAL_AXES(&spherical, origin, turned, point, out);
  // The offset from the origin is (1, 2, 2), of length 3, so the radial column is (1/3, 2/3, 2/3)
  // however the frame is turned.
  const double r = std::sqrt(1 + 4 + 4.0);
  const double radial[3] = {out[0], out[3], out[6]};
  expectNear(radial, {1 / r, 2 / r, 2 / r}, 1e-15, "radial");
  // Dot products of the columns: 1 for a column with itself and 0 for two different ones. This
  // shows the axes to be orthonormal but not which way they turn.
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j)
      EXPECT_NEAR(out[i] * out[j] + out[3 + i] * out[3 + j] + out[6 + i] * out[6 + j], i == j ? 1 : 0, 1e-15);
}

TEST(MatrixProduct, Modes) {
  // These matrices are row by row, unlike the column-major ones of matrix_math: AB begins 1 x 5 +
  // 2 x 7 = 19, then 1 x 6 + 2 x 8 = 22.
  const double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  const int32_t two = 2;
  struct Case {
    int32_t mode, transB;
    std::vector<double> ab;
  };
  const Case cases[] = {
      {0, 0, {19, 22, 43, 50}},        // AB
      {5, 0, {26, 30, 38, 44}},        // A'B
      {0, 1, {17, 23, 39, 53}},        // AB'
      {-2, 0, {20, 23, 44, 51}},       // 1 + AB
      {-1, 0, {27, 31, 39, 45}},       // 1 + A'B
      {-4, 0, {-18, -21, -42, -49}},   // 1 - AB
      {-3, 0, {-25, -29, -37, -43}},   // 1 - A'B
  };
  for (const Case& c : cases) {
    // The result is reset to ones for each case, so that a mode which adds to or subtracts from it
    // differs from one which overwrites it: 1 + 19 = 20 and 1 - 19 = -18.
    double ab[4] = {1, 1, 1, 1};
    MATRIX_PRODUCT(a, &two, &two, &c.mode, b, &two, &two, &c.transB, ab);
    EXPECT_EQ(std::vector<double>(ab, ab + 4), c.ab) << c.mode << " " << c.transB;
  }
  // A 2 x 3 times a 3 x 1, and the sizes that do not fit.
  const double m[6] = {1, 2, 3, 4, 5, 6}, v[3] = {1, 0, -1};
  const int32_t three = 3, one = 1, plain = 0, turned = 1;
  double mv[2] = {9, 9};
  MATRIX_PRODUCT(m, &two, &three, &plain, v, &three, &one, &plain, mv);
  EXPECT_EQ(std::vector<double>(mv, mv + 2), (std::vector<double>{-2, -2}));
  // The 9s are put back so that a call with sizes that do not fit can be seen to leave the result
  // alone.
  mv[0] = mv[1] = 9;
  MATRIX_PRODUCT(m, &two, &three, &turned, v, &three, &one, &plain, mv);
  EXPECT_EQ(std::vector<double>(mv, mv + 2), (std::vector<double>{9, 9})) << "A' is 3 x 2";
}

TEST(PatchSquares, FramesAndCornersOfBothSides) {
  const double ref[3] = {1, 1, 0}, half = 0.5;
  const double ca[3] = {0, 0, 0}, cb[3] = {0, 5, 0}, na[3] = {0, 0, 1}, nb[3] = {0, 1, 0};
  double cornersA[12], cornersB[12], frameA[9], frameB[9];
  CONN_PATCH_SQUARES(ref, &half, ca, cb, na, nb, cornersA, cornersB, frameA, frameB);
  const double r = 1 / std::sqrt(2.0);
  // The first axis points from the centre to the reference point with the part along the normal
  // removed, and the second is normal cross first. On side B the offset (1, -4, 0) loses its y
  // part and gives (1, 0, 0), and the second axis is (0, 0, -1).
  expectNear(frameA, {r, r, 0, -r, r, 0, 0, 0, 1}, 1e-15, "frame A");
  // Corners are the centre plus half of each axis with signs (-, -), (+, -), (+, +), (-, +). The
  // first one on side A is -0.5 (r, r, 0) - 0.5 (-r, r, 0) = (0, -r, 0).
  expectNear(cornersA, {0, -2 * r * half, 0, 2 * r * half, 0, 0, 0, 2 * r * half, 0, -2 * r * half, 0, 0}, 1e-15,
             "corners A");
  expectNear(frameB, {1, 0, 0, 0, 0, -1, 0, 1, 0}, 1e-15, "frame B");
  expectNear(cornersB, {-0.5, 5, 0.5, 0.5, 5, 0.5, 0.5, 5, -0.5, -0.5, 5, -0.5}, 1e-15, "corners B");
}

TEST(UnpackCodes, FourFromTheFirstWordAndTheRestFromTheSecond) {
  // Codes 1 to 4 and 5 to 8 at bits 0, 6, 12, 18, with the bit between set.
  auto pack = [](int32_t c0, int32_t c1, int32_t c2, int32_t c3) {
    // Each code has five bits in a field of six. The extra bits at 5, 11 and 30 belong to no code,
    // so a reader that fails to mask them gets 33 instead of 1 for the first code.
    return c0 | 32 | c1 << 6 | 32 << 6 | c2 << 12 | c3 << 18 | 1 << 30;
  };
  // The last code, 31, fills all five bits and would expose a mask that is too narrow.
  const int32_t words[2] = {pack(1, 2, 3, 4), pack(5, 6, 7, 31)};
  struct Case {
    int32_t n;
    std::vector<int32_t> codes;
  };
  const Case cases[] = {
      {3, {1, 2, 3, 0, 0, 0, 0, 0}},
      {4, {1, 2, 3, 4, 0, 0, 0, 0}},
      {6, {1, 2, 3, 4, 5, 6, 0, 0}},
      {8, {1, 2, 3, 4, 5, 6, 7, 31}},
      {12, {1, 2, 3, 4, 5, 6, 7, 31}},
  };
  for (const Case& c : cases) {
    // One element more than the eight codes, to catch a write past the end when n is 12. Positions
    // from n up to the eighth must come back as 0, not as the initial -1.
    int32_t codes[9];
    std::fill_n(codes, 9, -1);
    CONN_UNPACK_CODES(&c.n, words, codes);
    EXPECT_EQ(std::vector<int32_t>(codes, codes + 8), c.codes) << c.n;
    EXPECT_EQ(codes[8], -1) << c.n << ": nothing past the eighth";
  }
}

class FrameAxesAtPoint : public ModelDbTest {
 protected:
  // ASSERT_EQ ends only this helper when it fails; the test that called it goes on.
  void frame(int32_t label, int32_t type, const float origin[3], const float axes[9]) {
    int32_t next = 0;
    ASSERT_EQ(DbFCreateCoordinateFrame(&label, type, origin, axes, &next), 0);
  }
};

TEST_F(FrameAxesAtPoint, DatabaseFramesGiveTheirAxesAsColumns) {
  const float origin[3] = {1, 0, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // axis 1 along y, axis 2 along -x
  frame(11, 1, origin, turned);
  frame(12, 2, origin, identity);
  const double point[3] = {1, 2, 5};
  struct Case {
    int32_t frame;
    std::vector<double> axes;
  };
  // Frames 11 and 12 give the same matrix for different reasons: 11 returns its own turned axes,
  // while 12 is cylindrical and turns with the point, whose offset (0, 2, 5) makes y the radial
  // direction. Labels 0, -4 and 13 fall back to the global axes.
  const Case cases[] = {
      {11, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {12, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {-4, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {13, {1, 0, 0, 0, 1, 0, 0, 0, 1}},  // no such frame
  };
  for (const Case& c : cases) {
    double axes[9];
    std::fill_n(axes, 9, -9.0);
    FRAME_AXES_AT_POINT(&c.frame, point, axes);
    // The tolerance is wider than in the other tests because the frames are created from float
    // axes.
    expectNear(axes, c.axes, 1e-7, "axes");
  }

  // The element's y and z from frame 11's second axis, (-1, 0, 0).
  Axes a;
  a.option = 0;
  a.frame = 11;
  ASSERT_EQ(a.run({0, 0, 1}, {0, 0, 0, 0, 0, 2}), 0);
  expectNear(a.axes, {0, 0, 1, -1, 0, 0, 0, -1, 0}, 1e-7, "axes");
}

}  // namespace
