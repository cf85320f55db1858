// Loads and boundary conditions of the reader's model: the dispatch by type
// name and the nodal loads and boundary conditions.
#include "feak7/model_item_classes.h"

#include "import/unstored_nodes.h"
#include "import/export_log.h"
#include "import/frame_ids.h"
#include "import/lbc_rows.h"
#include "import/load_db_calls.h"

#include <string>
#include <ostream>
#include <vector>

namespace {

constexpr size_t kNameBuffer = 128;
constexpr size_t kClassNameBuffer = 256;
constexpr size_t kAnalysisTypeBuffer = 32;
constexpr const char* kNodal = "CFMNodeVariable::Export()";

enum class LbcTarget { Nodal, Element, Contact };

struct LbcTypeEntry
{
    const char* name;
    LbcTarget target;
    int32_t code;
};

constexpr LbcTypeEntry kLbcTypes[] = {
    {"DISPLACEMENT", LbcTarget::Nodal, 6},
    {"INITIAL DISPLACEMENT", LbcTarget::Nodal, 11},
    {"INITIAL VELOCITY", LbcTarget::Nodal, 12},
    {"FORCE", LbcTarget::Nodal, 7},
    {"PRESSURE", LbcTarget::Element, 8},
    {"INERTIAL LOAD", LbcTarget::Element, 10},
    {"1D PRESSURE", LbcTarget::Element, 500},
    {"CID DISTRIBUTED LOAD", LbcTarget::Element, 39},
    {"FIXED TEMPERATURE", LbcTarget::Nodal, 15},
    {"HEAT FLUX", LbcTarget::Element, 17},
    {"VOLUMETRIC FLUX", LbcTarget::Element, 503},
    {"HEAT SOURCE", LbcTarget::Nodal, 18},
    {"FILMS", LbcTarget::Element, 16},
    {"CHANGE STATE", LbcTarget::Element, 9},
    {"INITIAL TEMPERATURE", LbcTarget::Nodal, 19},
    {"CONTACT", LbcTarget::Contact, 0},
};

bool IsScalarType(int32_t code)
{
    return code == 15 || code == 18 || code == 19;
}

// The per-component values of a nodal load: slot k holds component k.
struct NodalValues
{
    float values[6];
    bool blank[2] = {false, false};
    FloatRangeCheck range;

    float Take(double value, bool* isBlank = nullptr)
    {
        range.See(value);
        return LbcValue(value, isBlank);
    }
};

NodalValues ReadNodalValues(IFMSinglePointConstraintLoad* load, CMessage& log)
{
    NodalValues out;
    for (float& v : out.values)
        v = LbcNoDataValue();
    int count = 0;
    load->GetNumDofsAndValues(&count);
    count = ImportCount(count, kNodal, "Degrees Of Freedom", log);
    if (count == 0)
    {
        int n = load->GetNumComponents();
        std::vector<double> whole(static_cast<size_t>(n > 0 ? n : 0) + 1, 0.0);
        load->GetComponents(whole.data());
        for (size_t k = 0; k < 3 && k < whole.size(); ++k)
            out.values[k] = out.Take(whole[k]);
        return out;
    }
    std::vector<IFMDegreeOfFreedomAndCoefficient*> dofs(static_cast<size_t>(count), nullptr);
    load->EnumDegreeOfFreedomAndValue(dofs.data());
    std::vector<int> dofIds(dofs.size(), -1);
    std::vector<bool> dofBlank(dofs.size(), false);
    for (size_t i = 0; i < dofs.size(); ++i)
    {
        if (!dofs[i])
            continue;
        int dof = -1;
        double value = 0.0;
        dofs[i]->GetDegreeOfFreedom(&dof);
        dofs[i]->GetCoefficient(&value);
        bool blank = false;
        float stored = out.Take(value, &blank);
        dofIds[i] = dof;
        dofBlank[i] = blank;
        // Components outside 0 to 5 have no slot.
        if (dof >= 0 && dof < 6)
            out.values[dof] = stored;
    }
    // A variable is blank when its three per-component values, in their
    // places, are all not given.
    for (int variable = 0; variable < 2; ++variable)
    {
        size_t first = 3 * static_cast<size_t>(variable);
        bool blank = dofs.size() >= first + 3;
        for (size_t k = 0; blank && k < 3; ++k)
            blank = dofIds[first + k] == static_cast<int>(first + k) && dofBlank[first + k];
        out.blank[variable] = blank;
    }
    return out;
}

// Region entries of a nodal target: the node ids (entity type 123).
std::vector<int32_t> NodalTargetIds(IFMSinglePointConstraintLoad* load, CMessage& log)
{
    std::vector<int32_t> ids;
    IFMNodeOutput* target = nullptr;
    load->GetNodeOutput(&target);
    if (!target)
        return ids;
    const std::string className =
        ReadReaderText(kClassNameBuffer, [&](char* text) { target->GetTheClassName(text); });
    if (className == "IFMNodeGroup")
    {
        void* part = nullptr;
        target->QueryInterface(IFM_ID_NODE_GROUP, &part);
        if (!part)
            return ids;
        IFMNodeGroup* group = static_cast<IFMNodeGroup*>(part);
        int count = 0;
        group->GetNumNodes(&count);
        count = ImportCount(count, kNodal, "Group Nodes", log);
        std::vector<IFMNode*> members(static_cast<size_t>(count), nullptr);
        if (count > 0)
            group->EnumNodes(members.data());
        for (IFMNode* member : members)
            if (int32_t id = MeshIdOf(member, false); id != 0)
                ids.push_back(id);
    }
    else if (className == "IFMNode")
    {
        void* mesh = nullptr;
        target->QueryInterface(IFM_ID_MESH, &mesh);
        int id = 0;
        if (mesh)
            static_cast<IFMMesh*>(mesh)->GetId(&id);
        if (id != 0)
            ids.push_back(id);
    }
    return ids;
}

} // namespace

