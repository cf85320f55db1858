// TrimmedSurface (type 1002) blobs: a parent surface embedded behind its
// trimming loops, then the edge lists; one body for the three entries.
#include <cstdint>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Lays out a surface blob word by word: header, loop count, parent offset, box, each loop's
// segments, an optional pad word, the whole parent, then each loop's edge counts. The three
// building entries pack their arguments and hand them to Build, which does the writing. Nothing
// here checks the blob's capacity, so a caller sizes it with GEO_BUILD_TRIMMED_SURFACE_A first.
// Build also widens boxes in the caller's segments, and only GeoBuildTrimmedSurfaceChecked passes
// its status on.
constexpr int32_t kTrimmedSurface = 1002;

struct TrimInput {
  const int32_t* parent;
  int32_t n;
  const int32_t* s;
  const int32_t* e;
  // Stored with a stride of n, one row per loop: with n = 2, the second loop's third edge is at 1
  // + 2 * 2 = 5.
  const int32_t* perEdge;
};

// Words of the loops and edge lists, without header, pad and parent.
int32_t LoopWords(const TrimInput& in) {
  int32_t words = 0;
  // The 2 is the loop's segment count and edge count; four segments on four edges take 2 + 48 + 4
  // = 54 words.
  for (int32_t i = 0; i < in.n; ++i) words += 2 + 12 * in.s[i] + in.e[i];
  return words;
}

// NaN compares false, so a value that is not a number widens nothing.
void WidenToEnds(float* seg) {
  // Words 0 and 1 hold the end values in u, 4 and 5 those in v. The box in words 8 to 11 only
  // grows: ends 0.2 and 0.9 turn 0.3 to 0.8 into 0.2 to 0.9.
  for (int32_t c = 0; c < 2; ++c) {
    float& lo = seg[8 + 2 * c];
    float& hi = seg[9 + 2 * c];
    for (int32_t k = 0; k < 2; ++k) {
      const float x = seg[4 * c + k];
      if (x < lo) lo = x;
      if (x > hi) hi = x;
    }
  }
}

// 0, or 1 when a loop that runs the wrong way could not be turned round.
int32_t Build(const TrimInput& in, float* segs, const float box[4], const int32_t* company, const int32_t* xform,
              const float* matrix, const double* area, int32_t* flags, int32_t* blob) {
  const int32_t type = kTrimmedSurface;
  int32_t t = 0;
  SRF_BLOCK_HEADER(&type, company, xform, matrix, &t, blob);
  if (area != nullptr) SetBlobReal(blob, 26, static_cast<float>(*area));
  blob[t - 1] = in.n;
  for (int32_t k = 0; k < 4; ++k) SetBlobReal(blob, t + 1 + k, box[k]);
  int32_t w = t + 5;
  for (int32_t i = 0; i < in.n; ++i) {
    blob[w++] = in.s[i];
    for (int32_t j = 0; j < in.s[i]; ++j, segs += 12) {
      WidenToEnds(segs);
      std::memcpy(blob + w, segs, 12 * sizeof(float));
      w += 12;
    }
  }
  // The pad depends on the address of blob, so equal inputs can give lengths one word apart.
  if (GEO_KIND_IN_SET(in.parent) != 0 && MEM_IS_DOUBLE_ALIGNED(blob + w) == 0) blob[w++] = 0;
  // A 1-based position counted from the loop-count word, taken after the pad: t = 28 and w = 82
  // give 56, and 27 + 55 is 82 again.
  blob[t] = w - t + 2;
  const int32_t lp = in.parent[1];
  std::memcpy(blob + w, in.parent, sizeof(int32_t) * static_cast<size_t>(lp));
  w += lp;
  for (int32_t i = 0; i < in.n; ++i) {
    blob[w++] = in.e[i];
    for (int32_t j = 0; j < in.e[i]; ++j) blob[w++] = in.perEdge[i + j * in.n];
  }
  // The length and then the closed flags must be in place before the calls that work on the
  // finished blob.
  blob[1] = w;
  int32_t closedU = 0, closedV = 0;
  SRF_CHECK_CLOSED(blob, &closedU, &closedV);
  blob[22] = closedU;
  blob[23] = closedV;
  int32_t status = 0;
  TRIM_LOOP_REVERSE_FACE(blob, flags, &status);
  return status;
}

} // namespace

extern "C" {

void GEO_BUILD_TRIMMED_SURFACE(const int32_t* parent, const int32_t* n, const int32_t* s, const int32_t* e,
                               const int32_t* perEdge, float* segs, const float* uLo, const float* uHi,
                               const float* vLo, const float* vHi, const int32_t* company, const int32_t* xform,
                               const float* matrix, int32_t* flags, int32_t* blob) {
  const float box[4] = {*uLo, *uHi, *vLo, *vHi};
  Build({parent, *n, s, e, perEdge}, segs, box, company, xform, matrix, nullptr, flags, blob);
}

void GEO_BUILD_TRIMMED_SURFACE_B(const int32_t* parent, const int32_t* n, const int32_t* s, const int32_t* e,
                                 const int32_t* perEdge, float* segs, const double* uLo, const double* uHi,
                                 const double* vLo, const double* vHi, const int32_t* company,
                                 const int32_t* xform, const float* matrix, const double* area, int32_t* flags,
                                 int32_t* blob) {
  const float box[4] = {static_cast<float>(*uLo), static_cast<float>(*uHi), static_cast<float>(*vLo),
                        static_cast<float>(*vHi)};
  Build({parent, *n, s, e, perEdge}, segs, box, company, xform, matrix, area, flags, blob);
}

void GEO_BUILD_TRIMMED_SURFACE_A(const int32_t* parent, const int32_t* n, const int32_t* s, const int32_t* e,
                                 const int32_t* perEdge, int32_t* size) {
  // Always counts the pad word: where the blob will lie is not known here.
  *size = parent[5] + 6 + 1 + parent[1] - 1 + LoopWords({parent, *n, s, e, perEdge});
}

} // extern "C"

int32_t GeoBuildTrimmedSurfaceChecked(const int32_t* parent, const int32_t* n, const int32_t* s, const int32_t* e,
                                      const int32_t* perEdge, float* segs, const float* uLo, const float* uHi,
                                      const float* vLo, const float* vHi, const int32_t* company,
                                      const int32_t* xform, const float* matrix, int32_t* flags, int32_t* blob) {
  const float box[4] = {*uLo, *uHi, *vLo, *vHi};
  return Build({parent, *n, s, e, perEdge}, segs, box, company, xform, matrix, nullptr, flags, blob);
}
