/*
 * Recomputes the property record of one composite from plain values, with one driver for each of
 * the four composite types. Each driver checks its input, takes tracked work arrays, fetches the
 * constituents' records and hands them to the matching compute routine, which fills the caller's
 * record. The fetch has to come first, because it also sets the flags for dimensionality,
 * first-group properties and usable models that the compute step reads. The laminate and mixture
 * drivers then classify the result, while the other two return straight after the computation.
 */
#include "materials/util/comp/composite_synthesis.h"

#include "db/fa/fa_status.h"
#include "db/fa/mp/material.h"
#include "materials/hal/halpin_tsai.h"
#include "materials/lam/classical_lamination.h"
#include "materials/mix/mixture_synthesis.h"
#include "materials/sfc/short_fibre.h"
#include "materials/util/comp/composite_update.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/ply_props.h"
#include "materials/util/comp/tracked_array.h"
#include "materials/util/material_classify.h"
#include "materials/util/material_matrix.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kSevInfo = 3;

} // namespace

int32_t MatLamSynthCompositeProps(int32_t compositeId, int32_t materialType, const int32_t* plyIds, int32_t p,
                                  const int32_t* distinctIds, int32_t m, float h, const float* thicknesses,
                                  const float* angles, float offset, float* record)
{
    if (materialType != 1)
        return 1;
    // Only a negative thickness is refused, with a message naming the ply and the laminate; a ply
    // of thickness 0 goes on to the computation.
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
    // Properties are kept once per distinct material, and plyIndex links each ply to its record.
    // Five plies of two materials need 2 x 120 = 240 words and five indices.
    TrackedArray<float> records(kMatRecordWords * m);
    TrackedArray<int32_t> plyIndex(p);
    if (!records.p || !plyIndex.p)
        return kDbNoMemory;
    int32_t all3D = 1, anyGroup1 = 0, modelsOK = 1, anyFieldStiffness = 0;
    // The left side of the || must run first: it fills records, plyIndex and the flags that the
    // lamination step reads. If it fails, the computation is skipped.
    if (MAT_LAM_GET_PLY_PROPS_BY_ID(distinctIds, &m, plyIds, &p, records.p, plyIndex.p, &all3D, &anyGroup1,
                                    &modelsOK, &anyFieldStiffness) != 0 ||
        MAT_LAM_COMPUTE(plyIndex.p, thicknesses, angles, &p, &h, &offset, records.p, &all3D, &anyGroup1, &modelsOK,
                        &anyFieldStiffness, record) != 0)
        return 1;
    // Only the unsetting of the coupling words matters here.
    if (all3D == 1)
        MAT_CLASSIFY_3D(record, &modelsOK);
    else
        MAT_CLASSIFY_2D(record, &modelsOK);
    return 0;
}

int32_t MatMixSynthCompositeProps(int32_t, int32_t materialType, const int32_t* componentIds, int32_t count,
                                  const int32_t* distinctIds, int32_t m, const float* fractions,
                                  const float* orientations, float* record)
{
    if (materialType != 2 || m <= 0)
        return 1;
    // As for a laminate, the records are shared by components of the same material, and map leads
    // from each component to its record.
    TrackedArray<float> records(kMatRecordWords * m);
    TrackedArray<int32_t> map(count);
    if (!records.p || !map.p)
        return kDbNoMemory;
    if (count <= 0)
        return 1;
    int32_t anyGroup1 = 0, modelsOK = 1, anyFieldStiffness = 0;
    if (MAT_MIX_GET_CONSTITUENTS(distinctIds, &m, componentIds, &count, records.p, map.p,
                                 &anyGroup1, &modelsOK, &anyFieldStiffness) != 0 ||
        MAT_MIX_COMPUTE(map.p, fractions, orientations, &count, records.p, &anyGroup1,
                        &modelsOK, &anyFieldStiffness, record) != 0)
        return 1;
    // A mixture is classified as 3D without a test, unlike a laminate, which may be planar.
    MAT_CLASSIFY_3D(record, &modelsOK);
    return 0;
}

