/*
 * Builds the 120-word property records of a laminate's distinct materials and tells each ply which
 * record is its own. The fetch by name first turns names into ids; from there both fetches run the
 * same steps. For each material matConstituentRecordById reads the header, and
 * MAT_GET_CONSTITUENT_PROPS examines the constitutive models and property values. The model flags
 * and modelsOK carry over from one material to the next, and MAT_CHECK_CONSTITUENT_MODELS asks
 * about mixtures only after the last one.
 */
#include "materials/util/comp/ply_props.h"

#include "db/fa/fa_status.h"
#include "db/fa/mp/constitutive_models.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/pool_arrays.h"
#include "materials/util/comp/prop_word_checks.h"
#include "materials/util/material_matrix.h"
#include "utilities/output/message_display.h"
#include "utilities/strings/padded_text.h"
#include "utilities/util/array_ops.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSevWarning = 2;
constexpr int32_t kSevInfo = 3;
constexpr int32_t kSevError = 4;
constexpr int32_t kSevNote = 7;
constexpr int32_t kSevQuestion = 517;
constexpr int32_t kName = kMatNameLength;
constexpr int32_t kDescription = 2500;

void clearRecord(float* record)
{
    std::fill(record, record + kMatRecordWords, 0.0f);
}

// A failed database read shown as its own status.
int32_t failed(int32_t status)
{
    matShowNamed(status, kSevError, nullptr, 0);
    return 1;
}

int32_t missing(const char* name)
{
    matShowNamed(kMsgPlyMaterialMissing, kSevError, name, name ? kName : 0);
    return 1;
}

std::string textOf(const char* name)
{
    char text[kName + 1];
    utlFStrToCStr(kName, kName, name, text);
    return text;
}

// Steps shared by both fetches once every material id is known; names (m
// entries) and plyNames (p entries) are null for the fetch by id.
int32_t fetch(const int32_t* ids, int32_t m, const int32_t* plyIds, int32_t p, const char* names, const char* plyNames,
              float* records, int32_t* plyIndex, int32_t* all3D, int32_t* anyGroup1, int32_t* modelsOK,
              int32_t* anyFieldStiffness)
{
    ConstituentModelFlags flags;
    *modelsOK = 1;
    *anyFieldStiffness = 0;
    *anyGroup1 = 0;
    // The three results above are set first because the calls below change them in one direction
    // at most: modelsOK goes from 1 to 0, anyFieldStiffness from 0 to 1, and anyGroup1 is not
    // written at all once modelsOK is 0.
    int32_t count2D = 0;
    for (int32_t k = 0; k < m; ++k) {
        bool is2D = false;
        if (matConstituentRecordById(ids[k], kMsgPlyMaterialMissing,
                                     names ? names + static_cast<int64_t>(k) * kName : nullptr, 0, &flags, modelsOK,
                                     anyFieldStiffness, records + static_cast<int64_t>(k) * kMatRecordWords,
                                     &is2D) != 0)
            return 1;
        count2D += is2D ? 1 : 0;
    }
    if (MAT_CHECK_CONSTITUENT_MODELS(&flags.allGroup1, &flags.noGroup1, &flags.allCode10, &flags.noCode10, modelsOK,
                                     anyGroup1) != 0)
        return 1;
    *all3D = count2D > 0 ? 0 : 1;
    // The note is for a real mixture only. With 1 of 3 materials 2D the integers are 1 and 3 and
    // the verb is "is"; with all 3 of them 2D nothing is shown, though all3D is 0.
    if (count2D > 0 && count2D != m) {
        const int32_t ints[2] = {count2D, m};
        char verb[kName];
        utlCStrToFStr(kName, count2D == 1 ? "is" : "are", verb);
        msgtoformfc(kMsgSome2DPlies, kSevNote, kMatMessageBase, ints, nullptr, verb, kName);
    }
    for (int32_t l = 0; l < p; ++l) {
        // The stored index counts from 1: with ids 12 and 7, a ply of material 7 gets 2, and its
        // record starts 120 words into records.
        const int32_t* at = std::find(ids, ids + m, plyIds[l]);
        // A ply whose material is not among the distinct ones has no record.
        if (at == ids + m)
            return missing(plyNames ? plyNames + static_cast<int64_t>(l) * kName : nullptr);
        plyIndex[l] = static_cast<int32_t>(at - ids) + 1;
    }
    return 0;
}

} // namespace

