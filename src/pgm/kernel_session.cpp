/*
 * Starts and stops the solid kernel and looks up the marker CAD model. A start first empties the
 * kept state and registers the frustrum and delta callbacks, so that they are in place when STAMOD
 * runs. The marker's id is shared through one variable: EdsPsFindMarkerModel sets it,
 * EdsPsMarkerModelId reads it, and it is 0 until a search succeeds.
 */
#include "pgm/kernel_session.h"

#include <cstring>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_table.h"
#include "pgm/delta_store.h"
#include "pgm/frustrum_files.h"
#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr char kMarkerModelName[] = "kwelt_0731_dormiso_0125";
constexpr size_t kMarkerBytes = sizeof kMarkerModelName;  // with the terminating zero

int32_t g_markerModelId = 0;

} // namespace

int32_t DbStartModeller()
{
    EdsPsPartListClear();
    EdsPsSessionReset();
    EdsPsCurveCacheReset();
    EdsPsRegisterFrustrum();
    EdsPsRegisterDeltas();
    int journal = 0;
    int namelen = 7;
    int option = 0;
    int result1 = 0;
    int result2 = 0;
    int ifail = 0;
    STAMOD(&journal, &namelen, "CORVALA", &option, &result1, &result2, &ifail);
    EdsPsCheckStatus(ifail);
    edsPsSetInterfaceParameter(2, 0);
    edsPsSetInterfaceParameter(6, 2);
    return 0;
}

int32_t DbStopModeller()
{
    int ifail = 0;
    STOMOD(&ifail);
    EdsPsDeltaBlockStoreInit(2);
    return ifail;
}

void EdsPsSessionReset()
{
    SgmPsPartNameCachesReset();
    SgmPsTagCacheReset();
    EdsPsResetXmtFiles();
}

int32_t EdsPsFindMarkerModel()
{
    int32_t id = 0;
    int32_t st = mDbGetFirstModelId(&id);
    // Models whose record cannot be read are skipped. Running out of models gives the list's
    // nonzero status and leaves the kept id as it was.
    for (; st == 0; st = mDbGetNextModelId(&id)) {
        void* address = nullptr;
        if (mDbGetModelReadKeyId(id, &address) != 0 || address == nullptr) {
            continue;
        }
        if (edsPsIsMarkerName(static_cast<const char*>(address) + kDbCadModelNameOffset)) {
            g_markerModelId = id;
            return 0;
        }
    }
    return st;
}

int32_t EdsPsMarkerModelId()
{
    return g_markerModelId;
}

const char* EdsPsMarkerModelName()
{
    return kMarkerModelName;
}

bool edsPsIsMarkerName(const char* name)
{
    // The terminating zero is compared too, so a longer name that begins with the marker's does
    // not match.
    return std::memcmp(name, kMarkerModelName, kMarkerBytes) == 0;
}

void edsPsForgetMarkerModel()
{
    g_markerModelId = 0;
}
