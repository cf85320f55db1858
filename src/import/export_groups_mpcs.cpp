// Groups and multi-point constraints of the reader's model into the
// database.
#include "feak7/model_item_classes.h"

#include "db/graphics/groups.h"
#include "import/export_log.h"
#include "import/fitting_names.h"
#include "import/mpc_db_calls.h"
#include "import/unstored_nodes.h"
#include "utilities/memory/large_array.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kNodeEntity = 123;
constexpr int32_t kElementEntity = 124;
constexpr int32_t kDuplicateId = 13000004;
constexpr const char* kMpcs = "CFMMultiPointConstraint::ExportMPCs()";

// The id of a node or element, through its mesh part.
bool MeshId(IFMUnknown* item, int32_t* id)
{
    void* mesh = nullptr;
    item->QueryInterface(IFM_ID_MESH, &mesh);
    if (!mesh)
        return false;
    int value = 0;
    static_cast<IFMMesh*>(mesh)->GetId(&value);
    *id = value;
    return true;
}

// A node of the deck that was not stored, or an element that was not made,
// joins no group: the database's one of its id is another model's. It is
// logged when there is a log. The members go in a slice at a time, as many
// calls of one member would add them: a run of them shares its index leaves.
template <typename Item>
void AddMembers(const LargeVector<Item*>& items, int32_t kind, int32_t groupId,
                void (*add)(int32_t, const int32_t*, int32_t, int32_t*), const std::string& group, CMessage* log)
{
    constexpr size_t kSlice = 4096;
    std::vector<int32_t> ids, status;
    ids.reserve(std::min(items.size(), kSlice));
    const auto flush = [&] {
        status.assign(ids.size(), 0);
        add(static_cast<int32_t>(ids.size()), ids.data(), groupId, status.data());
        ids.clear();
    };
    for (Item* item : items)
    {
        int32_t id = 0;
        if (!item || !MeshId(item, &id))
            continue;
        if (kind == kNodeEntity && ImportFirstUnstoredNode(&id, 1) != 0)
        {
            if (log)
                LogUnstoredNode(*log, id, "group " + group, "it is left out");
            continue;
        }
        if (kind == kElementEntity && ImportElementUnmade(id))
        {
            if (log)
                LogUnmadeElement(*log, id, "group " + group);
            continue;
        }
        ids.push_back(id);
        if (ids.size() == kSlice)
            flush();
    }
    if (!ids.empty())
        flush();
}

// One of the constraint's arrays, as many entries as its count; the
// constraint writes them through the address of the array pointer.
template <typename T>
struct MpcArray
{
    std::vector<T> values;
    T* data = nullptr;

    void Read(int32_t count, IFMMultiPointConstraint* mpc, unsigned int (IFMMultiPointConstraint::*get)(T**))
    {
        if (count <= 0)
            return;
        values.assign(static_cast<size_t>(count), T{});
        data = values.data();
        (mpc->*get)(&data);
        data = values.data();
    }
    int32_t size() const { return static_cast<int32_t>(values.size()); }
};

int32_t ReadMpcCount(IFMMultiPointConstraint* mpc, unsigned int (IFMMultiPointConstraint::*get)(int*),
                     const char* what, CMessage& log)
{
    int count = 0;
    (mpc->*get)(&count);
    return ImportCount(count, kMpcs, what, log);
}

// The group made under the name; 0 when it cannot be made.
int32_t MadeGroup(const std::string& name)
{
    int32_t id = 0;
    return DbCreateGroupByName(name.c_str()) == 0 && DbFGetGroupIdFromName(name.c_str(), &id) == 0 ? id : 0;
}

// The group of the reader's name. A name that fits is the group's name; one
// that does not, or that the group of such a name took, gets a group of
// its own. Its members are added by that group's id.
int32_t GroupOf(const std::string& name, CMessage* log)
{
    FittingNames& names = ImportGroupNames();
    const bool fits = FittingNames::Fits(name);
    if (fits)
    {
        int32_t id = 0;
        if (DbFGetGroupIdFromName(name.c_str(), &id) != 0)
            return MadeGroup(name);
        if (!names.MadeId(id))
            return id;
    }
    if (const int32_t made = names.Made(name))
        return made;
    const std::string stored = names.Free(name, [](const std::string& tried) {
        return DbFGetGroupIdFromName(tried.c_str(), nullptr) == 0;
    });
    const int32_t id = MadeGroup(stored);
    if (id == 0)
        return 0;
    names.Note(name, id);
    if (log)
        *log << "WARNING: Group name " << name
             << (fits ? " is the name of a group made for a longer name"
                      : " is longer than the " + std::to_string(FittingNames::kLength) +
                            " characters a group name has")
             << "; its members are in group " << stored << "." << std::endl;
    return id;
}

