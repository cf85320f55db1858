// Element properties of the reader's model as element-property regions:
// options, values, material and members.
#include "feak7/fea_model.h"
#include "feak7/model_item_classes.h"

#include "import/export_log.h"
#include "import/geometry_members.h"
#include "import/lbc_rows.h"
#include "import/load_db_calls.h"
#include "import/unstored_nodes.h"
#include "utilities/memory/large_array.h"

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr size_t kNameBuffer = 256;
// Bytes copied from a word's text member; buffers add one more byte for the terminator.
constexpr size_t kTextMember = 32;
constexpr const char* kProperties = "CFMProperty::ExportProperties()";
constexpr int32_t kMaterialWord = 13;
// The one status on which CreateRegion tries another name; any other status ends its loop.
constexpr int32_t kDuplicateRegion = 13000004;
constexpr int kRegionNameTries = 100;

// Word types of property words.
constexpr unsigned kReal = 3;
constexpr unsigned kText = 4;
constexpr unsigned kFieldReference = 5;
constexpr unsigned kNode = 7;
constexpr unsigned kInteger = 8;
constexpr unsigned kVectorX = 9;
constexpr unsigned kVectorY = 10;
constexpr unsigned kVectorZ = 11;

// The region settings taken from option words. A setting without a word stays 0 and is passed to
// the region's creation as such.
struct Options
{
    int32_t elementType = 0, geometric = 0, condense = 0, formulation = 0, laminate = 0,
            dofSet = 0;
};

// The elements of the model by the id of their property: their ids in model
// order, as the region takes them, and the first of them; read once for all
// properties.
struct PropertyUsers
{
    LargeVector<int32_t> ids;
    // Set together with the first id. The region's material is read from this element alone.
    IFMElement* first = nullptr;
};
using ElementsByProperty = std::map<int32_t, PropertyUsers>;

// Groups the elements under their property's id in one pass, so that the loop over the properties
// looks members up instead of walking the model again. Elements without a property are left out.
ElementsByProperty MapElements(IFMFeaModel* model, CMessage& log)
{
    ElementsByProperty map;
    int count = 0;
    model->GetNumElements(&count);
    count = ImportCount(count, kProperties, "Elements", log);
    LargeVector<IFMElement*> elements(static_cast<size_t>(count), nullptr);
    if (count > 0)
        model->EnumElements(elements.data());
    for (IFMElement* element : elements)
    {
        if (!element)
            continue;
        IFMProperty* property = nullptr;
        element->GetProperty(&property);
        if (!property)
            continue;
        int propertyId = 0;
        property->GetId(&propertyId);
        PropertyUsers& users = map[propertyId];
        // The list is empty only before the property's first element is added, so first is set
        // once and stays the earliest one in model order.
        if (users.ids.empty())
            users.first = element;
        users.ids.push_back(MeshIdOf(element, true));
    }
    return map;
}

// The words of one property and whether it is carried by geometry.
struct PropertyWords
{
    // May hold nulls. ExportProperties keeps its option flags by the same index, so the order must
    // not change between the two passes over the words.
    std::vector<IFMWordAndValue*> words;
    // Negative means that no geometry carries the property, and its region then takes elements; 0
    // and above is looked up as a curve or surface id.
    int32_t carrierId = -1;
};

// Point, curve section, surface section and volume parts have differently named calls for their
// words, so the count and enumerate calls come in as member pointers and one body serves all four.
template <typename Part, typename CountFn, typename EnumFn>
void ReadWords(Part* part, CountFn count, EnumFn enumerate, PropertyWords& out, CMessage& log)
{
    int n = 0;
    (part->*count)(&n);
    n = ImportCount(n, kProperties, "Property Words", log);
    // Null first, so that an entry the reader leaves unwritten is skipped by the later passes.
    out.words.assign(static_cast<size_t>(n), nullptr);
    if (n > 0)
        (part->*enumerate)(out.words.data());
}

