#pragma once
// One cubic Bezier segment or bicubic patch twice: as a ParametricCubic or
// ParametricBiCubic blob and as Open CASCADE's Bezier curve or surface of
// the same poles.
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <vector>

#include "support/geometry_blobs.h"

namespace f7test {

struct BezierCubic {
  GeometryBlob blob;
  Handle(Geom_BezierCurve) curve;
};

inline BezierCubic MakeBezierCubic(const double (&pts)[4][3]) {
  std::vector<float> seg(12);
  TColgp_Array1OfPnt poles(1, 4);
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 3; ++c) seg[4 * c + k] = static_cast<float>(pts[k][c]);
    poles.SetValue(k + 1, gp_Pnt(pts[k][0], pts[k][1], pts[k][2]));
  }
  return {GeometryBlob::Curve(111, seg), new Geom_BezierCurve(poles)};
}

struct BezierPatch {
  GeometryBlob blob;
  Handle(Geom_BezierSurface) surface;
};

// pole(c, i, j): coordinate c of pole (i, j), i along u.
template <class Pole>
BezierPatch MakeBezierPatch(Pole pole) {
  std::vector<float> patch(48);
  TColgp_Array2OfPnt poles(1, 4, 1, 4);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      for (int c = 0; c < 3; ++c) patch[16 * c + i + 4 * j] = static_cast<float>(pole(c, i, j));
      poles.SetValue(i + 1, j + 1, gp_Pnt(pole(0, i, j), pole(1, i, j), pole(2, i, j)));
    }
  return {GeometryBlob::Surface(1009, patch), new Geom_BezierSurface(poles)};
}

// A curved patch over about 4.5 by 3.8 whose heights rise to 1.6 inside.
inline double CurvedPatchPole(int c, int i, int j) {
  static constexpr double kZ[4][4] = {{0, 0.6, 0.4, -0.2}, {0.3, 1.4, 1.1, 0.2}, {0.1, 1.2, 1.6, 0.5},
                                      {-0.3, 0.2, 0.7, 0.1}};
  if (c == 0) return static_cast<float>(1.3 * i + 0.2 * j);
  if (c == 1) return static_cast<float>(1.1 * j - 0.15 * i);
  return static_cast<float>(kZ[i][j]);
}

// A saddle z = 0.6 x y over [-1, 1]^2.
inline double SaddlePole(int c, int i, int j) {
  const double x = -1 + 2 * i / 3.0, y = -1 + 2 * j / 3.0;
  return static_cast<float>(c == 0 ? x : c == 1 ? y : 0.6 * x * y);
}

// A dome over [-1.2, 1.2]^2 tilted down towards (1, 1): it meets the saddle
// in one branch near that corner.
inline double DomePole(int c, int i, int j) {
  static constexpr double kBump[4][4] = {{-0.2, 0, 0, -0.2}, {0, 0.3, 0.3, 0}, {0, 0.3, 0.3, 0}, {-0.2, 0, 0, -0.2}};
  const double x = 1.2 * (-1 + 2 * i / 3.0), y = 1.2 * (-1 + 2 * j / 3.0);
  return static_cast<float>(c == 0 ? x : c == 1 ? y : 0.25 - 0.35 * (x + y) + kBump[i][j]);
}

} // namespace f7test
