// Stand-ins for the services the geometry store calls before their modules
// are built. The kernel-attribute and kernel part services
// fail, so no record is made up.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "sgm/db/cubic_measures.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/model_tags.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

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
