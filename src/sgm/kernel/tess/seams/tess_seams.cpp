// Weak stand-ins for services the tessellation kernel calls before their
// owners land.
#include "sgm/kernel/tess/seams/tess_seams.h"

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

// Owner: the point classification kernel. Only a surface that is its own
// base is known; references and the trimmed kinds report a failure.
[[gnu::weak]] int32_t SgmSurfaceParentBlobIndex(const int32_t* blob, int64_t* parent) {
  if (blob == nullptr) return 1;
  switch (blob[0]) {
  case 1002:
  case 1008:
  case 1031:
  case 1037:
    return 1;
  default:
    *parent = MEM_WORD_INDEX(blob);
    return 0;
  }
}

extern "C" {

// Owner: the cubic kernel's parameter splits. Each member counts as one
// piece: the member boundaries are breaks of the composite in any case.
[[gnu::weak]] void PTS_PARAM_SPLIT(const int32_t* tail, int32_t* n, float* values) {
  *n = tail[0] < 1 ? 0 : tail[0] + 1;
  if (*n == 0) return;
  utlcopywords(tail + 1, values, *n);
  PARAMS_SORT_UNIQUE(values, n);
}

// Owner: the cubic kernel's curve-on-surface splits. No split data are read
// yet: no values, so callers fall back on the curve's ends.
[[gnu::weak]] void CRV_SPLIT_PARAMS(const int32_t*, const float*, const int32_t*, float*, int32_t* n) { *n = 0; }

} // extern "C"
