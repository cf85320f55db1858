// Stand-ins for the kernel-attribute and CAD-model-update services the
// session resets and names parts through, until their modules are built.
#include "pgm/kernel_session.h"

#include <cstring>

// Owner: kernel attributes and part names (src/sgm/db). No name attribute
// is read yet, so every part has the marker model's name.
[[gnu::weak]] int32_t SgmDbGetCadPartName(int32_t part, char name[512])
{
    if (part < 1) {
        return -1;
    }
    std::strcpy(name, EdsPsMarkerModelName());
    return 0;
}

// Owner: kernel attributes and part names (src/sgm/db); no cache yet.
[[gnu::weak]] void SgmPsPartNameCachesReset() {}

// Owner: CAD model update (src/sgm/db); no cache yet.
[[gnu::weak]] void SgmPsTagCacheReset() {}

// Owner: kernel attributes and part names (src/sgm/db); no attribute is
// written yet.
[[gnu::weak]] int32_t SgmPsSetXmtName(int32_t, const char*)
{
    return -1;
}
