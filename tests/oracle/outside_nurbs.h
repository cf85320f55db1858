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

// n poles of order k, not rational; the tail begins at word 21.
inline Handle(Geom_BSplineCurve) OutsideNurb(const int32_t* b, int32_t n, int32_t k) {
  std::vector<double> distinct;
  std::vector<int> mults;
  for (int32_t i = 0; i < n + k; ++i) {
    const double u = BlobReal(b, 25 + i);
    if (!distinct.empty() && distinct.back() == u) {
      ++mults.back();
    } else {
      distinct.push_back(u);
      mults.push_back(1);
    }
  }
  TColStd_Array1OfReal kv(1, int(distinct.size()));
  TColStd_Array1OfInteger mv(1, int(distinct.size()));
  for (size_t i = 0; i < distinct.size(); ++i) {
    kv.SetValue(int(i) + 1, distinct[i]);
    mv.SetValue(int(i) + 1, mults[i]);
  }
  TColgp_Array1OfPnt poles(1, n);
  const int32_t at = 25 + n + k;
  for (int32_t i = 0; i < n; ++i)
    poles.SetValue(i + 1, gp_Pnt(BlobReal(b, at + 3 * i), BlobReal(b, at + 3 * i + 1), BlobReal(b, at + 3 * i + 2)));
  return new Geom_BSplineCurve(poles, kv, mv, k - 1);
}

} // namespace f7test
