/*
 * Writes a composite material with its property values, and for a laminate its layers, into the
 * database. MAT_LAM_STORE classifies the record, hands it on with the resulting directionality to
 * MAT_STORE_COMPOSITE, and adds the layers last, under the material's name. MAT_STORE_COMPOSITE
 * settles between creating and modifying, which yields the material id, and then writes the
 * defined words of the record under that id.
 */
#include "materials/lam/laminate_store.h"

#include "db/fa/fa_status.h"
#include "db/fa/mp/constitutive_models.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material.h"
#include "db/util/access_frame.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/pool_arrays.h"
#include "materials/util/comp/prop_word_checks.h"
#include "materials/util/material_classify.h"
#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"
#include "utilities/strings/padded_text.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t kSevError = 4;
constexpr int32_t kSevQuestion = 517;
constexpr int32_t kLinearElastic = 1;
constexpr int32_t kLaminate = 1;
constexpr int32_t kYes = 1;

// A blank-padded text as a terminated one, cut to at most limit characters.
std::string textOf(const char* text, int32_t length, int32_t limit)
{
    // Sized by the padded length, not by limit, with one more byte for the terminator. A negative
    // length counts as 0 here.
    std::vector<char> out(static_cast<size_t>(std::max(length, 0)) + 1);
    utlFStrToCStr(length, std::min(length, limit), text, out.data());
    return out.data();
}

// The database status doubles as the number of the message to show. The fixed 1 lets callers
// return failed(st) directly.
int32_t failed(int32_t status)
{
    matShowNamed(status, kSevError, nullptr, 0);
    return 1;
}

} // namespace

extern "C" {

int32_t MAT_STORE_COMPOSITE(const char* name, const int32_t* nameLength, const char* description,
                            const int32_t* descriptionLength, const int32_t* directionality,
                            const int32_t* materialType, const char* action, const int32_t* actionLength,
                            const float* record)
{
    // The name is cut to fit a name buffer with its terminator; the description keeps its full
    // length. The questions below show the caller's padded name instead.
    const std::string material = textOf(name, *nameLength, kMaterialNameBuffer - 1);
    const std::string text = textOf(description, *descriptionLength, *descriptionLength);
    bool create = matActionIs(action, *actionLength, "Create");
    if (!create && !matActionIs(action, *actionLength, "Modify")) {
        matShowBadAction();
        return 1;
    }
    int32_t id = 0;
    // Each action may turn into the other once, on the user's word.
    for (int32_t turns = 0;; ++turns) {
        // Modify on a missing name comes round again as a create, with turns at 1. If that create
        // meets a duplicate key and the user agrees once more, turns is 2 and the store gives up,
        // so the two actions cannot alternate for ever.
        if (turns > 1)
            return 1;
        if (!create) {
            const int32_t st = DbFGetMaterialIdFromName(material.c_str(), &id);
            if (st == kDbMaterialNotFound) {
                if (matShowNamed(kMsgCreateMissingComposite, kSevQuestion, name, *nameLength) != kYes)
                    return 1;
                create = true;
                continue;
            }
            if (st != 0)
                return failed(st);
            // The id was just looked up by name, also when the pass before was a create that met a
            // duplicate key. This branch leaves the loop at its break, so the constitutive model
            // is written only for a new material.
            if (int32_t m = DbFModifyMaterial(id, text.c_str(), kMaterialCategoryComposite, kLinearElastic,
                                              *directionality, *materialType);
                m != 0)
                return failed(m);
            break;
        }
        const int32_t st = DbFCreateMaterial(material.c_str(), text.c_str(), kMaterialCategoryComposite,
                                             kLinearElastic, *directionality, *materialType, &id);
        if (st == kDbStatusDuplicateKey) {
            if (matShowNamed(kMsgModifyExistingComposite, kSevQuestion, name, *nameLength) != kYes)
                return 1;
            create = false;
            continue;
        }
        if (st != 0)
            return failed(st);
        const int32_t model = kLinearElastic;
        const int32_t options[5] = {};
        if (int32_t m = DbCreateMatlConstModelDefn(id, &model, 1); m != 0)
            return failed(m);
        if (int32_t m = DbCreateConstitutiveModelsSpecified(id, model, options, 1); m != 0)
            return failed(m);
        break;
    }

    int32_t count = 0;
    // Counted first, because the block's size and the start of each array in it depend on the
    // number of defined words.
    for (int32_t w = 1; w <= kMatRecordWords; ++w)
        count += matrec::defined(record, w) ? 1 : 0;
    int32_t number = 0;
    int64_t index = 0;
    // One block holds three arrays: word ids, field ids and values. With count 10 it has 30 words,
    // the field ids start at 10 and the values at 20. A record with no defined word still asks for
    // 3.
    if (!matpool::pushWords(3 * std::max(count, 1), &number, &index))
        return 1;
    int32_t* wordIds = matpool::ints(index);
    int32_t* fieldIds = wordIds + count;
    float* values = matpool::reals(index) + 2 * static_cast<int64_t>(count);
    // By now create tells what was really done, which may be the opposite of the action passed in.
    // Both words have 6 letters.
    const char* working = create ? "Create" : "Modify";
    const int32_t workingLength = 6;
    return MAT_WRITE_PROP_VALUES(&id, record, &count, &number, wordIds, fieldIds, values, working, &workingLength) ==
                   0
               ? 0
               : 1;
}

int32_t MAT_LAM_STORE(const char* name, const int32_t* nameLength, const char* description,
                      const int32_t* descriptionLength, float* record, const int32_t* p, const char* plyNames,
                      const float* thicknesses, const float* angles, const int32_t* code, const int32_t* all3D,
                      const int32_t* modelsOK, const float* offset, const int32_t* blankOffset, const char* action,
                      const int32_t* actionLength, const int32_t* layerIds)
{
    // Checked here as well as in MAT_STORE_COMPOSITE, so that a bad action returns before the
    // classification can change the record.
    if (!matActionIs(action, *actionLength, "Create") && !matActionIs(action, *actionLength, "Modify")) {
        matShowBadAction();
        return 1;
    }
    // Has to precede the store, which writes both the directionality and the record as the
    // classification leaves it. Only an all3D of exactly 1 takes the 3D path.
    const int32_t directionality = *all3D == 1 ? MAT_CLASSIFY_3D(record, modelsOK) : MAT_CLASSIFY_2D(record, modelsOK);
    const int32_t type = kLaminate;
    if (MAT_STORE_COMPOSITE(name, nameLength, description, descriptionLength, &directionality, &type, action,
                            actionLength, record) != 0)
        return 1;
    // The layers go in only now that the material is there: a declined or
    // failed store leaves an existing laminate's layers as they were.
    const std::string material = textOf(name, *nameLength, kMaterialNameBuffer - 1);
    // Only the first id is looked at: below 1, it means that no ids are passed on.
    const int32_t* ids = layerIds && layerIds[0] >= 1 ? layerIds : nullptr;
    // The layers are attached by name, so the name must be cut just as MAT_STORE_COMPOSITE cuts
    // it. A failure here returns 1 with the material already written.
    if (int32_t st = DbSetCompLamLayers(material.c_str(), *p, plyNames, thicknesses, angles, *code, *offset,
                                        static_cast<int16_t>(*blankOffset), ids);
        st != 0)
        return failed(st);
    return 0;
}

} // extern "C"