// The group found or made for the name, and its members added.
unsigned int ExportGroupMembers(CFMGroup& group, CMessage* log)
{
    std::string name = ReadReaderText(128, [&](char* out) { group.GetName(out); });
    std::string className = ReadReaderText(128, [&](char* out) { group.GetTheClassName(out); });

    const int32_t groupId = GroupOf(name, log);

    // A negative member count adds nothing.
    if (className == "IFMNodeGroup")
    {
        void* part = nullptr;
        group.QueryInterface(IFM_ID_NODE_GROUP, &part);
        if (!part)
            return 0;
        auto* nodeGroup = static_cast<IFMNodeGroup*>(part);
        int count = 0;
        nodeGroup->GetNumNodes(&count);
        if (count <= 0)
            return 0;
        // A large array, as the node export's: its memory goes on to the
        // database's pages rather than stay in the heap.
        LargeVector<IFMNode*> nodes(static_cast<size_t>(count), nullptr);
        nodeGroup->EnumNodes(nodes.data());
        AddMembers(nodes, kNodeEntity, groupId, DbAddNodesToGroup, name, log);
    }
    else if (className == "IFMElementGroup")
    {
        void* part = nullptr;
        group.QueryInterface(IFM_ID_ELEMENT_GROUP, &part);
        if (!part)
            return 0;
        auto* elementGroup = static_cast<IFMElementGroup*>(part);
        int count = 0;
        elementGroup->GetNumElements(&count);
        if (count <= 0)
            return 0;
        LargeVector<IFMElement*> elements(static_cast<size_t>(count), nullptr);
        elementGroup->EnumElements(elements.data());
        AddMembers(elements, kElementEntity, groupId, DbAddElemsToGroup, name, log);
    }
    return 0;
}

} // namespace

// Without a log the members left out are not logged.
unsigned int CFMGroup::ExportGroups(IFMFeaModel*)
{
    return ExportGroupMembers(*this, nullptr);
}

unsigned int CFMGroup::ExportGroups(IFMFeaModel*, CMessage& log)
{
    return ExportGroupMembers(*this, &log);
}

unsigned int CFMMultiPointConstraint::ExportMPCs(IFMFeaModel*, CMessage& log)
{
    int id = 0;
    int type = 0;
    GetMPCId(&id);
    GetMpcTypeId(&type);
    int32_t depNodeCount = ReadMpcCount(this, &IFMMultiPointConstraint::GetNumDepNode,
                                        "Dependent Nodes", log);
    int32_t indNodeCount = ReadMpcCount(this, &IFMMultiPointConstraint::GetNumIndNode,
                                        "Independent Nodes", log);
    int32_t depDofCount = ReadMpcCount(this, &IFMMultiPointConstraint::GetNumDepDofs,
                                       "Dependent Degrees Of Freedom", log);
    int32_t indDofCount = ReadMpcCount(this, &IFMMultiPointConstraint::GetNumIndDofs,
                                       "Independent Degrees Of Freedom", log);

    MpcArray<int> depNodes, indNodes, depDofs, indDofs;
    depNodes.Read(depNodeCount, this, &IFMMultiPointConstraint::GetDepNode);
    indNodes.Read(indNodeCount, this, &IFMMultiPointConstraint::GetIndNode);
    depDofs.Read(depDofCount, this, &IFMMultiPointConstraint::GetDepDofs);
    indDofs.Read(indDofCount, this, &IFMMultiPointConstraint::GetIndDofs);

    // On a deck node that was not stored the MPC would tie the database's
    // node of that id, another model's.
    for (const MpcArray<int>* nodes : {&depNodes, &indNodes})
        if (const int32_t unstored = ImportFirstUnstoredNode(nodes->values.data(), nodes->size()); unstored != 0)
        {
            LogUnstoredNode(log, unstored, "MPC " + std::to_string(id), "the MPC is not made");
            return 0;
        }

    const MpcDbCalls& db = MpcDb();
    int32_t status = db.createMpcNodal(id, type, 0, 0.0);
    // Every deck numbers its MPCs from 1: in a database that holds MPCs the
    // deck's takes the id after the largest.
    if (status == kDuplicateId && db.largestMpcId)
    {
        const int32_t largest = db.largestMpcId();
        if (largest >= 0 && largest < INT32_MAX)
        {
            log << "MPC " << id << " exists already; the deck's MPC is stored as MPC " << largest + 1 << "."
                << std::endl;
            id = largest + 1;
            status = db.createMpcNodal(id, type, 0, 0.0);
        }
    }
    LogCallFailure(log, "DbCreateMpcNodal", status);
    // Nothing more is written for an MPC not made: its terms would join
    // another MPC of that id.
    if (status != 0)
        return 0;
    int32_t subId = 0;
    LogCallFailure(log, "DbCreateSubMpc", db.createSubMpc(id, &subId));

    int32_t term = 0;
    LogCallFailure(log, "DbCreateMpcTerm",
               db.createMpcTerm(id, subId, 1, depNodes.size(), depDofs.size(), 0.0, depNodes.data,
                                depDofs.data, &term));

    if (type == 1)
    {
        MpcArray<double> coefficients;
        coefficients.Read(indNodeCount, this, &IFMMultiPointConstraint::GetCoefficient);
        for (int32_t i = 0; i < indNodes.size(); ++i)
        {
            // Term i takes degree of freedom i: a constraint that gives fewer
            // than one per node loses the terms that have none.
            if (i >= indDofs.size())
            {
                ImportFailed(log) << "ERROR - " << kMpcs << " - : " << std::endl;
                log << "MPC " << id << ": independent node " << indNodes.values[i]
                    << " has no degree of freedom; its term is not written." << std::endl;
                continue;
            }
            LogCallFailure(log, "DbCreateMpcTerm",
                       db.createMpcTerm(id, subId, 0, 1, 1, coefficients.values[i],
                                        &indNodes.values[i], &indDofs.values[i], &term));
        }
    }
    else
    {
        LogCallFailure(log, "DbCreateMpcTerm",
                   db.createMpcTerm(id, subId, 0, indNodes.size(), indDofs.size(), 0.0,
                                    indNodes.data, indDofs.data, &term));
    }

    int32_t groupId = 0;
    LogCallFailure(log, "DbGetCurrentGroupId", db.getCurrentGroupId(&groupId));
    LogCallFailure(log, "DbAddMpcToGroup", db.addMpcToGroup(id, groupId, 1));
    return 0;
}
