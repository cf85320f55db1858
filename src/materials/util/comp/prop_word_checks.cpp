/*
 * Turns loose property entries into a full property record, and a record back into entries.
 * checkWords spreads the entries over a local record and a parallel array of field ids, runs the
 * constituent walk if a composite kind is given, calls the check that fits the directionality,
 * posts its findings and only then overwrites the caller's values. The two exported checks differ
 * just in whether a composite kind reaches it. MAT_WRITE_PROP_VALUES goes the other way: it
 * gathers the defined words for the database and gives back the caller's work array on both of its
 * ways out.
 */
#include "materials/util/comp/prop_word_checks.h"

#include "db/fa/mp/material_prop_values.h"
#include "materials/util/bad_constant_report.h"
#include "materials/util/comp/constituent_walk.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/pool_arrays.h"
#include "materials/util/directionality_checks.h"
#include "materials/util/record_words.h"
#include "utilities/output/message_display.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr int32_t kSevWarning = 2;
constexpr int32_t kSevInfo = 3;
constexpr int32_t kSevError = 4;

using DirectionalityCheck = int32_t (*)(float*, const int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                        int32_t*);
// Indexed by directionality - 1, so the order matters: 2 picks the orthotropic check and 4 its 2D
// counterpart.
constexpr DirectionalityCheck kChecks[5] = {MAT_CHECK_ISO_PROPS, MAT_CHECK_ORTHO_PROPS, MAT_CHECK_ANISO_PROPS,
                                            MAT_CHECK_2D_ORTHO_PROPS, MAT_CHECK_2D_ANISO_PROPS};

// The check with the constituent walk when kind is given.
int32_t checkWords(const char* name, int32_t nameLength, int32_t directionality, const int32_t* wordIds,
                   const int32_t* fieldIds, int32_t n, bool report, bool group1, float* values,
                   const int32_t* compositeKind, int32_t* fieldStiffness, int32_t* fieldReference)
{
    // The work is done in these local arrays, so an early return leaves the caller's values and
    // flags as they were. Words start as unset rather than 0 because the checks count a constant
    // as missing by that mark.
    float record[kMatRecordWords];
    int32_t fields[kMatRecordWords];
    matrec::setUnset(record, 1, kMatRecordWords);
    std::fill(std::begin(fields), std::end(fields), UnsetMarker);

    int32_t fieldCount = 0;
    // When a word id occurs twice the last entry wins. Value 10 and then field 7 for word 2 leave
    // the word unset with fields[1] = 7; in the reverse order the value stays and the field is
    // dropped.
    for (int32_t j = 0; j < n; ++j) {
        const int32_t w = wordIds[j];
        if (w < 1 || w > kMatRecordWords)
            continue;
        if (fieldIds[j] < 1) {
            matrec::at(record, w) = values[j];
            fields[w - 1] = UnsetMarker;
        } else {
            // Kept as a reference; no field is evaluated here.
            matrec::setUnset(record, w);
            fields[w - 1] = fieldIds[j];
            ++fieldCount;
        }
    }
    if (fieldCount > 0)
        matShowNamed(kMsgFieldGivenWords, kSevInfo, name, nameLength);

    // With a null kind the walk is skipped and both flags stay 0.
    int32_t constituentStiffness = 0, constituentReference = 0;
    if (compositeKind &&
        MAT_COMP_CHECK(name, &nameLength, &directionality, compositeKind, record, &constituentStiffness,
                       &constituentReference) != 0)
        return 1;

    // The field ids are integers, but the test only asks whether a word is unset, so it serves
    // this array too. It catches fields on words 1, 16, 23 and 30, which none of the five checks
    // counts.
    int32_t scalarField = 0;
    MAT_ANY_SET(fields, &scalarField);

    // Has to come before the table lookup, which has entries for 1 to 5 only.
    if (directionality < 1 || directionality > 5) {
        matShowNamed(kMsgBadDirectionality, kSevError, name, nameLength);
        return 1;
    }
    int32_t kind = 0, index = 0, stiffnessFields = 0, thermalFields = 0, moistureFields = 0, conductivityFields = 0;
    const int32_t result = kChecks[directionality - 1](record, fields, &kind, &index, &stiffnessFields,
                                                       &thermalFields, &moistureFields, &conductivityFields);

    const int32_t stiffness = stiffnessFields > 0 || constituentStiffness != 0 ? 1 : 0;
    // Wider than the stiffness flag: a field on a thermal, moisture, conductivity or scalar word
    // sets this one alone.
    const int32_t reference = stiffnessFields > 0 || thermalFields > 0 || moistureFields > 0 ||
                                      conductivityFields > 0 || scalarField != 0 || constituentReference != 0
                                  ? 1
                                  : 0;
    // An incomplete group is reported even when fields are involved, since a field counts as
    // given. The two warnings are held back when the stiffness comes from a field, because the
    // record then lacks the numbers to judge it by.
    if (report) {
        if (result == kMatCheckIncomplete)
            MAT_REPORT_BAD_CONSTANT(name, &nameLength, &directionality, &kind, &index);
        else if (result == kMatCheckNoStiffness && group1 && stiffness == 0)
            matShowNamed(kMsgNoStiffness, kSevWarning, name, nameLength);
        else if (result == kMatCheckInvalid && stiffness == 0)
            matShowNamed(kMsgUnusableStiffness, kSevWarning, name, nameLength);
    }

    // Only now may unset words become 0; before the check they would have passed for given
    // constants.
    for (int32_t w = 1; w <= kMatRecordWords; ++w)
        if (!matrec::defined(record, w))
            matrec::at(record, w) = 0.0f;
    std::memcpy(values, record, sizeof record);
    *fieldStiffness = stiffness;
    *fieldReference = reference;
    // An incomplete or unusable material also ends here with 0, so the check's verdict reaches the
    // user only through the messages above.
    return 0;
}

