// Small in-place steps of the loop builders on runs of trimming segments.
#include <cstdint>

#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

extern "C" {

void TRIM_LOOP_REVERSE(const int32_t* n, float* segs, int32_t* status) {
  *status = 0;
  const int32_t words = 12 * *n, noZero = 0;
  int64_t index = 0;
  if (MEM_ALLOC_WORDS(&words, &noZero, &index) != 0) {
    *status = 1;
    return;
  }
  float* turned = static_cast<float*>(mempoolbase()) + (index - 1);
  for (int32_t i = 1; i <= *n; ++i) TRIM_SEGMENT_REVERSE(segs + 12 * (*n - i), turned + 12 * (i - 1));
  utlcopywords(turned, segs, words);
  MEM_FREE_WORDS(&index);
}

} // extern "C"