int32_t MatHalSynthCompositeProps(int32_t, int32_t materialType, int32_t fibreId, int32_t matrixId, int32_t code,
                                  int32_t theory, int32_t override, float fibreFraction, float matrixFraction,
                                  const float* aspectRatios, float* factors, float* record)
{
    // Codes outside 1 to 5 name no reinforcement.
    if (materialType != 3 || code < 1 || code > 5)
        return 1;
    // The fractions are checked before any database access or allocation, so a bad pair costs
    // nothing and leaves the record as it was.
    if (MAT_HAL_CHECK_FRACTIONS(&fibreFraction, &matrixFraction) != 0)
        return 1;
    char fibre[kMaterialNameBuffer] = {}, matrix[kMaterialNameBuffer] = {};
    if (int32_t st = DbGetMaterialNameById(fibreId, fibre); st != 0)
        return st;
    if (int32_t st = DbGetMaterialNameById(matrixId, matrix); st != 0)
        return st;
    // One block holds both records and one extra word: the fibre at offset 0, the matrix at 120
    // and the matrix Poisson ratio at 240, which makes 241 words.
    TrackedArray<float> block(2 * kMatRecordWords + 1);
    if (!block.p)
        return kDbNoMemory;
    float* fibreRecord = block.p;
    float* matrixRecord = fibreRecord + kMatRecordWords;
    float* nuMatrix = matrixRecord + kMatRecordWords;
    const int32_t fibreLength = static_cast<int32_t>(std::strlen(fibre));
    const int32_t matrixLength = static_cast<int32_t>(std::strlen(matrix));
    char fibreOut[kMatNameLength], matrixOut[kMatNameLength];
    int32_t fibreOutLength = 0, matrixOutLength = 0, fibreGroup1 = 0, matrixGroup1 = 0, modelsOK = 1,
            anyFieldStiffness = 0;
    if (MAT_HAL_GET_CONSTITUENTS(fibre, &fibreLength, matrix, &matrixLength, &code, fibreOut, &fibreOutLength,
                                 matrixOut, &matrixOutLength, fibreRecord, matrixRecord, &fibreGroup1,
                                 &matrixGroup1, &modelsOK, &anyFieldStiffness) != 0)
        return 1;
    // Without an override the nine factors are computed from the matrix Poisson ratio and written
    // into the caller's array, replacing what it held. This must follow the fetch, which fills
    // matrixRecord. With an override the ratio is not set and the factors are used as passed in.
    if (override == 0) {
        *nuMatrix = matrixRecord[6];
        if (MAT_HAL_XI_FACTORS(&code, &fibreFraction, &theory, aspectRatios, nuMatrix, factors) != 0)
            return 1;
    }
    return MAT_HAL_COMPUTE(&code, &fibreFraction, &matrixFraction, &theory, factors, fibreRecord, matrixRecord,
                           &fibreGroup1, &matrixGroup1, &modelsOK, &anyFieldStiffness, record);
}

int32_t MatSfcSynthCompositeProps(int32_t, int32_t materialType, int32_t unimatId, int32_t dimensions,
                                  int32_t iterations, float thetaAv, float sigTheta, float phiAv, float sigPhi,
                                  float rho, float* record)
{
    if (materialType != 4)
        return 1;
    char name[kMaterialNameBuffer] = {};
    if (int32_t st = DbGetMaterialNameById(unimatId, name); st != 0)
        return st;
    TrackedArray<float> unimat(kMatRecordWords);
    if (!unimat.p)
        return kDbNoMemory;
    // The by-reference routines take a name with its length, so the terminated database name is
    // measured here.
    const int32_t length = static_cast<int32_t>(std::strlen(name));
    char nameOut[kMatNameLength];
    int32_t lengthOut = 0, is3D = 1, anyGroup1 = 0, modelsOK = 1, anyFieldStiffness = 0;
    if (MAT_SFC_GET_UNIMAT(name, &length, &dimensions, unimat.p, nameOut, &lengthOut, &is3D, &anyGroup1,
                           &modelsOK, &anyFieldStiffness) != 0)
        return 1;
    const float* u = unimat.p;
    // Starting from 1 makes an unsupported number of angles fail, since that branch calls no
    // averaging routine.
    int32_t st = 1;
    // The planar test comes before the number of angles: a planar unimat with two angles was
    // already refused by the fetch, and phiAv, sigPhi and rho have no part in this average.
    if (is3D == 0)
        st = MAT_SFC_AVERAGE_PLANAR(&thetaAv, &sigTheta, &iterations, u, &anyGroup1, &modelsOK, &anyFieldStiffness,
                                    record);
    else if (dimensions == 1)
        st = MAT_SFC_AVERAGE_1D(&thetaAv, &sigTheta, &iterations, u, &anyGroup1, &modelsOK, &anyFieldStiffness,
                                record);
    else if (dimensions == 2)
        st = MAT_SFC_AVERAGE_2D(&thetaAv, &phiAv, &sigTheta, &sigPhi, &rho, &iterations, u, &anyGroup1, &modelsOK,
                                &anyFieldStiffness, record);
    else {
        std::printf("MatSfcSynthCompositeProps: Unsupported unimat dimension\n");
        std::fflush(stdout);
    }
    // Any non-zero averaging status is reduced to 1, so it cannot be taken for a database or
    // memory status.
    return st == 0 ? 0 : 1;
}
