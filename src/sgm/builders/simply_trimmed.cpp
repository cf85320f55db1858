// SimplyTrimmedSurface (type 1008) blobs: the surface header, the region
// block whose Coons map reparametrises the region over the unit square, and
// the parent behind it; one body for the four entries.
#include <cstdint>
#include <cstring>
#include <utility>

#include "sgm/builders/builders.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Assembles a surface defined by a region on a parent surface: header, region block, an optional
// pad word and a full copy of the parent, in that order. The length, area and closure flags are
// filled in next, and the orientation test comes last because it evaluates the new blob. The entry
// points pass their own Entry value and either an area or null into one shared routine.
constexpr int32_t kSimplyTrimmed = 1008, kKernelFace = 1010, kBlockWord = 27;

// Build tests only the first and last values; the middle two differ just in the area pointer their
// callers hand over.
enum Entry { kFaceCheck = 1, kNoFaceCheck = 2, kArea = 3, kAreaNoOrientation = 4 };

// The new surface's normal at the middle of its square against the parent's
// at the image of that point; word 4 set and the closure flags exchanged
// when they point apart. The last evaluation's status.
int32_t CheckOrientation(const int32_t* parent, int32_t* blob) {
  const float half = 0.5f;
  const int32_t mode = 0, level = 1;
  float uv[2] = {};
  int32_t status = 0;
  // Takes the middle of the unit square through the region block to the parent's parameters, so
  // that both normals belong to the same point.
  SIMPLY_TRIMMED_UV_MAP(blob + kBlockWord, &half, &half, &mode, uv, &status);
  float np[12] = {}, n[12] = {};
  int32_t sp = 0, s = 0;
  SgmEvalSurfaceFloat(parent, &uv[0], &uv[1], &level, np, &sp);
  SgmEvalSurfaceFloat(blob, &half, &half, &level, n, &s);
  // Words 3 to 5 of a sample are the normal. A negative dot product means more than a right angle
  // between the two; if either evaluation returns 1 the flags stay as they are.
  if (sp != 1 && s != 1 && n[3] * np[3] + n[4] * np[4] + n[5] * np[5] < 0) {
    blob[4] = 1;
    std::swap(blob[22], blob[23]);
  }
  // A failed parent evaluation only suppresses the flip and is not reported.
  return s;
}

void Build(Entry entry, const int32_t* company, const int32_t* parent, const int32_t* block, const int32_t* xform,
           const float* matrix, const float* area, int32_t* blob, int32_t* status) {
  // Refused before the blob is touched; a face of type 1010 is still accepted.
  if (entry == kFaceCheck && SgmBlobIsFace(parent) != 0 && parent[0] != kKernelFace) {
    *status = 1;
    return;
  }
  *status = 0;
  const int32_t type = kSimplyTrimmed;
  int32_t tail = 0;
  SRF_BLOCK_HEADER(&type, company, xform, matrix, &tail, blob);
  // Word 0 of the block is its own length, so a block of 100 words puts the parent at word 127.
  const int32_t lb = block[0];
  std::memcpy(blob + kBlockWord, block, sizeof(int32_t) * static_cast<size_t>(lb));
  int32_t w = kBlockWord + lb;
  // Parents of these kinds must begin on a double boundary. The pad is added to the block's stored
  // length, so that stepping over the block still lands on the parent.
  if (GEO_KIND_IN_SET(parent) != 0 && MEM_IS_DOUBLE_ALIGNED(blob + w) == 0) {
    blob[w++] = 0;
    blob[kBlockWord] += 1;
  }
  const int32_t lp = parent[1];
  std::memcpy(blob + w, parent, sizeof(int32_t) * static_cast<size_t>(lp));
  blob[1] = w + lp;
  if (area != nullptr) SetBlobReal(blob, 26, *area);
  int32_t closedU = 0, closedV = 0;
  // Needs the parent copy and the length in place, since it works on the whole blob.
  SRF_CHECK_CLOSED(blob, &closedU, &closedV);
  blob[22] = closedU;
  blob[23] = closedV;
  if (entry == kAreaNoOrientation) return;
  *status = CheckOrientation(parent, blob);
}

} // namespace

extern "C" {

void GEO_BUILD_SIMPLY_TRIMMED(const int32_t* company, const int32_t* parent, const int32_t* block,
                              const int32_t* xform, const float* matrix, int32_t* blob, int32_t* status) {
  Build(kFaceCheck, company, parent, block, xform, matrix, nullptr, blob, status);
}

void GEO_BUILD_SIMPLY_TRIMMED_C(const int32_t* company, const int32_t* parent, const int32_t* block,
                                const int32_t* xform, const float* matrix, int32_t* blob, int32_t* status) {
  Build(kNoFaceCheck, company, parent, block, xform, matrix, nullptr, blob, status);
}

void GEO_BUILD_SIMPLY_TRIMMED_B(const int32_t* company, const int32_t* parent, const int32_t* block,
                                const int32_t* xform, const float* matrix, const float* area, int32_t* blob,
                                int32_t* status) {
  Build(kArea, company, parent, block, xform, matrix, area, blob, status);
}

void GEO_BUILD_SIMPLY_TRIMMED_A(const int32_t* company, const int32_t* parent, const int32_t* block,
                                const int32_t* xform, const float* matrix, const float* area, int32_t* blob,
                                int32_t* status) {
  Build(kAreaNoOrientation, company, parent, block, xform, matrix, area, blob, status);
}

} // extern "C"
