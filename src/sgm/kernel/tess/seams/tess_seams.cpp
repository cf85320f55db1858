// Weak stand-ins for services the tessellation kernel calls before their
// owners land.
#include "sgm/kernel/tess/seams/tess_seams.h"

#include "utilities/memory/word_pool.h"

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
