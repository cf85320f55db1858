// Weak stand-ins for services the builders call before their owners land.
#include "sgm/builders/builder_seams.h"

#include "sgm/utilities/blob_words.h"


// Owner: the geometry store's surface refit. Nothing is refitted yet.
[[gnu::weak]] int32_t SgmSurfaceRefitCopy(const int32_t*, int32_t, int32_t, float, int32_t*, int32_t) { return 1; }
