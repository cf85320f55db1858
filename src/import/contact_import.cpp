// Contact bodies of the reader's model: the LBC, its region, and the
// general field whose text carries the body's settings.
#include "feak7/model_item_classes.h"

#include "import/export_log.h"
#include "import/geometry_members.h"
#include "import/lbc_rows.h"
#include "import/load_db_calls.h"
#include "import/import_db_calls.h"
#include "import/unstored_nodes.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr size_t kNameBuffer = 128;
constexpr size_t kTextBuffer = 10000;
constexpr int32_t kTextGrowth = 10000;
constexpr size_t kFieldNameBuffer = 40;
constexpr size_t kLoadCaseNameBuffer = 81;
constexpr const char* kContact = "CFMContactVariable::Export()";

constexpr int kRigid = 1;
constexpr int kDeformable = 2;
constexpr int kRigidGeometry = 3;
constexpr int32_t kDeformableType = 185;
constexpr int32_t kRigidType = 186;
constexpr double kPointTolerance = 0.0001;

// The first entry, 42, equals the count of the numbers after it, and Export appends 42 values
// behind them. Adding or dropping an item means changing the list, that first entry and the
// sequence of values together.
constexpr int kItemNumbers[] = {42,  11,  22,  43,  44,  45,  57,  58,  59,  61,  62,
                                63,  64,  65,  66,  67,  68,  69,  76,  77,  78,  79,
                                92,  93,  94,  95,  96,  100, 101, 102, 103, 104, 109,
                                110, 111, 112, 113, 114, 115, 612, 613, 614, 615};

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It works on a copy because vsnprintf uses up its va_list, and
    // the second pass needs the arguments again.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

std::string Real(double value)
{
    // The value is rounded to single precision before printing, so 16777217 comes out as
    // 16777216.000000.
    return Format("%f", static_cast<double>(static_cast<float>(value)));
}

std::string Sign(int flag)
{
    return flag != 0 ? "1" : "-1";
}

// The ids of the group members of an element target (entity type 124).
std::vector<int32_t> ElementTargetIds(IFMElementOutput* target, CMessage& log)
{
    // A null target, or one that is not an element group, gives an empty list. Members whose mesh
    // id is 0 are left out, so the result can be shorter than the group.
    std::vector<int32_t> ids;
    if (!target)
        return ids;
    void* part = nullptr;
    target->QueryInterface(IFM_ID_ELEMENT_GROUP, &part);
    if (!part)
        return ids;
    IFMElementGroup* group = static_cast<IFMElementGroup*>(part);
    int count = 0;
    group->GetNumElements(&count);
    count = ImportCount(count, kContact, "Group Elements", log);
    std::vector<IFMElement*> members(static_cast<size_t>(count), nullptr);
    if (count > 0)
        group->EnumElements(members.data());
    for (IFMElement* member : members)
        if (int32_t id = MeshIdOf(member, true); id != 0)
            ids.push_back(id);
    return ids;
}

} // namespace