// A section name other than "NoName" names the region and lets the
// carrier id count.
bool TakeSectionName(const std::string& sectionName, std::string& regionName)
{
    // On false the caller's regionName keeps its default, such as "1D_7", and the carrier id is
    // not asked for.
    if (sectionName == "NoName")
        return false;
    regionName = sectionName;
    return true;
}

// Every deck numbers its properties from 1, so a second import into the
// same database meets the first one's names: a name that is taken gets the
// region's id, which is free, and a count when even that is taken.
int32_t CreateRegion(const ImportLoadDbCalls& db, int32_t regionId, const std::string& name,
                     const Options& options)
{
    std::string candidate = name;
    // Starts as the duplicate status only to enter the loop the first time.
    int32_t st = kDuplicateRegion;
    // For name "2D_1" and region 41 the tries are "2D_1", "2D_1_41", "2D_1_41_2", "2D_1_41_3" and
    // so on. The region id is the same in each try; only the name changes. After the last try the
    // duplicate status goes back to the caller, which logs it.
    for (int k = 1; st == kDuplicateRegion && k <= kRegionNameTries; ++k)
    {
        st = db.createPhysPropRegion(regionId, candidate.c_str(), options.elementType,
                                     options.geometric, options.condense, options.formulation,
                                     options.laminate, options.dofSet);
        candidate = name + "_" + std::to_string(regionId);
        if (k > 1)
            candidate += "_" + std::to_string(k);
    }
    return st;
}

// Picks the property part by the dimension text and reads its words. Only 1D and 2D can replace
// regionName and set a carrier id. A missing part or an unknown dimension gives no words and
// carrier -1; the caller still creates a region then, with all options 0.
PropertyWords ReachWords(IFMProperty* property, const std::string& dimension,
                         std::string& regionName, CMessage& log)
{
    PropertyWords out;
    void* part = nullptr;
    if (dimension == "0D")
    {
        property->QueryInterface(IFM_ID_POINT_PROPERTY, &part);
        if (auto* point = static_cast<IFMPointProperty*>(part))
            ReadWords(point, &IFMPointProperty::GetNumWords, &IFMPointProperty::EnumPointProperty,
                      out, log);
    }
    else if (dimension == "1D")
    {
        property->QueryInterface(IFM_ID_CURVE_PROPERTY, &part);
        auto* curve = static_cast<IFMCurveProperty*>(part);
        if (!curve)
            return out;
        // Only the first interval and its first section count; the arrays
        // take what the counts say, and at least the one read.
        int intervalCount = 0;
        curve->GetNumCurveIntervals(&intervalCount);
        std::vector<IFMCurveInterval*> intervals(
            static_cast<size_t>(intervalCount > 1 ? intervalCount : 1), nullptr);
        curve->EnumCurveInterval(intervals.data());
        if (intervals[0])
        {
            int sectionCount = 0;
            intervals[0]->GetNumCurveSections(&sectionCount);
            std::vector<IFMCurveSection*> sections(
                static_cast<size_t>(sectionCount > 1 ? sectionCount : 1), nullptr);
            intervals[0]->EnumCurveSections(sections.data());
            if (sections[0])
                ReadWords(sections[0], &IFMCurveSection::GetNumWords,
                          &IFMCurveSection::EnumCurveSectionProperty, out, log);
        }
        if (TakeSectionName(ReadReaderText(kNameBuffer, [&](char* t) { curve->GetName(t); }),
                            regionName))
        {
            // Stays -1 if the reader writes nothing, which keeps the property on the element path.
            int carrier = -1;
            curve->GetCurveId(&carrier);
            out.carrierId = carrier;
        }
    }
    else if (dimension == "2D")
    {
        property->QueryInterface(IFM_ID_SURFACE_PROPERTY, &part);
        auto* surface = static_cast<IFMSurfaceProperty*>(part);
        if (!surface)
            return out;
        IFMSurfaceSection* section = nullptr;
        surface->GetSurfaceSections(&section);
        if (section)
            ReadWords(section, &IFMSurfaceSection::GetNumWords,
                      &IFMSurfaceSection::EnumSurfaceSectionProperty, out, log);
        if (TakeSectionName(ReadReaderText(kNameBuffer, [&](char* t) { surface->GetName(t); }),
                            regionName))
        {
            int carrier = -1;
            surface->GetSurfaceId(&carrier);
            out.carrierId = carrier;
        }
    }
    else if (dimension == "3D")
    {
        property->QueryInterface(IFM_ID_VOLUME_PROPERTY, &part);
        if (auto* volume = static_cast<IFMVolumeProperty*>(part))
            ReadWords(volume, &IFMVolumeProperty::GetNumWords,
                      &IFMVolumeProperty::EnumVolumeProperty, out, log);
    }
    else
        log << "NO PROPERTY TO EXPORT" << std::endl;
    return out;
}

