// Stand-ins for the services the kernel face conversions call before their
// modules are built.
#include "pgm/face_fit_conversion.h"

// Owner: the trimmed-surface buffer (src/sgm/db). Never made in fit mode yet.
extern "C" [[gnu::weak]] int32_t SgmTrimSfBufferFitMode()
{
    return 0;
}
