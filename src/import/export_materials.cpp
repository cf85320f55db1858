// Materials of the reader's model into the database: the material row, its
// constitutive models with their option words, and its property values.
#include "feak7/model_item_classes.h"

#include "db/fa/mp/constitutive_models.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "import/export_log.h"
#include "import/fitting_names.h"

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Stores one material in two passes over its words. The first pass gathers the keyword words into
// a Classification, because the material row needs category, linearity, directionality and type
// when it is created. Then come the constitutive models with their option lists, and the second
// pass writes the remaining words as property values under the material's database id. A failed
// call is logged and counted and the export goes on, except when memory runs out: LogCallFailure
// then ends the import.
constexpr const char* kMaterials = "CFMMaterial::ExportMaterials()";
constexpr int32_t kMaxModels = 4;
constexpr int32_t kOptionLists = 3;
// With three lists this leaves room for 15 option words per material.
constexpr int32_t kOptionsPerList = 5;
constexpr unsigned kRealWord = 3;
constexpr unsigned kFieldWord = 5;

std::string WordName(IFMWordAndValue* word)
{
    return ReadReaderText(128, [&](char* out) { word->GetName(out); });
}

// Decides which pass handles a word: a match goes to ReadKeyword, the rest become property values.
// A name added here but not in ReadKeyword would be dropped without a log line.
bool IsKeyword(const char* name)
{
    return std::strcmp(name, "MATERIALCATEGORY") == 0 || std::strcmp(name, "MATERIALTYPE") == 0 ||
           std::strcmp(name, "MATERIALMODEL") == 0 || std::strcmp(name, "MATERIALOPTION") == 0;
}

// The classification that the keyword words carry. Unset option words are 0.
struct Classification
{
    int32_t category = 1;
    // Not read from a word but derived from the models in ReadKeyword.
    int32_t linearity = 1;
    int32_t directionality = 1;
    int32_t type = 1;
    std::vector<int32_t> models;
    std::array<std::array<int32_t, kOptionsPerList>, kOptionLists> options{};
    // Counts over all lists together, and so also gives the place of the next option.
    int32_t optionCount = 0;
};

// Keyword words beyond the room of the lists are logged and left out.
void ReadKeyword(const char* name, int32_t value, const char* material, Classification& c,
                 CMessage& log)
{
    if (std::strcmp(name, "MATERIALCATEGORY") == 0)
    {
        c.category = value;
        // Indexed by category; entry 0 only fills the place below the first valid one. Categories
        // 4 and 5 change places: 4 gives 5, and 5 gives 4. A category outside 1 to 5 is still
        // stored, but leaves the directionality as it was.
        static const int32_t kDirectionality[] = {0, 1, 2, 3, 5, 4};
        if (value >= 1 && value <= 5)
            c.directionality = kDirectionality[value];
    }
    else if (std::strcmp(name, "MATERIALTYPE") == 0)
    {
        c.type = value;
    }
    else if (std::strcmp(name, "MATERIALMODEL") == 0)
    {
        if (static_cast<int32_t>(c.models.size()) >= kMaxModels)
        {
            ImportFailed(log) << "ERROR - " << kMaterials << " - : " << std::endl;
            log << "Material " << material << ": more than " << kMaxModels
                << " constitutive models; model " << value << " is left out." << std::endl;
            return;
        }
        c.models.push_back(value);
        // The last model listed here wins: model 5 followed by model 1 ends with linearity 1.
        // Other model values leave it unchanged.
        if (value == 5)
            c.linearity = 6;
        else if (value == 7)
            c.linearity = 5;
        else if (value == 11)
            c.linearity = 4;
        else if (value == 1 || value == 10)
            c.linearity = 1;
    }
    else if (std::strcmp(name, "MATERIALOPTION") == 0)
    {
        if (c.optionCount >= kOptionLists * kOptionsPerList)
        {
            ImportFailed(log) << "ERROR - " << kMaterials << " - : " << std::endl;
            log << "Material " << material << ": more than " << kOptionLists * kOptionsPerList
                << " option words; option " << value << " is left out." << std::endl;
            return;
        }
        // Fills the lists one after another in reading order, whichever model word came before:
        // the seventh option, at count 6, goes to list 1, position 1.
        c.options[c.optionCount / kOptionsPerList][c.optionCount % kOptionsPerList] = value;
        ++c.optionCount;
    }
}

} // namespace

