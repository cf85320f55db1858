#pragma once
// One cubic Bezier segment twice: as a ParametricCubic blob and as Open
// CASCADE's Bezier curve of the same poles.
#include <Geom_BezierCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>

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

} // namespace f7test