// Sets the status on failure and never resets it, so an earlier database error survives a good
// release.
void releaseWork(int32_t number, int32_t* status)
{
    if (!matpool::releaseWords(number))
        *status = 1;
}

} // namespace

extern "C" {

int32_t MAT_CHECK_PROP_WORDS(const char* name, const int32_t* nameLength, const int32_t* directionality,
                             const int32_t* wordIds, const int32_t* fieldIds, const int32_t* n,
                             const int32_t* report, const int32_t* group1, float* values,
                             const int32_t* compositeKind, int32_t* fieldStiffness, int32_t* fieldReference)
{
    return checkWords(name, *nameLength, *directionality, wordIds, fieldIds, *n, *report != 0, *group1 != 0, values,
                      compositeKind, fieldStiffness, fieldReference);
}

int32_t MAT_CHECK_PROP_WORDS_FLAT(const char* name, const int32_t* nameLength, const int32_t* directionality,
                                  const int32_t* wordIds, const int32_t* fieldIds, const int32_t* n,
                                  const int32_t* report, const int32_t* group1, float* values,
                                  int32_t* fieldStiffness, int32_t* fieldReference)
{
    return checkWords(name, *nameLength, *directionality, wordIds, fieldIds, *n, *report != 0, *group1 != 0, values,
                      nullptr, fieldStiffness, fieldReference);
}

void MAT_ANY_SET(const void* record, int32_t* flag)
{
    const auto* words = static_cast<const float*>(record);
    *flag = 0;
    // These four words are single values outside the stiffness, thermal, moisture and conductivity
    // groups.
    for (int32_t w : {1, 16, 23, 30})
        if (matrec::defined(words, w)) {
            *flag = 1;
            return;
        }
}

int32_t MAT_WRITE_PROP_VALUES(const int32_t* materialId, const float* record, const int32_t* count,
                              int32_t* workNumber, int32_t* wordIds, int32_t* fieldIds, float* values,
                              const char* action, const int32_t* actionLength)
{
    int32_t status = 0;
    const bool create = matActionIs(action, *actionLength, "Create");
    if (!create && !matActionIs(action, *actionLength, "Modify")) {
        matShowBadAction();
        releaseWork(*workNumber, &status);
        return 1;
    }
    // The caller's count sizes the arrays: never more entries than that.
    int32_t k = 0;
    // Words are taken in ascending order until count is reached: with count 3 and words 2, 5, 8
    // and 14 defined, word 14 is not written.
    for (int32_t w = 1; w <= kMatRecordWords && k < *count; ++w) {
        if (!matrec::defined(record, w))
            continue;
        wordIds[k] = w;
        // Id 0 marks a plain value; checkWords reads an id below 1 the same way.
        fieldIds[k] = 0;
        values[k] = matrec::at(record, w);
        ++k;
    }
    const int32_t db = create ? DbCreateMaterialPropValue(*materialId, wordIds, fieldIds, values, k)
                              : DbModifyMaterialPropValue(*materialId, wordIds, fieldIds, values, k);
    // The database status doubles as the number of the message shown.
    if (db != 0) {
        matShowNamed(db, kSevError, nullptr, 0);
        status = 1;
    }
    // The release waits until the database call is done, because the three arrays lie in this work
    // array. The caller must not use them afterwards.
    releaseWork(*workNumber, &status);
    return status;
}

} // extern "C"
