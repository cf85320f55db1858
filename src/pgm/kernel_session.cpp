#include "pgm/kernel_session.h"

#include <cstring>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_table.h"

namespace {

struct KernelLink {
    EdsPsLinkState state;
    int32_t markerModelId = 0;
} g_link;

} // namespace

int32_t DbStartModeller()
{
    if (g_link.state.startFailure != 0) {
        const int32_t st = g_link.state.startFailure;
        g_link.state.startFailure = 0;
        return st;
    }
    g_link.state.running = 1;
    return 0;
}

int32_t DbStopModeller()
{
    g_link.state.running = 0;
    g_link.state.mark = 0;
    return 0;
}

void EdsPsStoreXmtFiles() {}

void EdsPsCleanXmtFiles() {}

void EdsPsMarkCommit()
{
    g_link.state.mark = 1;
    ++g_link.state.marksSet;
}

int32_t EdsPsMarkExists()
{
    return g_link.state.mark;
}

void EdsPsMarkUndo()
{
    g_link.state.mark = 0;
    ++g_link.state.marksUndone;
}

void EdsPsSessionReset() {}

int32_t EdsPsFindMarkerModel()
{
    // The name with its terminating zero: 24 bytes.
    static constexpr char kMarkerName[] = "kwelt_0731_dormiso_0125";
    g_link.markerModelId = 0;
    int32_t id = 0;
    for (int32_t st = mDbGetFirstModelId(&id); st == 0; st = mDbGetNextModelId(&id)) {
        void* record = nullptr;
        if (mDbGetModelReadKeyId(id, &record) == 0 &&
            std::memcmp(static_cast<const char*>(record) + kDbCadModelNameOffset, kMarkerName, sizeof kMarkerName) == 0) {
            g_link.markerModelId = id;
            break;
        }
    }
    return 0;
}

int32_t EdsPsMarkerModelId()
{
    return g_link.markerModelId;
}

EdsPsLinkState& edsPsLinkState()
{
    return g_link.state;
}

void edsPsLinkReset()
{
    g_link = KernelLink{};
}
