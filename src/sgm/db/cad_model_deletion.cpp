/*
 * Empties the store of CAD models, taking the geometry tagged to each along with it, and answers
 * which vertices bound an edge curve or a face. Deletion goes entities first, then the tag, then
 * the model, since the tags are the way from a model to its entities. The loops ask again for the
 * first remaining item instead of keeping a position, because a deletion may take others with it.
 * A running flag turns nested calls away while a deletion is under way.
 */
#include "sgm/db/cad_model_deletion.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/store_status.h"
#include "pgm/kernel_session.h"
#include "sgm/db/body_topology.h"
#include "sgm/db/geometry_trace.h"

namespace {

using namespace geomrec;

constexpr int32_t kNoModel = 13000133;
constexpr int32_t kBadVertexCount = -1;

// The record store's cascade calls back in when the last geometry goes.
struct DeletionState {
    bool running = false;
} g_deletion;

void deleteEntity(int32_t kind, int32_t id)
{
    switch (kind) {
    case 1: mDbDeletePointWithAssoc(id); break;
    case 2: mDbDeleteCurveWithAssoc(id); break;
    case 3: mDbDeleteSurfaceWithAssoc(id); break;
    case 4: mDbDeleteSolidWithAssoc(id); break;
    default: break;
    }
}

// The tags of a model go with their entities.
int32_t deleteModelTags(int32_t modelId)
{
    int32_t tagId = 0;
    int32_t previousTag = 0;
    while (mDbFindModelTag(modelId, &tagId) == 0) {
        if (tagId == previousTag) {
            // The tag outlived its destruction: drop its index entry to move on.
            if (const int32_t st = mDbDeleteModelTag(modelId, tagId); st != 0) {
                return st;
            }
            continue;
        }
        previousTag = tagId;
        int32_t kind = 0;
        int32_t id = 0;
        int32_t st = 0;
        // Asks for the first association anew each time; removing it is what moves the loop on.
        // kDbNotFound from the removal is accepted, as deleting the entity may already have taken
        // the association.
        while ((st = mDbFindModelTagEntity(tagId, &kind, &id)) == 0) {
            deleteEntity(kind, id);
            if (const int32_t rm = mDbDeleteEntityTagAssoc(kind, id, tagId); rm != 0 && rm != kDbNotFound) {
                return rm;
            }
        }
        if (st != kDbNotFound) {
            return st;
        }
        DbPersistentPtr p{};
        if (mDbLookupTagKeyId(tagId, &p) == 0) {
            if (const int32_t d = dbDestroyRecord(geom::kCadModelTag.classNumber, &p); d != 0) {
                return d;
            }
        }
    }
    return 0;
}

int32_t deleteModel(int32_t modelId)
{
    if (const int32_t st = deleteModelTags(modelId); st != 0) {
        return st;
    }
    // A tag's trigger may have taken the model already. A native model of
    // the 101254 kind would be released here; nothing is held for one.
    DbPersistentPtr p{};
    if (mDbLookupModelKeyId(modelId, &p) == kNoModel) {
        return 0;
    }
    return DbDeleteCadModelById(modelId);
}

} // namespace

int32_t DbDeleteAllCadModels()
{
    // A nested call reports success and leaves the work to the outer one, whose loop is still
    // going.
    if (g_deletion.running) {
        return 0;
    }
    g_deletion.running = true;
    const int32_t marker = EdsPsMarkerModelId();
    int32_t status = 0;
    int32_t id = 0;
    int32_t st = mDbGetFirstModelId(&id);
    while (st == 0) {
        if ((status = deleteModel(id)) != 0) {
            break;
        }
        const int32_t handled = id;
        st = mDbGetFirstModelId(&id);
        // With the marker 1 ahead of model 4, 1 is still first after its turn, so the walk steps
        // to 4. Once 4 is gone, 1 comes first again, is handled again, and the next step finds no
        // more.
        if (st == 0 && id == handled) {
            if (handled != marker) {
                break;  // kept by the store: nothing more to do for it
            }
            st = mDbGetNextModelId(&id);
        }
    }
    // Running out of models is the normal end, so the two statuses for it are not passed on.
    if (status == 0 && st != 0 && st != kNoModel && st != kDbNotFound) {
        status = st;
    }
    g_deletion.running = false;
    return status;
}

int32_t SgmDbGetEdgeVertexIds(int32_t curveId, int32_t vertices[2])
{
    constexpr const char* kFile = "sgm/db/SgmDbGetEdgeVertexIds";
    void* a = nullptr;
    if (const int32_t st = geom::readKeyId(geom::kCurve, curveId, &a); st != 0) {
        SgmDbTrace(kSgmTraceStatusResult, kFile, 39, st);
        return st;
    }
    std::vector<int32_t> ids;
    if (const int32_t st = listWords(a, kCurvePointCount, kCurvePoints, 4, ids); st != 0) {
        SgmDbTrace(kSgmTraceStatusResult, kFile, 49, st);
        return st;
    }
    // A single point is given as both ends, as the edge starts and stops there; no points give
    // zeros. Above two, the vertices are left unset.
    switch (word(a, kCurvePointCount)) {
    case 0: vertices[0] = vertices[1] = 0; return 0;
    case 1: vertices[0] = vertices[1] = ids[0]; return 0;
    case 2: vertices[0] = ids[0]; vertices[1] = ids[1]; return 0;
    default: SgmDbTrace(kSgmTraceStatusResult, kFile, 65, kBadVertexCount); return kBadVertexCount;
    }
}

int32_t SgmDbGetGFaceVertexIds(int32_t faceId, int32_t count, int32_t* vertices)
{
    constexpr const char* kFile = "sgm/db/SgmDbGetGFaceVertexIds";
    int32_t status = 0;
    // The ids follow the header in the same allocation: four vertices add 16 bytes to
    // sizeof(DbIdList).
    auto* record = static_cast<DbIdList*>(AsmDbAlloc(static_cast<int32_t>(sizeof(DbIdList)) + 4 * count, &status));
    if (status != 0) {
        SgmDbTrace(kSgmTraceStatusResult, kFile, 46, status);
        return status;
    }
    if (record == nullptr) {
        return 0;
    }
    record->ownerId = faceId;
    record->count = count;
    if ((status = DbGetFaceVertexList(record)) != 0) {
        AsmDbFree(record);
        SgmDbTrace(kSgmTraceStatusResult, kFile, 57, status);
        return status;
    }
    std::copy_n(record->ids(), record->count, vertices);
    AsmDbFree(record);
    return 0;
}

int32_t DbGetFaceVertexCount(int32_t faceId, int32_t* count, int32_t* status)
{
    *status = DbGetFaceVertex(faceId, count);
    return *status;
}
