// Stand-ins for the kernel-attribute and kernel part services
// until their modules are built: each fails, so no record is made up.
#include "sgm/db/model_tags.h"

namespace {
constexpr int32_t kNotAvailable = -1;
}

// Owner: kernel attributes and part names (src/sgm/db).
[[gnu::weak]] int32_t SgmPsPartInfo(int32_t, char name[512], int32_t* part)
{
    name[0] = '\0';
    *part = 0;
    return kNotAvailable;
}

// Owner: kernel attributes and part names (src/sgm/db).
[[gnu::weak]] int32_t SgmPsPartLinkInfo(int32_t, int32_t, char*, int32_t*)
{
    return kNotAvailable;
}

// Owner: kernel attributes and part names (src/sgm/db).
[[gnu::weak]] int32_t SgmPsSetTagAttrib(int32_t, int32_t)
{
    return kNotAvailable;
}

// Owner: kernel part services (src/sgm/db).
[[gnu::weak]] int32_t DbAddCadTolerance(int32_t, int32_t, double)
{
    return kNotAvailable;
}