std::string WordName(IFMWordAndValue* word)
{
    return ReadReaderText(kNameBuffer, [&](char* text) { word->GetName(text); });
}

// Which option a word sets, or null.
int32_t* OptionOf(Options& options, const std::string& name)
{
    // The result points into the caller's options, so the caller writes the value straight through
    // it. Null marks an ordinary word, which StoreValues handles later.
    if (name == "COND_OPT")
        return &options.condense;
    if (name == "GENR_ELEM_OPT")
        return &options.elementType;
    if (name == "DOF_OPT")
        return &options.dofSet;
    if (name == "GEOM_OPT")
        return &options.geometric;
    if (name == "FORM_OPT")
        return &options.formulation;
    if (name == "LAM_OPT")
        return &options.laminate;
    return nullptr;
}

// A real word of value zero is normally not stored; for these word ids the zero is written out.
bool KeepsZero(int32_t wordId)
{
    return wordId == 20 || wordId == 3026 || wordId == 3028;
}

// A real that the database cannot keep as a float refuses its word, and
// a vector component refuses its vector.
void StoreValues(int32_t regionId, const std::string& regionName,
                 const std::vector<IFMWordAndValue*>& words, const std::vector<bool>& isOption,
                 char text[kTextMember + 1], CMessage& log)
{
    const ImportLoadDbCalls& db = ImportLoadDb();
    // These outlive a single word because a vector arrives as three words. Words of type 9, 10 and
    // 11 with values 1, 2 and 3 fill reals to {1, 2, 3} and give one database value, stored under
    // the id of the third word.
    float reals[3] = {0.0f, 0.0f, 0.0f};
    int32_t valueType = 0;
    bool refused = false;
    for (size_t i = 0; i < words.size(); ++i)
    {
        IFMWordAndValue* word = words[i];
        // Option words already went into the region's creation. Skipping them here, before the
        // reset below, also means that they do not disturb a vector being collected.
        if (!word || isOption[i])
            continue;
        int wordId = 0;
        unsigned wordType = 0;
        UNIONDATATYPE value{};
        word->GetWordId(&wordId);
        word->GetWordType(&wordType);
        word->GetValue(&value);
        // Y and Z continue the vector that X began, so they must keep its components and its
        // refusal. Every other type, X included, starts afresh; without this a plain real would
        // carry the leftovers of an earlier vector.
        if (wordType != kVectorY && wordType != kVectorZ)
        {
            reals[0] = reals[1] = reals[2] = 0.0f;
            refused = false;
        }
        const bool real = wordType == kReal || wordType == kVectorX || wordType == kVectorY ||
                          wordType == kVectorZ;
        // The value is a union, so its double is tested only for the word types that carry one.
        if (real && !FitsFloat(value.dval))
        {
            LogValueBeyondFloat(log, "property " + regionName + " word " + std::to_string(wordId),
                                value.dval);
            // Holds until the next word that is neither Y nor Z: if X is too large, the Y and Z
            // after it are still collected, but the vector is not stored.
            refused = true;
        }
        int32_t node = 0, integer1 = 0, integer2 = 0;
        bool store = true;
        switch (wordType)
        {
        case kReal:
            valueType = 1;
            reals[0] = static_cast<float>(value.dval);
            store = value.dval != 0.0 || KeepsZero(wordId);
            break;
        case kText:
            valueType = 4;
            // Copied by length, since the member may fill all 32 bytes without a terminator; the
            // extra byte of the buffer takes it.
            std::memcpy(text, value.text, kTextMember);
            text[kTextMember] = '\0';
            break;
        case kFieldReference:
            valueType = 6;
            integer2 = value.ival;
            break;
        // Readers of the values take type 8 as a node and 9 as an integer
        // (a frame id) in the first integer member.
        case kNode:
            valueType = 8;
            node = value.ival;
            break;
        case kInteger:
            valueType = 9;
            integer1 = value.ival;
            break;
        case kVectorX:
            valueType = 2;
            reals[0] = static_cast<float>(value.dval);
            // X and Y are only collected. The Z word leaves store true and so writes the whole
            // vector.
            store = false;
            break;
        case kVectorY:
            valueType = 2;
            reals[1] = static_cast<float>(value.dval);
            store = false;
            break;
        case kVectorZ:
            valueType = 2;
            reals[2] = static_cast<float>(value.dval);
            break;
        default:
            // Another word type keeps the value type before it and carries
            // no value.
            break;
        }
        if (!store || refused)
            continue;
        int32_t st = db.createPhysPropValue(regionId, wordId, 0, valueType, 0, reals, text, node,
                                            integer1, integer2);
        if (st != 0)
            ImportFailed(log) << " DbFCreatePhysPropValue failed with status " << st << std::endl;
    }
}

