/*
 * Computes the record of a rule-of-mixtures composite from the records of its constituents. A
 * caller first fetches the distinct constituents by id or by name, which also yields the map from
 * components to records and the model flags that MAT_MIX_COMPUTE needs. Both ways end in fetch,
 * the one by name after turning the names into ids. The compute step rotates each component's
 * terms, sums them by fraction and gets the expansion words from the compliance of the summed
 * stiffness.
 */
#include "materials/mix/mixture_synthesis.h"

#include "db/fa/fa_status.h"
#include "db/fa/mp/material.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/named_constituent.h"
#include "materials/util/comp/pool_arrays.h"
#include "materials/util/comp/ply_props.h"
#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"
#include "materials/util/stiffness_terms.h"
#include "utilities/strings/padded_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kSevError = 4;
constexpr int32_t kName = kMatNameLength;

using matrec::at;

int32_t failed(int32_t status)
{
    matShowNamed(status, kSevError, nullptr, 0);
    return 1;
}

// The same flags, modelsOK and anyFieldStiffness go through every read, so the model check after
// the loop judges the constituents together. The first failed read ends the fetch before the map
// is touched.
int32_t fetch(const int32_t* readIds, int32_t n, const int32_t* mapIds, int32_t m, float* records, int32_t* map,
              int32_t* anyGroup1, int32_t* modelsOK, int32_t* anyFieldStiffness)
{
    ConstituentModelFlags flags;
    *modelsOK = 1;
    *anyGroup1 = 0;
    *anyFieldStiffness = 0;
    for (int32_t k = 0; k < n; ++k) {
        bool is2D = false;
        // The read that failed filled no name: the field stays blank.
        if (matConstituentRecordById(readIds[k], kMsgConstituentMissing, nullptr, kMsgMix2DConstituent, &flags,
                                     modelsOK, anyFieldStiffness, records + static_cast<int64_t>(k) * kMatRecordWords,
                                     &is2D) != 0)
            return 1;
    }
    if (MAT_CHECK_CONSTITUENT_MODELS(&flags.allGroup1, &flags.noGroup1, &flags.allCode10, &flags.noCode10, modelsOK,
                                     anyGroup1) != 0)
        return 1;
    for (int32_t i = 0; i < m; ++i) {
        // Map entries count from 1: readIds {7, 9} with mapIds {9, 7, 9} give {2, 1, 2}. Of equal
        // ids in readIds the first one is taken.
        const int32_t* at = std::find(readIds, readIds + n, mapIds[i]);
        if (at != readIds + n)
            map[i] = static_cast<int32_t>(at - readIds) + 1;
    }
    return 0;
}

} // namespace