// Status 0 does not promise a filled record: if modelsOK is 0 on entry or becomes 0 in the call,
// the record is all zeros.
int32_t matConstituentRecordById(int32_t id, int32_t missingCode, const char* missingName, int32_t reject2DCode,
                                 ConstituentModelFlags* flags, int32_t* modelsOK, int32_t* anyFieldStiffness,
                                 float* record, bool* is2D)
{
    char name[kName + 1] = {}, description[kDescription + 1];
    int32_t category = 0, linearity = 0, directionality = 0, type = 0, hasValues = 0;
    const int32_t st = DbFGetMaterial(id, kName + 1, name, &category, &linearity, &directionality, kDescription + 1,
                                      description, &type, &hasValues);
    if (st == kDbMaterialNotFound) {
        matShowNamed(missingCode, kSevError, missingName, missingName ? kName : 0);
        return 1;
    }
    if (st != 0)
        return failed(st);
    // The calls below take the name as a 32-character field with its width, so it is padded in
    // place first.
    stringblankpad(name, kName);
    *is2D = directionality == 4 || directionality == 5;
    // A reject2DCode of 0 accepts a 2D material and leaves it to the caller to act on is2D.
    if (*is2D && reject2DCode != 0) {
        matShowNamed(reject2DCode, kSevError, name, kName);
        return 1;
    }
    const int32_t width = kName;
    int32_t fieldStiffness = 0;
    if (MAT_GET_CONSTITUENT_PROPS(&id, name, &width, &directionality, &type, &hasValues, &flags->allGroup1,
                                  &flags->noGroup1, &flags->allCode10, &flags->noCode10, modelsOK, &fieldStiffness,
                                  record) != 0)
        return 1;
    // Only raised here, not cleared, so one such material among many is remembered; the caller has
    // to set it to 0 before the first call.
    if (fieldStiffness != 0)
        *anyFieldStiffness = 1;
    return 0;
}

