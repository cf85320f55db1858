#include "sgm/db/incongruent_geom.h"

#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemApplication = 7;

// The check's two work lists; nothing fills them until the check is built.
struct IncongruentCheck {
    void* lists[2] = {nullptr, nullptr};
} g_check;

} // namespace

int32_t SgmIncongruentGeom()
{
    for (void*& list : g_check.lists) {
        if (list != nullptr) {
            MemFree(kMemApplication, list, __FILE__, __LINE__);
        }
        list = nullptr;
    }
    return 0;
}