extern "C" {

int32_t MAT_MIX_GET_CONSTITUENTS(const int32_t* readIds, const int32_t* n, const int32_t* mapIds, const int32_t* m,
                                 float* records, int32_t* map, int32_t* anyGroup1, int32_t* modelsOK,
                                 int32_t* anyFieldStiffness)
{
    return fetch(readIds, *n, mapIds, *m, records, map, anyGroup1, modelsOK, anyFieldStiffness);
}

int32_t MAT_MIX_GET_CONSTITUENTS_BY_NAME(const char* readNames, const int32_t* readLength, const int32_t* n,
                                         const char* mapNames, const int32_t* mapLength, const int32_t* m,
                                         float* records, int32_t* map, int32_t* anyGroup1, int32_t* modelsOK,
                                         int32_t* anyFieldStiffness)
{
    // Counts below 1 are refused without a message, before anything is allocated.
    if (*n < 1 || *m < 1)
        return 1;
    const int32_t size = *n + *m, zero = 1;
    int64_t index = 0;
    MEM_ALLOC_WORDS(&size, &zero, &index);
    if (index == 0) {
        matShowNamed(kMsgMixNoIdArray, kSevError, nullptr, 0);
        return 1;
    }
    // One block serves both lists: the first n ids name the records to read, the m after them the
    // components.
    int32_t* ids = matpool::ints(index);
    int32_t status = 0;
    // A failure sets status instead of returning, so that the block is still freed below. With n 2
    // and m 3, k 0 and 1 take readNames, and k 2 to 4 take entries 0 to 2 of mapNames.
    for (int32_t k = 0; k < *n + *m && status == 0; ++k) {
        const int32_t length = k < *n ? *readLength : *mapLength;
        const char* text = k < *n ? readNames + static_cast<int64_t>(k) * length
                                  : mapNames + static_cast<int64_t>(k - *n) * length;
        char name[kName + 1];
        utlFStrToCStr(length, kName, text, name);
        const int32_t st = DbFGetMaterialIdFromName(name, &ids[k]);
        if (st == kDbMaterialNotFound) {
            matShowNamed(kMsgConstituentMissing, kSevError, text, length);
            status = 1;
        } else if (st != 0) {
            status = failed(st);
        }
    }
    if (status == 0)
        status = fetch(ids, *n, ids + *n, *m, records, map, anyGroup1, modelsOK, anyFieldStiffness);
    MEM_FREE_WORDS(&index);
    return status;
}

// The sums are not divided by the total of the fractions, so these must add up to 1 for a true
// average.
int32_t MAT_MIX_COMPUTE(const int32_t* map, const float* fractions, const float* angles, const int32_t* m,
                        const float* records, const int32_t* anyGroup1, const int32_t* modelsOK,
                        const int32_t* anyFieldStiffness, float* result)
{
    matrec::setUnset(result, 1, kMatRecordWords);
    at(result, 40) = static_cast<float>(*m);
    // Word 1 comes from the first record, which need not be the one the first component uses.
    at(result, 1) = at(records, 1);
    if (*modelsOK == 0)
        return 0;

    float sumC[21] = {}, sumThermal[6] = {}, sumMoisture[6] = {}, sumK[6] = {};
    float mass = 0.0f, heat = 0.0f, word30 = 0.0f;
    bool allDensities = true;
    for (int32_t i = 0; i < *m; ++i) {
        const float* r = records + static_cast<int64_t>(map[i] - 1) * kMatRecordWords;
        const float f = fractions[i];
        float a[9], c[36], k[9];
        MAT_ROT_MATRIX_3D(a, &angles[3 * i], &angles[3 * i + 1], &angles[3 * i + 2]);
        MAT_UNPACK_SYM6(c, matrec::from(r, 54));
        MAT_UNPACK_SYM3(k, matrec::from(r, 17));
        matterms::Rotated rotated;
        matterms::rotate(c, matrec::from(r, 24), matrec::from(r, 42), k, a, &rotated);
        for (int32_t j = 0; j < 21; ++j)
            sumC[j] += f * rotated.c[j];
        for (int32_t j = 0; j < 6; ++j) {
            sumThermal[j] += f * rotated.thermal[j];
            sumMoisture[j] += f * rotated.moisture[j];
            sumK[j] += f * rotated.k[j];
        }
        float rho = at(r, 16);
        // The 1 never reaches the result: a single component without a positive density makes
        // words 16 and 23 of the composite 0.
        if (!(rho > 0.0f)) {
            rho = 1.0f;
            allDensities = false;
        }
        mass += f * rho;
        word30 += f * at(r, 30);
        // Specific heat is weighted by mass, not by volume. Halves with densities 1 and 3 and
        // heats 2 and 4 give mass 2 and heat 7, so word 23 becomes 3.5 rather than 3.
        heat += rho * f * at(r, 23);
    }

    // fromStiffness works on the result record, so the summed stiffness has to be in place first.
    std::copy_n(sumC, 21, &at(result, 54));
    float compliance[36];
    const matterms::Derived d = matterms::fromStiffness(result, true, compliance);
    // Compliance times summed stress gives the expansion. In one dimension, halves of stiffness
    // 100 and 10 with expansions 1 and 10 sum to stress 100 and stiffness 55, hence about 1.82 and
    // not the plain mean 5.5.
    if (d.compliance) {
        matterms::apply6(compliance, sumThermal, &at(result, 24));
        matterms::apply6(compliance, sumMoisture, &at(result, 42));
    }
    std::copy_n(sumK, 6, &at(result, 17));
    at(result, 16) = allDensities ? mass : 0.0f;
    at(result, 23) = allDensities ? heat / mass : 0.0f;
    at(result, 30) = word30;
    matterms::reportUnusable(result, *anyGroup1, d.valid, *anyFieldStiffness);
    return 0;
}

} // extern "C"