extern "C" {

int32_t MAT_LAM_GET_PLY_PROPS(const char* names, const int32_t* m, const char* plyNames, const int32_t* p,
                              float* records, int32_t* plyIndex, int32_t* all3D, int32_t* anyGroup1,
                              int32_t* modelsOK, int32_t* anyFieldStiffness)
{
    if (*m < 1 || *p < 1)
        return 1;
    // One block holds both id lists, the distinct materials first. With m = 2 and p = 4, ids 0 and
    // 1 are the materials and ids 2 to 5 the plies.
    const int32_t size = *m + *p + 1, zero = 1;
    int64_t index = 0;
    if (MEM_ALLOC_WORDS(&size, &zero, &index) != 0)
        return 1;
    int32_t* ids = matpool::ints(index);
    int32_t status = 0;
    // Ends at the first name that fails, so a single message is shown, and the block is still
    // freed below.
    for (int32_t k = 0; k < *m + *p && status == 0; ++k) {
        const char* name = k < *m ? names + static_cast<int64_t>(k) * kName
                                  : plyNames + static_cast<int64_t>(k - *m) * kName;
        const int32_t st = DbFGetMaterialIdFromName(textOf(name).c_str(), &ids[k]);
        if (st == kDbMaterialNotFound)
            status = missing(name);
        else if (st != 0)
            status = failed(st);
    }
    if (status == 0)
        status = fetch(ids, *m, ids + *m, *p, names, plyNames, records, plyIndex, all3D, anyGroup1, modelsOK,
                       anyFieldStiffness);
    MEM_FREE_WORDS(&index);
    return status;
}

// There are no names to quote on this path, so a material that cannot be found is reported with a
// blank name field.
int32_t MAT_LAM_GET_PLY_PROPS_BY_ID(const int32_t* ids, const int32_t* m, const int32_t* plyIds, const int32_t* p,
                                    float* records, int32_t* plyIndex, int32_t* all3D, int32_t* anyGroup1,
                                    int32_t* modelsOK, int32_t* anyFieldStiffness)
{
    if (*m < 1 || *p < 1)
        return 1;
    return fetch(ids, *m, plyIds, *p, nullptr, nullptr, records, plyIndex, all3D, anyGroup1, modelsOK,
                 anyFieldStiffness);
}

int32_t MAT_GET_CONSTITUENT_PROPS(const int32_t* materialId, const char* name, const int32_t* nameLength,
                                  const int32_t* directionality, const int32_t* materialType,
                                  const int32_t* hasValues, int32_t* allGroup1, int32_t* noGroup1,
                                  int32_t* allCode10, int32_t* noCode10, int32_t* modelsOK, int32_t* fieldStiffness,
                                  float* record)
{
    *fieldStiffness = 0;
    // The warning comes once. The first material without values clears modelsOK, and later
    // materials get a zero record without a message. Records filled earlier in the same fetch stay
    // as they are.
    if (*hasValues == 0) {
        if (*modelsOK != 0) {
            matShowNamed(kMsgNoPropValues, kSevWarning, name, *nameLength);
            *modelsOK = 0;
        }
        clearRecord(record);
        return 0;
    }
    if (*modelsOK == 0) {
        clearRecord(record);
        return 0;
    }

    int32_t models = 0;
    if (int32_t st = DbCountMatlConstModelDefns(*materialId, &models); st != 0)
        return failed(st);
    // Having no models at all is an error that stops the fetch, while having models but no usable
    // one only draws the warning further down.
    if (models <= 0) {
        matShowNamed(kMsgNoModels, kSevError, name, *nameLength);
        return 1;
    }
    int32_t number = 0;
    int64_t index = 0;
    if (!matpool::pushWords(models, &number, &index))
        return 1;
    int32_t group1 = 0, code10 = 0;
    const int32_t st = DbGetMatlConstModelDefns(*materialId, matpool::ints(index));
    if (st == 0)
        utlcodeclassify(matpool::ints(index), &models, &group1, &code10);
    // Released before the status is tested, so a failed read does not leave the array on the
    // stack.
    matpool::releaseWords(number);
    if (st != 0)
        return failed(st);
    // A material can only clear these flags. If one has a group 1 model and the next has none, the
    // first clears noGroup1 and the second allGroup1; both at 0 is how the later check recognises
    // a mixture. The code 10 pair works the same way.
    if (group1 != 0)
        *noGroup1 = 0;
    else
        *allGroup1 = 0;
    if (code10 != 0)
        *noCode10 = 0;
    else
        *allCode10 = 0;
    // Both "all" flags have just been cleared for this material, but that raises no mixture
    // question, because modelsOK at 0 makes the later check return at once.
    if (group1 == 0 && code10 == 0) {
        matShowNamed(kMsgNoUsableModel, kSevWarning, name, *nameLength);
        *modelsOK = 0;
        clearRecord(record);
        return 0;
    }

    int32_t n = 0;
    if (int32_t c = DbCountMaterialPropValues(*materialId, &n); c != 0)
        return failed(c);
    std::vector<int32_t> wordIds(static_cast<std::size_t>(n)), fieldIds(static_cast<std::size_t>(n));
    // Sized for a whole record even when fewer values are stored, since 120 words are copied out
    // below. With n = 30 the last 90 words start at 0.
    std::vector<float> values(static_cast<std::size_t>(std::max(n, kMatRecordWords)));
    if (int32_t r = DbGetMaterialPropValues(*materialId, wordIds.data(), fieldIds.data(), values.data()); r != 0)
        return failed(r);
    const int32_t report = 1;
    int32_t fieldReference = 0;
    if (MAT_CHECK_PROP_WORDS(name, nameLength, directionality, wordIds.data(), fieldIds.data(), &n, &report,
                             &group1, values.data(), materialType, fieldStiffness, &fieldReference) != 0)
        return 1;
    std::memcpy(record, values.data(), sizeof(float) * kMatRecordWords);
    // For information only; the status stays 0 and the record is used as it is.
    if (fieldReference != 0)
        matShowNamed(kMsgFieldGivenWords, kSevInfo, name, *nameLength);
    return 0;
}

// anyGroup1 is written only while modelsOK is nonzero, so callers set it beforehand. An answer
// other than 1 to a question gives status 1, and the second question is put only if the first did
// not end the check.
int32_t MAT_CHECK_CONSTITUENT_MODELS(const int32_t* allGroup1, const int32_t* noGroup1, const int32_t* allCode10,
                                     const int32_t* noCode10, const int32_t* modelsOK, int32_t* anyGroup1)
{
    if (*modelsOK == 0)
        return 0;
    *anyGroup1 = *noGroup1 == 0 ? 1 : 0;
    if (*allGroup1 == 0 && *noGroup1 == 0 && matShowText(kMsgMixedGroup1, kSevQuestion, "NULL") != 1)
        return 1;
    if (*allCode10 == 0 && *noCode10 == 0 && matShowText(kMsgMixedCode10, kSevQuestion, "NULL") != 1)
        return 1;
    return 0;
}

} // extern "C"
