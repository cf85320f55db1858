/*
 * Copies a stored curve, surface or solid into a block of the word pool and returns the block's
 * index; a surface also gets a parameter grid. If loading or gridding fails, both indices are
 * passed to the pool's release before the status is returned.
 */
#include "femeval/geometry_blob.h"

#include "sgm/db/stored_blobs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"

extern "C" {

int32_t LBC_GET_GEOM_BLOB(const int32_t* kind, const int32_t* id, int64_t* blobIndex, int64_t* gridIndex) {
  *blobIndex = 0;
  *gridIndex = 0;
  if (*kind < 2 || *kind > 4) return kLbcGeomKindInvalid;
  int32_t words = 0, status = 0;
  SgmDbGetBlobSize(*kind, *id, &words, &status);
  if (status != 0) return status;
  const int32_t noClear = 0;
  if (MEM_ALLOC_WORDS(&words, &noClear, blobIndex) != 0) return kLbcGeomPool;
  // Pool indices count 4-byte words from 1, so index 1 is the base address itself.
  int32_t* blob = reinterpret_cast<int32_t*>(static_cast<char*>(mempoolbase()) + (*blobIndex - 1) * 4);
  if (*kind == 2)
    SgmDbGetCurve(*id, words, blob, &status);
  else if (*kind == 3)
    SgmDbGetSurface(*id, words, blob, &status);
  else
    SgmDbGetSolid(*id, words, blob, &status);
  if (status == 0 && *kind == 3) SRF_PARAM_GRID(blob, gridIndex, &status);
  if (status != 0) {
    MEM_FREE_WORDS(blobIndex);
    MEM_FREE_WORDS(gridIndex);
  }
  return status;
}

}  // extern "C"