unsigned int CFMMaterial::ExportMaterials(IFMFeaModel*, CMessage& log)
{
    int id = 0;
    GetId(&id);
    std::string name = ReadReaderText(128, [&](char* out) { GetName(out); });
    int count = 0;
    GetNumWords(&count);
    count = ImportCount(count, kMaterials, "Material Words", log);
    std::vector<IFMWordAndValue*> words(static_cast<size_t>(count), nullptr);
    if (count > 0)
        EnumMaterialProperty(words.data());

    Classification c;
    for (IFMWordAndValue* word : words)
    {
        if (!word)
            continue;
        std::string wordName = WordName(word);
        UNIONDATATYPE value{};
        word->GetValue(&value);
        if (IsKeyword(wordName.c_str()))
            ReadKeyword(wordName.c_str(), value.ival, name.c_str(), c, log);
    }

    // The description keeps the reader's name whole.
    const std::string stored = ImportMaterialStoredName(name, "Material", log);
    // Goes in with the reader's id and is passed by address, so the call can replace it; the calls
    // below use what it then holds.
    int32_t materialId = id;
    const int32_t created = DbFCreateMaterial(stored.c_str(), name.c_str(), c.category, c.linearity,
                                              c.directionality, c.type, &materialId);
    LogCallFailure(log, "DbFCreateMaterial", created);
    if (created == 0)
        ImportNoteMaterialStored(name, stored);
    // The properties name their material by its database id, which is not
    // the caller's when the database held materials before.
    if (created == 0 && materialId != id)
        SetId(&materialId);
    int32_t modelCount = static_cast<int32_t>(c.models.size());
    LogCallFailure(log, "DbCreateMatlConstModelDefn",
               DbCreateMatlConstModelDefn(materialId, c.models.data(), modelCount));
    for (int32_t m = 0; m < modelCount; ++m)
    {
        // The first model takes the first option list, the second the
        // second, every later one the third.
        const auto& options = c.options[m < kOptionLists ? m : kOptionLists - 1];
        LogCallFailure(log, "DbCreateConstitutiveModelsSpecified",
                   DbCreateConstitutiveModelsSpecified(materialId, c.models[m], options.data(), 1));
    }

    for (IFMWordAndValue* word : words)
    {
        if (!word)
            continue;
        // Already handled in the first pass.
        if (IsKeyword(WordName(word).c_str()))
            continue;
        UNIONDATATYPE value{};
        word->GetValue(&value);
        unsigned type = 0;
        word->GetWordType(&type);
        int wordId = 0;
        word->GetWordId(&wordId);

        int32_t fieldId = 0;
        float real = 0.0f;
        if (type == kRealWord)
        {
            // The check comes before the cast, since a double such as 1e39 has no finite float.
            // Only this word is refused; the following ones are still stored.
            if (!FitsFloat(value.dval))
            {
                LogValueBeyondFloat(log, "material " + name + " word " + std::to_string(wordId), value.dval);
                continue;
            }
            real = static_cast<float>(value.dval);
            // Tested after narrowing, so a tiny value such as 1e-60, which becomes 0 as a float,
            // is left out as well as a true zero.
            if (real == 0.0f)
                continue;
        }
        else if (type == kFieldWord)
        {
            // The real value stays 0 for such a word. A word of any other type is stored with both
            // field id and real value 0.
            fieldId = value.ival;
        }
        int32_t wordIds[1] = {wordId};
        LogCallFailure(log, "DbCreateMaterialPropValue",
                   DbCreateMaterialPropValue(materialId, wordIds, &fieldId, &real, 1));
    }
    return 0;
}
