// Stand-ins for the services the geometry store calls before their modules
// are built.
#include "sgm/db/geometry_store.h"
#include "sgm/db/surface_writer.h"
#include "sgm/db/store_seams.h"

// Owner: the trimmed-surface buffer (src/sgm/db). No kernel face converts.
[[gnu::weak]] int32_t SgmTrimSfBufferMake(int32_t, const int32_t*)
{
    return 21011004;
}

// Owner: the trimmed-surface buffer (src/sgm/db).
[[gnu::weak]] int32_t SgmTrimSfBufferSize()
{
    return 0;
}

// Owner: the trimmed-surface buffer (src/sgm/db).
[[gnu::weak]] void SgmTrimSfBufferCopy(int32_t, int32_t*, int32_t* status)
{
    *status = 1;
}


// Owner: the kernel face conversion (src/pgm). No face converts yet.
extern "C" [[gnu::weak]] int32_t PSFace2TrimSf(int32_t, const int32_t*)
{
    return 1;
}
