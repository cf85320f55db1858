#pragma once
// The Open CASCADE B-spline of a NurbCurve (102) blob, from its stored
// (normalised) knots, weights and poles: the peer's curve on exactly our
// data, for the oracle tests and the benchmarks.
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <cstdint>
#include <vector>

#include "sgm/utilities/blob_words.h"

namespace f7test {

inline Handle(Geom_BSplineCurve) OccCurveOfNurbBlob(const int32_t* blob) {
  const int32_t n = blob[21], k = blob[22], rational = blob[24];
  std::vector<double> distinct;
  std::vector<int> mults;
  for (int32_t i = 0; i < n + k; ++i) {
    const double u = BlobReal(blob, 25 + i);
    if (!distinct.empty() && distinct.back() == u) {
      ++mults.back();
    } else {
      distinct.push_back(u);
      mults.push_back(1);
    }
  }
  TColStd_Array1OfReal knots(1, int(distinct.size()));
  TColStd_Array1OfInteger multiplicities(1, int(distinct.size()));
  for (size_t i = 0; i < distinct.size(); ++i) {
    knots.SetValue(int(i) + 1, distinct[i]);
    multiplicities.SetValue(int(i) + 1, mults[i]);
  }
  const int32_t weightsAt = 25 + n + k, pointsAt = weightsAt + n * rational;
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int32_t i = 0; i < n; ++i) {
    poles.SetValue(i + 1, gp_Pnt(BlobReal(blob, pointsAt + 3 * i), BlobReal(blob, pointsAt + 3 * i + 1),
                                 BlobReal(blob, pointsAt + 3 * i + 2)));
    weights.SetValue(i + 1, rational ? BlobReal(blob, weightsAt + i) : 1.0);
  }
  if (rational) return new Geom_BSplineCurve(poles, weights, knots, multiplicities, k - 1);
  return new Geom_BSplineCurve(poles, knots, multiplicities, k - 1);
}

}  // namespace f7test
