// Piecewise polynomial curve evaluation: Hermite segments (101, and the
// component curves of 117), power-form segments over the breaks' own
// parameter (103), polylines (108) and CATIA polynomial segments (114).
#include <algorithm>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// The first segment i (1..n) whose end break b(i+1) (data word first + i) is
// not before t; n when none is.
int32_t Locate(const int32_t* data, int32_t first, int32_t n, double t) {
  for (int32_t i = 1; i <= n; ++i)
    if (double(BlobReal(data, first + i)) >= t) return i;
  return n;
}

// Derivatives 0..last of count 12-word Hermite records at local u, each
// derivative r divided by h^r, into consecutive 12-double blocks.
void HermiteBlocks(const int32_t* records, int32_t count, double u, double h, int32_t last, double* result) {
  double basis[20];
  const int32_t rows = last + 1;
  HERMITE_BASIS_DBL(&u, &rows, basis);
  for (int32_t r = 0; r <= last; ++r) {
    const double* b = basis + 4 * r;
    const double scale = r == 0 ? 1.0 : std::pow(h, r);
    for (int32_t k = 0; k < count; ++k)
      for (int c = 0; c < 3; ++c) {
        const int32_t* q = records + 12 * k + 4 * c;
        const double sum = b[0] * BlobReal(q, 0) + b[1] * BlobReal(q, 1) + b[2] * BlobReal(q, 2) +
                           b[3] * BlobReal(q, 3);
        result[12 * k + 3 * r + c] = sum / scale;
      }
  }
}

// The leading blocks of the located segment of n, whose breaks start at data
// word first and whose records, per records a segment, at data word recordsAt.
void EvalHermiteSpline(const int32_t* data, int32_t first, int32_t n, int32_t per, int32_t blocks,
                       int32_t recordsAt, double t, int32_t last, double* result, int32_t* status) {
  const int32_t i = Locate(data, first, n, t);
  const double b0 = BlobReal(data, first + i - 1), h = double(BlobReal(data, first + i)) - b0;
  if (std::fabs(h) < 1e-10) {
    *status = 1;
    return;
  }
  *status = 0;
  HermiteBlocks(data + recordsAt + 12 * per * (i - 1), blocks, (t - b0) / h, h, last, result);
}

} // namespace

extern "C" {

void CRV_EVAL_PW_CUBIC(const int32_t* data, const double* t, const int32_t* order, double* result,
                       int32_t* status) {
  const int32_t n = data[0];
  // Four basis rows: an order above 3 would write past the result.
  EvalHermiteSpline(data, 1, n, 1, 1, n + 2, *t, std::min(*order, 3), result, status);
}

void CRV_EVAL_ND_CUBIC_SPLINE(const int32_t* data, const double* t, const int32_t* order, double* result,
                              int32_t* status) {
  const int32_t n = data[0], m = data[1];
  const int32_t blocks = std::min(m, *order / 10 + 1), last = std::min(*order % 10, 3);
  EvalHermiteSpline(data, 2, n, m, blocks, n + 3, *t, last, result, status);
}

void CRV_EVAL_CUBIC_SPLINE(const int32_t* data, const double* t, const int32_t* order, double* result,
                           int32_t* status) {
  const int32_t n = data[0];
  const double first = BlobReal(data, 1);
  const double L = double(BlobReal(data, n + 1)) - first;
  const double s = first + *t * L;
  const int32_t i = Locate(data, 1, n, s);
  const double x = s - BlobReal(data, i);
  double basis[20];
  const int32_t last = std::min(*order, 3), rows = last + 1;
  POWER_BASIS_DBL(&x, &rows, basis);
  const int32_t* seg = data + n + 2 + 12 * (i - 1);
  for (int32_t r = 0; r <= last; ++r) {
    const double* b = basis + 4 * r;
    const double scale = r == 0 ? 1.0 : std::pow(L, r);
    for (int c = 0; c < 3; ++c) {
      const int32_t* a = seg + 4 * c;
      result[3 * r + c] = scale * ((((BlobReal(a, 0) * b[3] + BlobReal(a, 1) * b[2]) + BlobReal(a, 2) * b[1]) +
                                    BlobReal(a, 3) * b[0]));
    }
  }
  *status = 0;
}

void CRV_EVAL_PW_LINEAR(const int32_t* data, const double* t, const int32_t* order, double* result,
                        int32_t* status) {
  const int32_t a = data[0], n = data[1];
  // Only points of at least three words and segments of some length evaluate.
  if (a < 3 || n < 2) {
    *status = 1;
    return;
  }
  const int32_t i = Locate(data, 2, n - 1, *t);
  const double p0 = BlobReal(data, 1 + i), h = double(BlobReal(data, 2 + i)) - p0;
  if (h == 0) {
    *status = 1;
    return;
  }
  *status = 0;
  const double u = (*t - p0) / h;
  const int32_t* q = data + n + 2 + a * (i - 1);
  for (int c = 0; c < 3; ++c) {
    const double d = double(BlobReal(q, a + c)) - BlobReal(q, c);
    result[c] = BlobReal(q, c) + u * d;
    if (*order >= 1) result[3 + c] = d / h;
    if (*order >= 2) result[6 + c] = 0;
    if (*order >= 3) result[9 + c] = 0;
  }
}

void CRV_EVAL_CATIA(const int32_t* data, const double* t, const int32_t* order, double* result, int32_t* status) {
  *status = 0;
  const int32_t m = data[0];
  const double s = *t * m;
  int32_t e = static_cast<int32_t>(std::trunc(s)) + 1;
  if (e >= m) e = m;
  if (e <= 1) e = 1;
  const double w = s + 1 - e;
  const int32_t slot = data[2 * e], f = data[2 * e + 1];
  // Copied out of the words: the blob's 8-byte reals need not be aligned.
  // The kernel's table bounds f to 100 coefficients a coordinate.
  double coefficients[300];
  const int32_t count = std::min(3 * f, 300);
  for (int32_t k = 0; k < count; ++k) coefficients[k] = BlobDouble(data, 2 * (slot - 1) + 2 * k);
  POLY_CRV_EVAL_DBL(&f, coefficients, &w, order, result);
  double scale = 1;
  for (int32_t r = 1; r <= *order && r <= 3; ++r) {
    scale *= m;
    for (int c = 0; c < 3; ++c) result[3 * r + c] *= scale;
  }
}

} // extern "C"
