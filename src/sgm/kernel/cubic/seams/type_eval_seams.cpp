// Weak stand-ins for services of the type evaluators that the cubic kernel
// calls.
#include "sgm/kernel/cubic/seams/type_eval_seams.h"

#include "sgm/db/cad_model_deletion.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

// Owner: the type evaluators' face-vertex parameters; the same lookups.
[[gnu::weak]] int32_t SgmSrfVtxCnt(const int32_t* blob, int32_t* count) {
  if (blob == nullptr || count == nullptr) return 1;
  *count = 0;
  if (blob[0] == 1010) {
    int32_t id = 0, status = 0;
    if (SgmBlobGetCadModelId(blob, &id) == 0) return DbGetFaceVertexCount(id, count, &status);
    int32_t tag = 0;
    if (const int32_t st = SgmBlobGetPsTag(blob, &tag); st != 0) return st;
    return SgmPkFaceVertices(tag, count);
  }
  if (blob[0] == 1002 || blob[0] == 1030) {
    FACE_EDGE_COUNT(blob, count);
    return 0;
  }
  *count = 4;
  return 0;
}
