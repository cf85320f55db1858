#include "materials/util/comp/composite_synthesis.h"

#include "db/fa/fa_status.h"
#include "db/fa/mp/material.h"
#include "materials/lam/classical_lamination.h"
#include "materials/util/comp/composite_update.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/ply_props.h"
#include "materials/util/material_classify.h"
#include "materials/util/material_matrix.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kSevInfo = 3;

} // namespace

int32_t MatLamSynthCompositeProps(int32_t compositeId, int32_t materialType, const int32_t* plyIds, int32_t p,
                                  const int32_t* distinctIds, int32_t m, float h, const float* thicknesses,
                                  const float* angles, float offset, float* record)
{
    if (materialType != 1)
        return 1;
    for (int32_t i = 0; i < p; ++i)
        if (thicknesses[i] < 0.0f) {
            char ply[kMaterialNameBuffer] = {}, composite[kMaterialNameBuffer] = {};
            DbGetMaterialNameById(plyIds[i], ply);
            DbGetMaterialNameById(compositeId, composite);
            matShowTwoNames(kMsgNegativePlyThickness, kSevInfo, ply, composite, &thicknesses[i]);
            return 1;
        }
    if (m <= 0 || p <= 0)
        return 1;
    auto* records = static_cast<float*>(
        MemAlloc(kMemCompositeApplication, sizeof(float) * kMatRecordWords * static_cast<size_t>(m), __FILE__,
                 __LINE__));
    auto* plyIndex = static_cast<int32_t*>(
        MemAlloc(kMemCompositeApplication, sizeof(int32_t) * static_cast<size_t>(p), __FILE__, __LINE__));
    int32_t status = kDbNoMemory;
    if (records && plyIndex) {
        int32_t all3D = 1, anyGroup1 = 0, modelsOK = 1, anyFieldStiffness = 0;
        status = 1;
        if (MAT_LAM_GET_PLY_PROPS_BY_ID(distinctIds, &m, plyIds, &p, records, plyIndex, &all3D, &anyGroup1,
                                        &modelsOK, &anyFieldStiffness) == 0 &&
            MAT_LAM_COMPUTE(plyIndex, thicknesses, angles, &p, &h, &offset, records, &all3D, &anyGroup1, &modelsOK,
                            &anyFieldStiffness, record) == 0) {
            // Only the unsetting of the coupling words matters here.
            if (all3D == 1)
                MAT_CLASSIFY_3D(record, &modelsOK);
            else
                MAT_CLASSIFY_2D(record, &modelsOK);
            status = 0;
        }
    }
    if (records)
        MemFree(kMemCompositeApplication, records, __FILE__, __LINE__);
    if (plyIndex)
        MemFree(kMemCompositeApplication, plyIndex, __FILE__, __LINE__);
    return status;
}
