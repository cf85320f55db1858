// Stand-ins for the services the geometry store calls before their modules
// are built.
#include "sgm/db/trim_surface_buffer.h"

// Owner: the trimmed-surface buffer (src/sgm/db). No kernel face converts.
extern "C" [[gnu::weak]] int32_t SgmTrimSfBufferMake(int32_t, const int32_t*)
{
    return 21011004;
}