unsigned int CFMLoadsAndBoundaryConditions::ExportLoadsAndBoundaryCondtions(
    IFMFeaModel* model, CFMNodeVariable* nodeVariable, IFMElementVariable* elementVariable,
    IFMContactVariable* contactVariable, CMessage& log)
{
    const std::string typeName =
        ReadReaderText(kNameBuffer, [&](char* text) { GetTypeName(text); });
    log << "INFO: Name of LBC type to be created = " << typeName << std::endl;
    // The id is the database's once the LBC is made; until then it is none,
    // so that no load case takes the reader's own number for a database id.
    int none = 0;
    SetId(&none);

    for (const LbcTypeEntry& entry : kLbcTypes)
    {
        if (typeName != entry.name)
            continue;
        if (entry.target == LbcTarget::Contact)
        {
            void* contact = nullptr;
            QueryInterface(IFM_ID_CONTACT_LOAD, &contact);
            unsigned int st = 0;
            ReadReaderText(kAnalysisTypeBuffer,
                           [&](char* text) { st = model->getAnalType(text); });
            if (st != 0)
                return st;
            if (contact && contactVariable)
                contactVariable->Export(model, static_cast<IFMContactLoad*>(contact), log);
            return 0;
        }
        void* load = nullptr;
        QueryInterface(IFM_ID_SINGLE_POINT_CONSTRAINT_LOAD, &load);
        if (!load)
            return 0;
        auto* spc = static_cast<IFMSinglePointConstraintLoad*>(load);
        if (entry.target == LbcTarget::Nodal && nodeVariable)
            nodeVariable->Export(spc, entry.code, log);
        else if (entry.target == LbcTarget::Element && elementVariable)
            elementVariable->Export(spc, entry.code, log);
        return 0;
    }
    return 0;
}

unsigned int CFMNodeVariable::Export(IFMSinglePointConstraintLoad* load, int lbcType,
                                     CMessage& log)
{
    const ImportLoadDbCalls& db = ImportLoadDb();
    void* lbcPart = nullptr;
    load->QueryLbc(IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS, &lbcPart);
    auto* lbc = static_cast<IFMLoadsAndBoundaryConditions*>(lbcPart);
    std::string name;
    int readId = 0;
    if (lbc)
    {
        name = ReadReaderText(kNameBuffer, [&](char* text) { lbc->GetName(text); });
        lbc->GetId(&readId);
    }
    // The reader's own id is replaced by the database's below.
    (void)readId;

    bool scalar = IsScalarType(lbcType);
    int field1 = 0, field2 = 0;
    load->GetVariableDynamicFieldId(1, &field1);
    if (!scalar)
        load->GetVariableDynamicFieldId(2, &field2);
    bool dynamic = field1 != 0 || field2 != 0;

    NodalValues values = ReadNodalValues(load, log);
    if (!values.range.fits)
    {
        LogValueBeyondFloat(log, "load " + name, values.range.beyond);
        return kImportValueBeyondFloat;
    }

    // A blank region is found before the LBC is made, so that what the log
    // says is not imported is not in the database either.
    std::vector<int32_t> ids = NodalTargetIds(load, log);
    // A deck node that was not stored: the database's node of its id is
    // another model's.
    DropUnstoredNodes(ids, "load " + name, log);
    if (ids.empty())
    {
        return static_cast<unsigned int>(LogBlankLbcRegion(name, log));
    }

    // The frame the components are given in: a load on nodes with a frame
    // of their own hands that frame, and its values then act along the
    // frame's directions at each node.
    IFMCoordinateFrame* frame = nullptr;
    load->GetCoordinateFrame(&frame);
    const int32_t frameId = frame ? ImportStoredFrameId(ImportFrameId(frame, kLbcGlobalFrame)) : kLbcGlobalFrame;

    const int32_t dims[3] = {0, 0, 0};
    int32_t lbcId = 0;
    int32_t st = db.createLbc(name.c_str(), 1, lbcType, dims, dynamic ? 1 : 0, frameId, 1.0, nullptr, 0, 0, 0, 0,
                              &lbcId);
    if (st == 0)
    {
        if (lbc)
            lbc->SetId(&lbcId);
    }
    else
        ImportFailed(log) << " DbCreateLbc_New Failed with status" << st << std::endl;

    if (!values.blank[0])
    {
        st = WriteLbcInputRow(lbcId, 1, scalar ? 0 : 1, dynamic ? 1 : 0, &values.values[0],
                              field1);
        if (st != 0)
            ImportFailed(log) << " DbCreateLbcInputData Failed with status" << st << std::endl;
    }
    if (!scalar && !values.blank[1])
    {
        st = WriteLbcInputRow(lbcId, 2, 1, dynamic ? 1 : 0, &values.values[3], field2);
        if (st != 0)
            ImportFailed(log) << " DbCreateLbcInputData Failed with status" << st << std::endl;
    }

    std::vector<int32_t> kinds(ids.size(), 123), subIds(ids.size(), 0);
    st = db.createAppRegion(lbcId, 1, static_cast<int32_t>(ids.size()), kinds.data(), ids.data(),
                            subIds.data());
    if (st != 0)
        ImportFailed(log) << "DbCreateBulkLbcAppRegion_New Failed with status" << st << std::endl;

    return static_cast<unsigned int>(AssignLbcToLoadCase(lbcId, dynamic, false, log));
}