// Appends the text and a '|' to the buffer, whose used length and size are kept in m_length and
// m_capacity; both must be set before the first call. It returns 1 on a null argument, on a size
// beyond int32_t or when memory runs out, and the old buffer then stays valid and still belongs to
// the caller. The buffer is passed by address because growing can move it.
unsigned int CFMContactVariable::StringCheckAndConcat(char** buffer, char* text)
{
    if (!buffer || !*buffer || !text)
        return 1;
    size_t length = std::strlen(text);
    // The content, the text, its separator and the terminator.
    if (static_cast<size_t>(m_length) + length + 2 > static_cast<size_t>(m_capacity))
    {
        // With 9990 characters used of 10000 and a text of 20, the need is 10012, so the buffer
        // grows to 10000 + 10000 + 20 = 20020 bytes.
        size_t capacity = static_cast<size_t>(m_capacity) + kTextGrowth + length;
        if (capacity > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            return 1;
        char* grown = static_cast<char*>(std::realloc(*buffer, capacity));
        if (!grown)
            return 1;
        // realloc leaves the added bytes undefined, so they are cleared as calloc cleared the
        // first block.
        std::memset(grown + m_capacity, 0, capacity - static_cast<size_t>(m_capacity));
        *buffer = grown;
        m_capacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(*buffer + m_length, text, length);
    (*buffer)[m_length + static_cast<int32_t>(length)] = '|';
    // The length counts the separator but not the terminator, so the next text overwrites the
    // terminator.
    m_length += static_cast<int32_t>(length) + 1;
    (*buffer)[m_length] = '\0';
    return 0;
}

// Works in a fixed order: collect the body's members, create the LBC, create its field, build and
// store the field text, write the input rows, attach the region, and join the active load case.
// Later steps need the ids made by earlier ones. Failures are reported through the log and end the
// export at that point without undoing what was created; the return value is 0 on every path.
unsigned int CFMContactVariable::Export(IFMFeaModel* model, IFMContactLoad* load, CMessage& log)
{
    const ImportLoadDbCalls& db = ImportLoadDb();
    log << "INFO: Creating Contact LBC set" << std::endl;
    void* lbcPart = nullptr;
    load->QueryLbc(IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS, &lbcPart);
    auto* lbc = static_cast<IFMLoadsAndBoundaryConditions*>(lbcPart);
    int form = 0;
    load->GetRigidBodyForm(&form);
    std::string name;
    int readId = 0;
    if (lbc)
    {
        name = ReadReaderText(kNameBuffer, [&](char* text) { lbc->GetName(text); });
        lbc->GetId(&readId);
    }
    (void)readId;
    log << "INFO: Name of Contact LBC set to be created = " << name << std::endl;

    int kind = 0;
    load->GetBodyKind(&kind);
    // Kinds 0 and 4 do not settle the matter by themselves, so the rigidity flag decides: 0 makes
    // the body deformable, anything else rigid.
    if (kind == 0 || kind == 4)
    {
        int rigid = 0;
        load->GetBodyRigidity(&rigid);
        kind = rigid == 0 ? kDeformable : kRigid;
    }

    // These two run in parallel, with kinds[i] giving the entity type of ids[i], and must keep the
    // same length up to the region call.
    std::vector<int32_t> kinds, ids;
    if (kind == kDeformable || (kind == kRigid && (form == 1 || form == 4)))
    {
        IFMElementOutput* target = nullptr;
        load->GetElementOutput(&target);
        ids = ElementTargetIds(target, log);
        // An element of the deck that was not made: the database's element
        // of its id is another model's.
        ids.resize(DropUnmadeElements(ids.data(), ids.size(), "contact " + name, log));
        kinds.assign(ids.size(), 124);
    }
    else if ((kind == kRigid || kind == kRigidGeometry) && form == 9)
    {
        int modelId = 0, dimension = 0;
        load->GetGeometryModelId(&modelId);
        load->GetDimension(&dimension);
        // Dimension 1 selects members of entity type 2; any other dimension selects type 3.
        ids = GeometryMembers(model, kContact, log).IdsOfModelId(dimension == 1, modelId);
        kinds.assign(ids.size(), dimension == 1 ? 2 : 3);
    }
    else
    {
        log << "WARNING: Unsupported contact body type = " << kind << std::endl;
        // Leaving here is still free of side effects in the database, since the LBC is not created
        // until the members are known.
        return 0;
    }

    // Both rigid kinds share the rigid type; only a deformable body gets the other.
    const int32_t type = kind == kDeformable ? kDeformableType : kRigidType;
    int dimension = 0;
    load->GetDimension(&dimension);
    // A dimension outside 1 to 3 is stored as 0.
    const int32_t d = dimension >= 1 && dimension <= 3 ? dimension : 0;
    const int32_t dims[3] = {d, d, d};
    int32_t lbcId = 0;
    if (int32_t st = db.createLbc(name.c_str(), 2, type, dims, 0, kLbcGlobalFrame, 1.0, nullptr, 0, 0, 0, 0, &lbcId);
        st != 0)
    {
        ImportFailed(log) << "ERROR: DbCreateLbc_New - status = " << st << std::endl;
        return 0;
    }

    const std::string fieldName = "._Lbc_" + name;
    int32_t fieldId = 0;
    if (int32_t st = db.createField(&fieldId, fieldName.c_str(), 2, 0, 0, 0, 2, 0,
                                    kLbcGlobalFrame, 5, 0, 0, 0,
                                    0, 0, 0, 0, "", "", "", 0, 0, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr);
        st != 0)
    {
        ImportFailed(log) << "ERROR: DbCreateField - status = " << st << std::endl;
        return 0;
    }
    const char kTerm0[] = "[1_contact_lbc()]";
    // Gives the field a term with no arguments first. The full text replaces nothing until the
    // second createGeneralField call for the same field id, so a failure while building it leaves
    // this term in place. The length leaves out the terminator.
    if (int32_t st = db.createGeneralField(fieldId, 0, 0, 0,
                                           static_cast<int32_t>(sizeof kTerm0 - 1), kTerm0);
        st != 0)
    {
        ImportFailed(log) << "ERROR: DbCreateGeneralField - status = " << st << std::endl;
        return 0;
    }

    // The field text; every item is bounded by the buffer's capacity, which
    // grows as needed.
    m_length = 0;
    m_capacity = static_cast<int32_t>(kTextBuffer);
    char* text = static_cast<char*>(std::calloc(kTextBuffer, 1));
    if (!text)
    {
        ImportFailed(log) << "ERROR: Contact field text of " << name << " cannot be allocated." << std::endl;
        return 0;
    }
    // Exactly the 14 visible characters are copied; the zeroed block supplies the terminator.
    std::memcpy(text, "1_contact_lbc(", 14);
    m_length = 14;
    bool full = false;
    // Once an append fails, the remaining items are skipped, so the failure is reported once after
    // the last item. The local copy exists because the append takes a non-const pointer.
    auto item = [&](const std::string& value) {
        if (full)
            return;
        std::string copy = value;
        if (StringCheckAndConcat(&text, copy.data()) != 0)
            full = true;
    };
    // Takes the getter as a member pointer; the value starts at 0, which is what is stored if the
    // getter writes nothing.
    auto realOf = [&](unsigned int (IFMContactLoad::*get)(double*)) {
        double value = 0.0;
        (load->*get)(&value);
        return value;
    };
    auto intOf = [&](unsigned int (IFMContactLoad::*get)(int*)) {
        int value = 0;
        (load->*get)(&value);
        return value;
    };
    auto callerText = [&](unsigned int (IFMContactLoad::*get)(char*)) {
        return ReadReaderText(kTextBuffer, [&](char* text) { (load->*get)(text); });
    };

    for (int number : kItemNumbers)
        item(Format("%d", number));
    // From here the values follow in the order of the item numbers. They are matched by position,
    // so each one must be appended even when it has nothing to say.
    item(fieldName);
    item(Real(realOf(&IFMContactLoad::GetRealItem4)));
    item(Real(realOf(&IFMContactLoad::GetRealItem5)));
    item("0");
    item("0");
    item(Real(realOf(&IFMContactLoad::GetRealItem15)));
    item(Real(realOf(&IFMContactLoad::GetRealItem16)));
    item(Real(realOf(&IFMContactLoad::GetRealItem17)));
    item(Sign(intOf(&IFMContactLoad::GetFlag28)));
    int motion = intOf(&IFMContactLoad::GetMotionControl);
    // Control 1 is position and 2 is force or moment; any other value falls back to velocity.
    item(motion == 1 ? "Position" : motion == 2 ? "Force/Moment" : "Velocity");
    item(Real(realOf(&IFMContactLoad::GetRealItem18)));
    // Kept beyond the text because a rigid body writes the same three values again in its row for
    // variable 7.
    double vector[3] = {realOf(&IFMContactLoad::GetVectorX), realOf(&IFMContactLoad::GetVectorY),
                        realOf(&IFMContactLoad::GetVectorZ)};
    item(Format("< %f, %f, %f >", vector[0], vector[1], vector[2]));
    item(Real(0.0));
    item("");
    item("");
    item("");
    item("0");
    item("-1");
    item(intOf(&IFMContactLoad::GetAnalyticFlag) == 1 ? "Analytic" : "Discrete");
    item("FEM");
    item(callerText(&IFMContactLoad::GetText32));
    item(Real(realOf(&IFMContactLoad::GetRealItem19)));
    item(Real(realOf(&IFMContactLoad::GetRealItem20)));
    item(Real(realOf(&IFMContactLoad::GetRealItem21)));
    item(Real(realOf(&IFMContactLoad::GetRealItem22)));
    item(Real(realOf(&IFMContactLoad::GetRealItem23)));
    item(Sign(intOf(&IFMContactLoad::GetFlag30)));
    double item31 = realOf(&IFMContactLoad::GetRealItem31);
    // An exact 0.0 is replaced by 60.0; other values, negative ones included, pass unchanged.
    item(Real(item31 == 0.0 ? 60.0 : item31));
    item(Format("%d", intOf(&IFMContactLoad::GetIntegerItem26)));
    item(Format("%d", intOf(&IFMContactLoad::GetIntegerItem24)));
    item(Format("%d", intOf(&IFMContactLoad::GetIntegerItem25)));
    item(Sign(intOf(&IFMContactLoad::GetFlag29)));
    // Both branches append three items, so the values after them keep their positions.
    if (kind == kDeformable)
    {
        item("");
        item("");
        item("");
    }
    else
    {
        item(Real(realOf(&IFMContactLoad::GetRealItem35)));
        item(Real(0.0));
        item(Real(0.0));
    }
    int fieldIds[3] = {0, 0, 0};
    load->GetFieldIds(fieldIds);
    for (int id : fieldIds)
    {
        char fieldText[kFieldNameBuffer] = {};
        int32_t object = 0;
        // An id that is not positive, or whose name cannot be read, still takes up one item. A
        // field that is found is written as its name between "f:" and ":f".
        if (id > 0 && db.getFieldName(id, fieldText, &object) == 0)
        {
            fieldText[kFieldNameBuffer - 1] = '\0';
            item(std::string("f:") + fieldText + ":f");
        }
        else
            item("");
    }
    item("FEM");
    item(callerText(&IFMContactLoad::GetText33));
    item("FEM");
    item(callerText(&IFMContactLoad::GetText34));
    // The append guarantees room for its own terminator only, while the closing parenthesis needs
    // one byte more. At length 9999 of 10000 the block is therefore enlarged to 10001.
    if (!full && m_length + 2 > m_capacity)
    {
        char* grown = static_cast<char*>(std::realloc(text, static_cast<size_t>(m_length) + 2));
        if (grown)
        {
            text = grown;
            m_capacity = m_length + 2;
        }
        else
            full = true;
    }
    if (full)
    {
        ImportFailed(log) << "ERROR: Contact field text of " << name << " exceeds " << m_capacity
            << " bytes; the field text is not stored." << std::endl;
        std::free(text);
        return 0;
    }
    // The last item's separator stays, so the text ends in "|)".
    text[m_length++] = ')';
    text[m_length] = '\0';

    int32_t st = db.createGeneralField(fieldId, 0, 1, 1, m_length, text);
    // Released before the status is looked at, so success and failure both free it.
    std::free(text);
    if (st != 0)
    {
        ImportFailed(log) << "ERROR: DbCreateGeneralField - status = " << st << std::endl;
        return 0;
    }

    // Returns 0 so that a failing row can report and leave Export in one statement.
    auto failRow = [&](int32_t status, const char* text) {
        ImportFailed(log) << text << status << std::endl;
        return 0u;
    };
    constexpr const char* kRowFailure = "ERROR: DbCreateLbcInputData - status = ";
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const int32_t noFields[3] = {0, 0, 0};
    const int32_t regions[3] = {1, 0, 0};
    const int32_t spatial[3] = {fieldId, 0, 0};
    // This row links the LBC to the field that holds the text: its id goes in as the first spatial
    // field. Region 1 in the row is the region number given to createAppRegion below.
    st = db.createLbcInputData(lbcId, 10, 7, 0, 0, 0, fieldIds[2], "FEM", zero, spatial, noFields,
                               regions, 0);
    if (st != 0)
        return failRow(st, kRowFailure);

    // Only kind kRigid gets these rows; a kRigidGeometry body shares the LBC type but skips them.
    if (kind == kRigid)
    {
        auto rigidRow = [&](int32_t variable, int32_t dataType, int32_t vectorFlag,
                            const float reals[3], int32_t nodeId) {
            return db.createLbcInputData(lbcId, variable, dataType, vectorFlag, 0, 0, 0, " ",
                                         reals, noFields, noFields, regions, nodeId);
        };
        const float unit[3] = {1.0f, 0.0f, 0.0f};
        for (int32_t variable : {1, 2})
            if ((st = rigidRow(variable, 3, 0, unit, 0)) != 0)
                return failRow(st, kRowFailure);

        double point[3] = {0.0, 0.0, 0.0};
        load->GetReferencePoint(point);
        // A reference point at exactly the origin counts as not given, and no row for variable 3
        // is written.
        if (point[0] != 0.0 || point[1] != 0.0 || point[2] != 0.0)
        {
            int32_t count = 0;
            if ((st = db.countNodes(&count)) != 0)
                return failRow(st, "ERROR: DbCreateLbcInputData  - status = ");
            std::vector<int32_t> nodeIds(static_cast<size_t>(count > 0 ? count : 0), 0);
            if (count > 0 && (st = db.getFirstNodeIds(count, nodeIds.data())) != 0)
                return failRow(st, "ERROR: DbCreateLbcInputData  - status = ");
            std::vector<int32_t> referenceFrames(nodeIds.size()), analysisFrames(nodeIds.size());
            // Coordinates are packed three to a node, so node i occupies entries 3*i to 3*i + 2.
            std::vector<float> xyz(3 * nodeIds.size());
            if (count > 0 && (st = ImportDb().getNodesData(count, nodeIds.data(),
                                                            referenceFrames.data(),
                                                            analysisFrames.data(), xyz.data())) != 0)
                return failRow(st, kRowFailure);
            for (size_t i = 0; i < nodeIds.size(); ++i)
            {
                bool near = true;
                // The tolerance applies to each axis separately: for a point at (1, 0, 0), a node
                // 0.00005 off in x matches and one 0.001 off does not.
                for (int k = 0; k < 3; ++k)
                    near = near && std::fabs(xyz[3 * i + k] - point[k]) <= kPointTolerance;
                if (!near)
                    continue;
                if ((st = rigidRow(3, 5, 0, zero, nodeIds[i])) != 0)
                    return failRow(st, kRowFailure);
                // Only the first matching node in the order of the id list is used. If none
                // matches, the row is left out without a message.
                break;
            }
        }

        int node = -1;
        load->GetNodeId(&node);
        float nodeXyz[3] = {0.0f, 0.0f, 0.0f};
        // An id of -1 means no node. The row for variable 5 is written either way, then with zero
        // coordinates and -1 as its node.
        if (node != -1)
        {
            int32_t referenceFrame = 0, analysisFrame = 0;
            if ((st = ImportDb().getNodesData(1, &node, &referenceFrame, &analysisFrame,
                                              nodeXyz)) != 0)
                return failRow(st, kRowFailure);
        }
        if ((st = rigidRow(5, 3, 1, nodeXyz, node)) != 0)
            return failRow(st, kRowFailure);
        const float axis[3] = {0.0f, 0.0f, 1.0f};
        if ((st = rigidRow(6, 3, 1, axis, 0)) != 0)
            return failRow(st, kRowFailure);
        const float reals[3] = {static_cast<float>(vector[0]), static_cast<float>(vector[1]),
                                static_cast<float>(vector[2])};
        if ((st = rigidRow(7, 3, 1, reals, 0)) != 0)
            return failRow(st, kRowFailure);
    }

    std::vector<int32_t> none(ids.size(), 0);
    // The third array is parallel to the ids and holds only zeros.
    st = db.createAppRegion(lbcId, 1, static_cast<int32_t>(ids.size()), kinds.data(), ids.data(),
                            none.data());
    if (st != 0)
        return failRow(st, "ERROR: DbCreateBulkLbcAppRegion_New - status = ");

    char loadCase[kLoadCaseNameBuffer] = {};
    if ((st = db.getActiveLoadCase(loadCase)) != 0)
        return failRow(st, "ERROR: DbFGetActiveLoadCase - status = ");
    loadCase[kLoadCaseNameBuffer - 1] = '\0';
    int32_t loadCaseId = 0;
    if ((st = db.getLoadCaseId(loadCase, &loadCaseId)) != 0)
        return failRow(st, "ERROR: DbGetLoadCaseId - status = ");
    // Joining the load case comes last, so an LBC whose rows or region failed is never added to
    // it.
    if ((st = db.addLbcToLoadCase(loadCaseId, lbcId, 0)) != 0)
        return failRow(st, "ERROR: DbAddLbcToLoadCase - status = ");
    // The whole body's id is handed back, so that the step's load case names
    // it as the default one does; one left unfinished stays out of both.
    if (lbc)
        lbc->SetId(&lbcId);
    return 0;
}
