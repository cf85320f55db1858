#include "sgm/db/cad_geometry_update.h"

namespace {

struct CadUpdate {
    int32_t state = 0;
    SgmCadUpdateHook hook = nullptr;
} g_update;

} // namespace

int32_t SgmDbCadUpdateGeometryDefs(int32_t sourceCode)
{
    if (g_update.hook != nullptr) {
        return g_update.hook(sourceCode);
    }
    return 0;
}

int32_t& SgmDbCadUpdateState()
{
    return g_update.state;
}

void SgmDbCadUpdateSetHook(SgmCadUpdateHook hook)
{
    g_update.hook = hook;
}
