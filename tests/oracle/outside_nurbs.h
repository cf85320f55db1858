#pragma once
// Open CASCADE's B-spline of a built NurbCurve blob: its stored (normalised)
// knots, gathered into distinct values and multiplicities, and its poles.
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cstdint>
#include <vector>

#include "sgm/utilities/blob_words.h"

namespace f7test {

// The count stored knots from word first, as Open CASCADE's distinct values
// and multiplicities.
struct OutsideKnots {
  TColStd_Array1OfReal values;
  TColStd_Array1OfInteger mults;
};
inline OutsideKnots OutsideKnotVectors(const int32_t* b, int32_t first, int32_t count) {
  std::vector<double> distinct;
  std::vector<int> mults;
  for (int32_t i = 0; i < count; ++i) {
    const double u = BlobReal(b, first + i);
    if (!distinct.empty() && distinct.back() == u) {
      ++mults.back();
    } else {
      distinct.push_back(u);
      mults.push_back(1);
    }
  }
  OutsideKnots k{TColStd_Array1OfReal(1, int(distinct.size())), TColStd_Array1OfInteger(1, int(distinct.size()))};
  for (size_t i = 0; i < distinct.size(); ++i) {
    k.values.SetValue(int(i) + 1, distinct[i]);
    k.mults.SetValue(int(i) + 1, mults[i]);
  }
  return k;
}

// n poles of order k, not rational; the tail begins at word 21.
inline Handle(Geom_BSplineCurve) OutsideNurb(const int32_t* b, int32_t n, int32_t k) {
  const OutsideKnots knots = OutsideKnotVectors(b, 25, n + k);
  TColgp_Array1OfPnt poles(1, n);
  const int32_t at = 25 + n + k;
  for (int32_t i = 0; i < n; ++i)
    poles.SetValue(i + 1, gp_Pnt(BlobReal(b, at + 3 * i), BlobReal(b, at + 3 * i + 1), BlobReal(b, at + 3 * i + 2)));
  return new Geom_BSplineCurve(poles, knots.values, knots.mults, k - 1);
}

} // namespace f7test
