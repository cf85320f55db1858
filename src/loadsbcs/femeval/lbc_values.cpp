/*
 * Computes the values of Load/BC variables at evaluation locations, either from constants or by
 * evaluating fields on the FEM entities. LBC_EVAL_VALUES brings the entity attributes to one per
 * location and then writes one block of three reals per location for each flagged variable.
 * Field-driven variables go through the grouped functions to the scalar or vector function for one
 * group, and from there to evalField, which posts a message on failure. Component flags are both
 * read and changed on the way: -1 marks a vector component without data.
 */
#include "loadsbcs/femeval/lbc_values.h"

#include <bit>
#include <cstring>
#include <vector>

#include "db/fa/field/field_lookup.h"
#include "femeval/lbc_reports.h"
#include "fields/eval/field_eval_on_fem.h"
#include "loadsbcs/femeval/elem_loc_params.h"
#include "utilities/output/message_display.h"
#include "utilities/util/vector_math.h"

namespace {

constexpr int32_t kLbcBase = 26000000;
// Field evaluation status that postFieldFailure posts with a base of its own.
constexpr int32_t kInterrupted = 8107002;
// Compared with the field type: such a field yields all three components in one evaluation.
constexpr int32_t kVectorField = 1;
// Compared with the definition type, not with the field type.
constexpr int32_t kDiscreteField = 3;

bool isNoData(float v)
{
    return std::bit_cast<int32_t>(v) == NoDataMarker;
}

void postFieldFailure(int32_t status)
{
    // Both branches only post a message; evalField returns -1 either way.
    if (status == kInterrupted)
        msgtoformc(kInterrupted, 4, 8000000, nullptr, nullptr, 0, nullptr);
    else
        msgtoformc(status, 4, kLbcBase, nullptr, nullptr, 0, nullptr);
}

// Face numbers then edge numbers, by the first location's element code.
std::vector<int32_t> faceEdgeNumbers(int32_t n, const int32_t* subIds, const int32_t* codes)
{
    // Faces fill the first n numbers and edges the last n; the half that does not apply stays 0.
    // Sub ids 5 and 6 with an edge code give 0, 0, 5, 6. The first code speaks for the whole
    // group, so a group must not mix faces and edges.
    std::vector<int32_t> numbers(2 * size_t(n), 0);
    if (n > 0 && codes[0] == kLbcCodeFace)
        std::copy(subIds, subIds + n, numbers.begin());
    else if (n > 0 && codes[0] == kLbcCodeEdge)
        std::copy(subIds, subIds + n, numbers.begin() + n);
    return numbers;
}

// Evaluates one field with ncomp reals per location. numbers must come from faceEdgeNumbers with
// the same n, since its second half is passed on as the edge numbers.
int32_t evalField(int32_t fieldId, int32_t n, int32_t stride, int32_t ncomp, const float* points, int32_t femType,
                  const int32_t* ids, const std::vector<int32_t>& numbers, const int32_t* nodePositions,
                  const float* dynValue, float* out)
{
    const int32_t st = FIELD_EVAL_ON_FEM_E2(&fieldId, &n, &stride, &ncomp, points, &femType, ids, numbers.data(),
                                            numbers.data() + n, nodePositions, dynValue, out);
    if (st != 0) {
        postFieldFailure(st);
        return -1;
    }
    return 0;
}

int32_t fieldKinds(int32_t fieldId, int32_t* fieldType, int32_t* defnType)
{
    // The lookup fills all attributes of the field at once; only the field type and the definition
    // type go back to the caller.
    char name[64];
    int32_t object = 0, entityType = 0, entityId = 0, extrap = 0, cidType = 0, cid = 0, nvar = 0, i1 = 0, i2 = 0,
            i3 = 0, s1 = 0, s2 = 0, s3 = 0, linear = 0, nx = 0, ny = 0, nz = 0;
    return DbFGetField(fieldId, name, &object, fieldType, &entityType, &entityId, &extrap, &cidType, &cid, defnType,
                       &nvar, &i1, &i2, &i3, &s1, &s2, &s3, &linear, &nx, &ny, &nz);
}

// 123 stays, 124 and 153 to 157 are elements, others pass.
int32_t foldedType(int32_t femType)
{
    // For example 155 becomes 124, while 123 is returned unchanged.
    return femType == 124 || (femType >= 153 && femType <= 157) ? 124 : femType;
}

} // namespace

