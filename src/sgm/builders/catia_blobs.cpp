// CatiaCurve (114) and CatiaSurface (1020) blobs: polynomial segments and
// patches kept as 8-byte reals. The type data starts one word later than the
// header says, on an even word, and every 8-byte slot is counted from there.
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kCatiaCurve = 114, kCatiaSurface = 1020;

// Copies count doubles to word at; returns the next free word.
int32_t CopyDoubles(int32_t* blob, int32_t at, const double* from, int32_t count) {
  std::memcpy(blob + at, from, sizeof(double) * count);
  return at + 2 * count;
}

} // namespace

extern "C" {

void GEO_BUILD_CATIA_CURVE(const int32_t* company, const int32_t* xform, const float* matrix, const int32_t* m,
                           const int32_t* counts, const double* coefficients, const int32_t* ends,
                           const float* params, int32_t* blob) {
  const int32_t type = kCatiaCurve, segments = *m;
  int32_t start = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &start, blob);
  blob[5] = start + 1;
  blob[22] = segments;
  blob[23] = 0;
  int32_t slot = segments + 2, next = 24 + 2 * segments;
  for (int32_t k = 0; k < segments; ++k) {
    blob[24 + 2 * k] = slot;
    blob[25 + 2 * k] = counts[k];
    slot += 3 * counts[k];
    next = CopyDoubles(blob, next, coefficients, 3 * counts[k]);
    coefficients += 3 * counts[k];
  }
  blob[1] = next;
  SetBlobReal(blob, 18, (params[0] + float(ends[0] - 1)) / float(segments));
  SetBlobReal(blob, 19, (params[1] + float(ends[1] - 1)) / float(segments));
}

void GEO_BUILD_CATIA_SURFACE(const int32_t* company, const int32_t* xform, const float* matrix, const int32_t* a,
                             const int32_t* b, const int32_t* counts, const double* coefficients,
                             const double* area, int32_t* blob) {
  const int32_t type = kCatiaSurface, patches = *a * *b;
  int32_t start = 0;
  SRF_BLOCK_HEADER(&type, company, xform, matrix, &start, blob);
  blob[5] = start + 1;
  blob[28] = *a;
  blob[29] = *b;
  int32_t slot = 2 * patches + 2, next = 30 + 4 * patches;
  for (int32_t e = 0; e < patches; ++e) {
    const int32_t values = 3 * counts[2 * e] * counts[2 * e + 1];
    int32_t* entry = blob + 30 + 4 * e;
    entry[0] = slot;
    entry[1] = 0;
    entry[2] = counts[2 * e];
    entry[3] = counts[2 * e + 1];
    slot += values;
    next = CopyDoubles(blob, next, coefficients, values);
    coefficients += values;
  }
  blob[1] = next;
  if (BlobReal(blob, 26) < 0) SetBlobReal(blob, 26, static_cast<float>(*area));
  SRF_CHECK_CLOSED(blob, &blob[22], &blob[23]);
}

} // extern "C"
