// Stand-ins for the services the geometry store calls before their modules
// are built.
#include "sgm/db/geometry_store.h"
#include "sgm/db/surface_writer.h"
#include "sgm/db/store_seams.h"

// Owner: the kernel face conversions (src/pgm). A blob without a kernel
// parent surface is its own work blob; the refit of one is not available.
[[gnu::weak]] int32_t SgmDisassembleParasolidBlob(int32_t* blob, float, int32_t** result)
{
    if (result == nullptr) {
        return 38000003;
    }
    *result = nullptr;
    const int32_t walk = SgmDbWalkGeometry(blob, [](int32_t* member) { return member[0] == 1035 ? 1 : 0; });
    if (walk == 0) {
        *result = blob;
        return 0;
    }
    return 38002500;
}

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