// GetMaterial is overloaded on the pointer type: the plain material is asked for first and the
// laminate only when there is none. With neither, found is false and the id 0 must not be used.
int32_t MaterialIdOf(IFMElement* element, bool* found)
{
    int id = 0;
    *found = false;
    IFMMaterial* material = nullptr;
    element->GetMaterial(&material);
    if (material)
    {
        material->GetId(&id);
        *found = true;
        return id;
    }
    IFMLamPlySeq* laminate = nullptr;
    element->GetMaterial(&laminate);
    if (laminate)
    {
        laminate->GetId(&id);
        *found = true;
    }
    return id;
}

} // namespace

// Makes one region per property. Each pass reads the property's words, creates the region with the
// options among them, stores the remaining words as values, and then attaches members: the
// geometry of the carrier id if there is one, otherwise the elements that use the property, along
// with their material. A failed database call is logged and the work goes on with the next step.
unsigned int CFMProperty::ExportProperties(IFMFeaModel* model, CMessage& log)
{
    const ImportLoadDbCalls& db = ImportLoadDb();
    int count = 0;
    model->GetNumProperties(&count);
    count = ImportCount(count, kProperties, "Properties", log);
    log << "Total " << count << " Propertie(s) To Be Exported. " << std::endl;
    if (count == 0)
        return 0;

    int32_t highest = 0;
    if (int32_t st = db.getMaxPhysicalProperty(&highest); st != 0)
    {
        ImportFailed(log) << " DbGetMaxPhysicalProperty Failed With Code  " << st << std::endl;
        highest = 0;
    }

    std::vector<IFMProperty*> properties(static_cast<size_t>(count), nullptr);
    model->EnumProperties(properties.data());
    const ElementsByProperty elements = MapElements(model, log);
    GeometryMembers geometry(model, kProperties, log);

    for (size_t i = 0; i < properties.size(); ++i)
    {
        IFMProperty* property = properties[i];
        // Counted from the list position, so a null entry leaves a gap: with highest 40 and the
        // second of three properties null, the regions are 41 and 43. The ids stay distinct
        // without asking the database again.
        const int32_t regionId = highest + static_cast<int32_t>(i) + 1;
        if (!property)
            continue;
        int propertyId = 0;
        property->GetId(&propertyId);
        const std::string dimension =
            ReadReaderText(kNameBuffer, [&](char* text) { property->GetName(text); });
        // The default name, for example "2D_7" for property 7; ReachWords may replace it with the
        // section's name.
        std::string regionName = dimension + "_" + std::to_string(propertyId);

        PropertyWords words = ReachWords(property, dimension, regionName, log);
        const bool geometryBased = (dimension == "1D" || dimension == "2D") && words.carrierId >= 0;

        // The options are arguments of the region's creation, while values need a region to belong
        // to. Hence two passes over the words: options first, then the region, then StoreValues.
        Options options;
        std::vector<bool> isOption(words.words.size(), false);
        for (size_t w = 0; w < words.words.size(); ++w)
        {
            if (!words.words[w])
                continue;
            if (int32_t* option = OptionOf(options, WordName(words.words[w])))
            {
                UNIONDATATYPE value{};
                words.words[w]->GetValue(&value);
                *option = value.ival;
                // Keeps StoreValues from writing the same word a second time as a value.
                isOption[w] = true;
            }
        }
        int32_t st = CreateRegion(db, regionId, regionName, options);
        if (st != 0)
            ImportFailed(log) << " DbFCreatePhysPropRegion failed with status " << st << std::endl;

        // Passed along with each value. StoreValues overwrites it at a text word, and the material
        // value further down is given whatever it holds by then.
        char text[kTextMember + 1] = "0";
        StoreValues(regionId, regionName, words.words, isOption, text, log);

        if (geometryBased)
        {
            // The kind passed with each geometry id is 2 for curves and 3 for surfaces, in step
            // with the dimension.
            const bool curves = dimension == "1D";
            for (int32_t id : geometry.IdsOfModelId(curves, words.carrierId))
            {
                st = db.associateGeometryToRegion(id, curves ? 2 : 3, 0, regionId);
                if (st != 0)
                    ImportFailed(log) << " DbFAssociateElementToRegion failed with status " << st << std::endl;
            }
            // A region on geometry is complete here: it gets neither the material word nor
            // elements of its own.
            continue;
        }

        // A property that no element uses keeps its region and values, but has no members and no
        // element to take a material from.
        auto users = elements.find(propertyId);
        if (users == elements.end() || users->second.ids.empty())
            continue;
        bool hasMaterial = false;
        // One material serves the whole region; those of the other elements are not compared with
        // it.
        int32_t materialId = MaterialIdOf(users->second.first, &hasMaterial);
        if (hasMaterial)
        {
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            // The material id goes in the third argument, which is 0 for the values of ordinary
            // words, and the value type is 5.
            st = db.createPhysPropValue(regionId, kMaterialWord, materialId, 5, 0, zero, text, 0, 0,
                                        0);
            if (st != 0)
                ImportFailed(log) << "DbFCreatePhysPropValue Failed with status code " << st << std::endl;
        }
        // An element of the deck that was not made: the database's element
        // of its id is another model's and keeps its region.
        LargeVector<int32_t> kept;
        // Points at the shared list unless elements have to be dropped, which spares a copy in the
        // usual case. The copy is declared outside the block below because members may still point
        // at it afterwards.
        const LargeVector<int32_t>* members = &users->second.ids;
        if (ImportAnyUnmadeElement())
        {
            kept = users->second.ids;
            // Filters the copy in place and returns how many ids remain; the map itself is const
            // and stays whole.
            kept.resize(DropUnmadeElements(kept.data(), kept.size(), "property " + regionName, log));
            members = &kept;
        }
        const LargeVector<int32_t>& ids = *members;
        // One status per element, at the index of its id. Both ways below fill the same list, so
        // failures are logged in one place; the call for all elements at once is used when the
        // table has it.
        LargeVector<int32_t> statuses(ids.size(), 0);
        if (db.associateElementsToRegion)
            db.associateElementsToRegion(static_cast<int32_t>(ids.size()), ids.data(), regionId,
                                         statuses.data());
        else
            for (size_t k = 0; k < ids.size(); ++k)
                statuses[k] = db.associateElementToRegion(ids[k], regionId);
        for (int32_t status : statuses)
            if (status != 0)
                ImportFailed(log) << " DbFAssociateElementToRegion failed with status " << status << std::endl;
    }
    // Reached whether or not single calls failed; the log is where those failures show.
    return 0;
}