extern "C" {

void SCATTER_XYZ(const float* src, const int32_t* n, const int32_t* component, float* dst)
{
    // Writes every third real from a zero-based component and leaves the other two alone, so three
    // calls build up whole vectors. Component 1 with n = 2 sets reals 1 and 4.
    for (int32_t k = 0; k < *n; ++k)
        dst[3 * k + *component] = src[k];
}

void LBC_VEC_NODATA_FLAGS(const float* reals, int32_t* flags)
{
    // The result has the form LBC_GET_VEC_VALUES reads as component flags, where -1 keeps a
    // constant from being used.
    for (int32_t c = 0; c < 3; ++c)
        flags[c] = isNoData(reals[c]) ? -1 : 0;
}

int32_t LBC_GET_SCA_VALUES(const int32_t* n, const int32_t* stride, const float* points, const float* constant,
                           const int32_t* fieldId, const int32_t* femType, const int32_t* ids, const int32_t* subIds,
                           const int32_t* elemTypeCodes, const int32_t* nodePositions, const float* dynValue,
                           float* out)
{
    // Field id 0 stands for the constant, which then applies to all n locations and needs no
    // points or ids.
    if (*fieldId == 0) {
        std::fill(out, out + *n, *constant);
        return 0;
    }
    std::fill(out, out + *n, 0.0f);
    return evalField(*fieldId, *n, *stride, 1, points, *femType, ids, faceEdgeNumbers(*n, subIds, elemTypeCodes),
                     nodePositions, dynValue, out);
}

int32_t LBC_GET_VEC_VALUES(const int32_t* n, const int32_t* stride, const float* points, const float* constants,
                           const int32_t* fieldIds, int32_t* componentFlags, const int32_t* femType,
                           const int32_t* ids, const int32_t* subIds, const int32_t* elemTypeCodes,
                           const int32_t* nodePositions, const float* dynValue, float* out)
{
    // A component with neither a field nor a usable constant keeps this 0.
    std::fill(out, out + 3 * *n, 0.0f);
    const std::vector<int32_t> numbers = faceEdgeNumbers(*n, subIds, elemTypeCodes);
    std::vector<float> scalar(static_cast<size_t>(*n));
    // The first id may name a vector field, which supplies all three components; the other two ids
    // are then not read. Any other field type falls through to the loop over the components.
    if (fieldIds[0] != 0) {
        int32_t fieldType = 0, defnType = 0;
        if (const int32_t st = fieldKinds(fieldIds[0], &fieldType, &defnType); st != 0) {
            lbcReportCall("DB_GET_FIELD", "LBC_GET_VEC_VALUES", st);
            return -1;
        }
        if (fieldType == kVectorField) {
            if (evalField(fieldIds[0], *n, *stride, 3, points, *femType, ids, numbers, nodePositions, dynValue, out) !=
                0)
                return -1;
            // Only the first location is examined, and its result stands for the whole group.
            // Flags are set to -1 here but never cleared, so the caller has to initialize them.
            // The test on n keeps an empty output from being read.
            for (int32_t c = 0; c < 3 && *n > 0; ++c)
                if (isNoData(out[c]))
                    componentFlags[c] = -1;
            return 0;
        }
    }
    // Each component chooses its own source, so fields and constants can be mixed: ids 0, 12, 0
    // evaluate a field for the second component and take constants for the others. The flag
    // matters only where there is no field.
    for (int32_t c = 0; c < 3; ++c) {
        if (fieldIds[c] != 0) {
            if (evalField(fieldIds[c], *n, *stride, 1, points, *femType, ids, numbers, nodePositions, dynValue,
                          scalar.data()) != 0)
                return -1;
            SCATTER_XYZ(scalar.data(), n, &c, out);
        } else if (componentFlags[c] != -1) {
            for (int32_t k = 0; k < *n; ++k)
                out[3 * k + c] = constants[c];
        }
    }
    return 0;
}

int32_t LBC_GET_SCA_VALUES_N(const int32_t* groups, const int32_t* n, const int32_t* stride, const float* points,
                             const float* constants, const int32_t* fieldIds, const int32_t* femTypes,
                             const int32_t* ids, const int32_t* subIds, const int32_t* elemTypeCodes,
                             const int32_t* nodePositions, const float* dynValue, float* out)
{
    for (int32_t g = 0; g < *groups; ++g) {
        // All groups have the same n locations. Group 1 with n = 4 and stride 3 starts at location
        // 4 and at real 12 of the points, with constant 1 and field id 1.
        const size_t at = size_t(g) * size_t(*n);
        // The type of the group's first location is used for the whole group.
        const int32_t femType = foldedType(femTypes[at]);
        if (LBC_GET_SCA_VALUES(n, stride, points + at * size_t(*stride), constants + g, fieldIds + g, &femType,
                               ids + at, subIds + at, elemTypeCodes + at, nodePositions + at, dynValue,
                               out + at) != 0)
            return -1;
    }
    return 0;
}

int32_t LBC_GET_VEC_VALUES_N(const int32_t* groups, const int32_t* n, const int32_t* stride, const float* points,
                             const float* constants, const int32_t* fieldIds, const int32_t* femTypes,
                             const int32_t* ids, const int32_t* subIds, const int32_t* elemTypeCodes,
                             const int32_t* nodePositions, int32_t* componentFlags, const float* dynValue,
                             float* out)
{
    for (int32_t g = 0; g < *groups; ++g) {
        const size_t at = size_t(g) * size_t(*n);
        // As in the scalar form, one folded type serves the group; constants, field ids and flags
        // advance by 3 per group, and the output by 3 per location.
        const int32_t femType = foldedType(femTypes[at]);
        if (LBC_GET_VEC_VALUES(n, stride, points + at * size_t(*stride), constants + 3 * g, fieldIds + 3 * g,
                               componentFlags + 3 * g, &femType, ids + at, subIds + at, elemTypeCodes + at,
                               nodePositions + at, dynValue, out + 3 * at) != 0)
            return -1;
    }
    return 0;
}

int32_t LBC_EVAL_VALUES(const int32_t* nVars, const int32_t* scalarOrVector, const int32_t* /*nullVectorFlag*/,
                        int32_t* componentFlags, const int32_t* fieldIds, const float* reals, const int32_t* evalFlag,
                        const int32_t* /*regionIds*/, const int32_t* nRegions, const int32_t* entitiesPerRegion,
                        const int32_t* locationsPerEntity, const int32_t* femTypes, const int32_t* ids,
                        const int32_t* subIds, const int32_t* elemTypeCodes, const int32_t* nodePositions,
                        const float* points, const float* dynValue, float* values)
{
    int32_t entities = 0;
    for (int32_t r = 0; r < *nRegions; ++r)
        entities += entitiesPerRegion[r];
    // With one location per entity the entity arrays can be used directly, since they already
    // match the locations; the copies below are made only when some entity has two or more.
    int32_t total = 0;
    bool multi = false;
    for (int32_t e = 0; e < entities; ++e) {
        total += locationsPerEntity[e];
        multi = multi || locationsPerEntity[e] >= 2;
    }
    // Per-location copies of the entity attributes when an entity has several.
    std::vector<int32_t> perLoc;
    const int32_t *types = femTypes, *eids = ids, *subs = subIds, *codes = elemTypeCodes;
    if (multi) {
        // One buffer holds four runs of total items: types, ids, sub ids and element codes. Ids 7
        // and 9 with 2 and 1 locations give the run 7, 7, 9.
        perLoc.resize(4 * size_t(total));
        size_t h = 0;
        for (int32_t e = 0; e < entities; ++e)
            for (int32_t k = 0; k < locationsPerEntity[e]; ++k, ++h) {
                perLoc[h] = femTypes[e];
                perLoc[total + h] = ids[e];
                perLoc[2 * size_t(total) + h] = subIds[e];
                perLoc[3 * size_t(total) + h] = elemTypeCodes[e];
            }
        // These pointers stay valid to the end because perLoc is not resized again.
        types = perLoc.data();
        eids = types + total;
        subs = eids + total;
        codes = subs + total;
    }
    std::vector<float> scalar(static_cast<size_t>(total));
    // All locations are evaluated as a single group, whatever region they belong to.
    const int32_t one = 1, stride = 3, first = 0;
    float* block = values;
    for (int32_t i = 0; i < *nVars; ++i) {
        if (evalFlag[i] == 0)
            continue;
        const bool vector = scalarOrVector[i] != 0;
        const int32_t* fields = fieldIds + 3 * i;
        // A first field id below 1 selects the constants, which are copied without a look at the
        // component flags. A scalar sets only the first real of each triple and leaves the other
        // two as the caller passed them.
        if (fields[0] < 1) {
            for (int32_t k = 0; k < total; ++k)
                if (vector)
                    std::memcpy(block + 3 * k, reals + 3 * i, 3 * sizeof(float));
                else
                    block[3 * k] = reals[3 * i];
        } else if (vector) {
            if (LBC_GET_VEC_VALUES_N(&one, &total, &stride, points, reals + 3 * i, fields, types, eids, subs, codes,
                                     nodePositions, componentFlags + 3 * i, dynValue, block) != 0)
                return -1;
        } else {
            // Scalars are evaluated tightly packed and then spread to the first real of each
            // triple, so scalar and vector blocks have the same size.
            if (LBC_GET_SCA_VALUES_N(&one, &total, &stride, points, reals + 3 * i, fields, types, eids, subs, codes,
                                     nodePositions, dynValue, scalar.data()) != 0)
                return -1;
            SCATTER_XYZ(scalar.data(), &total, &first, block);
        }
        // The field was evaluated with the FEM type of the first location for all locations. For a
        // discrete field over several regions, locations of another type therefore do not keep
        // that result: with types 123, 123, 124 the three reals of the third go to
        // MathGetNoDataNull.
        if (*nRegions > 1 && fields[0] >= 1) {
            int32_t fieldType = 0, defnType = 0;
            if (fieldKinds(fields[0], &fieldType, &defnType) != 0)
                return -1;
            if (defnType == kDiscreteField)
                for (int32_t k = 0; k < total; ++k)
                    if (types[k] != types[0])
                        for (int32_t c = 0; c < 3; ++c)
                            MathGetNoDataNull(block + 3 * k + c);
        }
        // Only evaluated variables advance the block, so a skipped one leaves no gap: with flags
        // 1, 0, 1 and 4 locations the third variable starts at real 12.
        block += 3 * size_t(total);
    }
    return 0;
}

} // extern "C"
