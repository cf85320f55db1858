// The number of vertices of a face: what callers size their vertex records
// by.
#include "sgm/db/blob_queries.h"
#include "sgm/db/cad_model_deletion.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"

int32_t SgmBlobKernelKind(const int32_t* blob) {
  if (blob[0] == 1010) return 1;
  if (blob[0] == 1035) return 2;
  return 0;
}

int32_t SgmSrfVtxCnt(const int32_t* blob, int32_t* count) {
  if (blob == nullptr || count == nullptr) return 1;
  *count = 0;
  switch (SgmBlobKernelKind(blob)) {
  case 1: {
    int32_t id = 0, record = 0;
    if (SgmBlobGetCadModelId(blob, &id) == 0) return DbGetFaceVertexCount(id, count, &record);
    int32_t tag = 0;
    if (const int32_t st = SgmBlobGetPsTag(blob, &tag); st != 0) return st;
    return SgmPkFaceVertices(tag, count);
  }
  case 2:
    *count = 4;
    return 0;
  default:
    break;
  }
  int32_t index = 0;
  if (SgmBlobIsFace(blob) != 1 || SgmBlobGetLoopDataIndex(blob, &index) != 0 || index < 1) {
    *count = 4;
    return 0;
  }
  // One vertex per edge: walk the per-loop edge lists behind the parent.
  const int32_t* loops = blob + index - 1;
  const int32_t* parent = loops + loops[1] - 1;
  const int32_t* w = parent + parent[1];
  for (int32_t k = 0; k < loops[0]; ++k) {
    const int32_t e = *w;
    if (e > 0) {
      *count += e;
      w += e + 1;
    } else {
      ++w;
    }
  }
  return 0;
}
