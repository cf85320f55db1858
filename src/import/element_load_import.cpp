// Element-based loads of the reader's model: pressures, inertial and
// distributed loads, fluxes, films and changes of state.
#include "feak7/model_item_classes.h"

#include "import/export_log.h"
#include "import/lbc_rows.h"
#include "import/load_db_calls.h"
#include "import/unstored_nodes.h"

#include <cmath>
#include <string>
#include <ostream>
#include <vector>

namespace {

// Turns one element-based load of the reader's model into a database load: its record, its input
// rows, its region of elements and its place in a load case. Export reads the load's name, time
// fields and category, ReadValues fills three components, and BuildRegion copies them into
// per-member lists beside the entity, id and face of each member kept. The kind, dimension and
// shell side found on the way then choose the rows to write. Reading and checking come first, so a
// load that is refused leaves nothing in the database; the record comes next because rows and
// region need its id.
constexpr size_t kNameBuffer = 128;
constexpr size_t kClassNameBuffer = 256;
constexpr const char* kElementLoads = "CFMElementVariable::Export()";

constexpr int32_t kPressure = 8;
constexpr int32_t kChangeState = 9;
constexpr int32_t kInertial = 10;
constexpr int32_t kFilms = 16;
constexpr int32_t kHeatFlux = 17;
constexpr int32_t kDistributed = 39;
constexpr int32_t kPressure1D = 500;
constexpr int32_t kVolumetricFlux = 503;

constexpr int32_t kElementEntity = 124;
constexpr int32_t kElementFace = 153;
constexpr int32_t kElementEdge = 154;

// Application kinds.
constexpr int kFaces = 1;
constexpr int kEdges = 2;
constexpr int kRotation = 5;

// These types give their values as pairs of component and coefficient; kPressure and kChangeState
// are asked for by component number instead, and ReadValues leaves zeros for a type in neither
// set.
bool ReadsPerComponentValues(int32_t type)
{
    return type == kDistributed || type == kInertial || type == kFilms || type == kHeatFlux ||
           type == kPressure1D || type == kVolumetricFlux;
}

struct Region
{
    // Parallel arrays: index i is the same member here and in the three lists, so entries are
    // added through Add alone.
    std::vector<int32_t> kinds, ids, subIds;
    // One entry per member.
    std::vector<float> lists[3];
    int dimension = 0;  // of the last member processed
    // Keeps its value from member to member: one whose side is not read is sorted by the side read
    // before it, or by 0 at the start.
    int side = 0;       // the last shell side read

    void Add(int32_t kind, int32_t id, int32_t sub)
    {
        kinds.push_back(kind);
        ids.push_back(id);
        subIds.push_back(sub);
        for (std::vector<float>& list : lists)
            list.push_back(0.0f);
    }
    // The first three entries of list n (1 to 3); a region of fewer members
    // gives zeros for the entries it does not have.
    void Row(int n, float out[3]) const
    {
        const std::vector<float>& list = lists[n - 1];
        // Members with values 5 and 7 give 5, 7, 0. From a region of more than three members only
        // the first three values reach a row.
        for (size_t k = 0; k < 3; ++k)
            out[k] = k < list.size() ? list[k] : 0.0f;
    }
};

void ReadValues(IFMSinglePointConstraintLoad* load, int32_t type, float a[3],
                FloatRangeCheck& range, CMessage& log)
{
    // The range check sees the double before it is narrowed, so Export can still refuse the load
    // for it.
    auto take = [&](double value) {
        range.See(value);
        return LbcValue(value);
    };
    a[0] = a[1] = a[2] = 0.0f;
    if (ReadsPerComponentValues(type))
    {
        int count = 0;
        load->GetNumDofsAndValues(&count);
        // The count sizes the array that the next call fills, so it passes through ImportCount
        // before the cast to size_t, where a negative number would become a huge one.
        count = ImportCount(count, kElementLoads, "Degrees Of Freedom", log);
        std::vector<IFMDegreeOfFreedomAndCoefficient*> dofs(static_cast<size_t>(count), nullptr);
        if (count > 0)
            load->EnumDegreeOfFreedomAndValue(dofs.data());
        for (IFMDegreeOfFreedomAndCoefficient* dof : dofs)
        {
            if (!dof)
                continue;
            // Starts at -1 so that a degree of freedom that reports no component is dropped by the
            // test below, as are components of 3 and above. When two entries name the same
            // component, the later one stays.
            int component = -1;
            double value = 0.0;
            dof->GetDegreeOfFreedom(&component);
            dof->GetCoefficient(&value);
            if (component >= 0 && component < 3)
                a[component] = take(value);
        }
    }
    else if (type == kPressure || type == kChangeState)
    {
        for (int component = 0; component < 3; ++component)
        {
            double value = 0.0;
            load->GetValueComponent(component, &value);
            a[component] = take(value);
        }
    }
}

// The members' entries; an element of the deck that was not made is left
// out (the database's element of its id is another model's), and leftOut
// says so.
void BuildRegion(IFMSinglePointConstraintLoad* load, int32_t type, const float a[3], const std::string& name,
                 int* applicationKind, Region& region, bool* leftOut, CMessage& log)
{
    IFMElementOutput* target = nullptr;
    load->GetElementOutput(&target);
    // This return and the ones below it leave the region empty, the kind 0 and leftOut unset, so
    // Export does not take the load for one whose elements were all left out.
    if (!target)
        return;
    if (ReadReaderText(kClassNameBuffer, [&](char* text) { target->GetTheClassName(text); }) !=
        "IFMElementGroup")
        return;
    void* part = nullptr;
    target->QueryInterface(IFM_ID_ELEMENT_GROUP, &part);
    if (!part)
        return;
    IFMElementGroup* group = static_cast<IFMElementGroup*>(part);
    int count = 0;
    group->GetNumElements(&count);
    count = ImportCount(count, kElementLoads, "Group Elements", log);
    std::vector<IFMElement*> members(static_cast<size_t>(count), nullptr);
    if (count > 0)
        group->EnumElements(members.data());
    // A group with only null entries counts as no target, so the kind stays 0 as well.
    bool anyMember = false;
    for (IFMElement* member : members)
        anyMember = anyMember || member != nullptr;
    if (!anyMember)
        return;

    int kind = 0;
    load->GetApplicationKind(&kind);
    *applicationKind = kind;
    int dimension = 0;
    for (IFMElement* member : members)
    {
        int32_t id = MeshIdOf(member, true);
        // Passed over before the load is asked for this member's dimension and face, and without
        // setting leftOut.
        if (!member || id == 0)
            continue;
        int memberDimension = 0;
        int face = 0;
        load->GetTargetDimension(&memberDimension);
        load->GetFaceNumber(&face);
        // Read all the same: the load answers member by member.
        if (LeaveOutUnmadeElement(id, "load " + name, log))
        {
            *leftOut = true;
            continue;
        }
        // Taken only from members that are kept, so an element left out does not decide which rows
        // Export writes.
        dimension = memberDimension;
        // Face 3 of a three-dimensional element gives kElementFace with sub id 3. Face 0 or 7
        // gives the whole element, with that number still as its sub id. A shell loaded on its
        // faces also stays a whole element, but its side is read and later picks the list.
        int32_t entity = kElementEntity;
        if (face < 1 || face > 6 || dimension == 1)
            entity = kElementEntity;
        else if (dimension == 3)
            entity = kElementFace;
        else if (dimension == 2 && kind == kFaces)
            load->GetShellSide(&region.side);
        else if (dimension == 2 && kind == kEdges)
            entity = kElementEdge;
        region.Add(entity, id, face);

        // The list chosen here must match the one Export reads: a pressure of 5 goes to list 1 on
        // shell side 0 or 1, to list 2 on side 2 and to list 3 on an edge.
        size_t at = region.ids.size() - 1;
        if (type == kFilms)
        {
            // Films hold two quantities: a[0] goes to list 1 and a[1] to list 3, the two lists
            // from which Export writes its film rows.
            region.lists[0][at] = a[0];
            region.lists[1][at] = a[2];
            region.lists[2][at] = a[1];
        }
        else if (type == kChangeState || type == kVolumetricFlux)
            region.lists[0][at] = a[0];
        else if (type == kDistributed || type == kInertial)
            continue;
        else if (kind == kFaces && (region.side == 0 || region.side == 1))
            region.lists[0][at] = a[0];
        else if (kind == kFaces && region.side == 2)
            region.lists[1][at] = a[0];
        else if (kind == kEdges)
            region.lists[2][at] = a[0];
    }
    region.dimension = dimension;
}

} // namespace

// Returns 0 for a load without a category, the blank region's result or kImportValueBeyondFloat
// for a refused load, and otherwise the result of the load case assignment. Failures of the
// record, rows and region only reach the log.
unsigned int CFMElementVariable::Export(IFMSinglePointConstraintLoad* load, int lbcType,
                                        CMessage& log)
{
    const ImportLoadDbCalls& db = ImportLoadDb();
    const int32_t type = lbcType;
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

    int field1 = 0, field2 = 0;
    load->GetVariableDynamicFieldId(1, &field1);
    if (type == kFilms || type == kHeatFlux || type == kVolumetricFlux)
        load->GetVariableDynamicFieldId(2, &field2);
    else
        field2 = field1;  // one value, one time history, whichever row holds it
    // Either field is enough: films with field 0 for the first value and 7 for the second are
    // dynamic, and each row still carries its own field.
    const int32_t dynamic = (field1 != 0 || field2 != 0) ? 1 : 0;

    int category = 0;
    load->GetLbcCategory(&category);
    if (category == 0)
    {
        ImportFailed(log) << "ERROR- Unsupported load type. Quitting the LBC translation. " << std::endl;
        return 0;
    }

    float a[3];
    FloatRangeCheck range;
    // Must run before BuildRegion, which copies these values into the member lists.
    ReadValues(load, type, a, range, log);
    int kind = 0;
    Region region;
    bool leftOut = false;
    BuildRegion(load, type, a, name, &kind, region, &leftOut, log);
    // Only a region emptied by left-out elements stops here; one that was empty for another reason
    // goes on.
    if (leftOut && region.ids.empty())
    {
        return static_cast<unsigned int>(LogBlankLbcRegion(name, log));
    }
    const bool rotation = (type == kDistributed || type == kInertial) && kind == kRotation;
    double axis[3] = {0.0, 0.0, 0.0};
    if (rotation)
    {
        double direction[3] = {0.0, 0.0, 0.0};
        double unused[6] = {};
        load->GetRotationAxis(direction, &unused[0], &unused[1], &unused[2], &unused[3],
                              &unused[4], &unused[5]);
        // The root of a[0] scales the direction: with a[0] = 16, the direction (0, 0, 1) becomes
        // (0, 0, 4).
        double scale = std::sqrt(static_cast<double>(a[0]));
        for (int k = 0; k < 3; ++k)
        {
            axis[k] = direction[k] * scale;
            // The scaled parts are stored as floats too, so they go through the same check as the
            // values read.
            range.See(axis[k]);
        }
    }
    // Tested once both the values and the axis have been seen, and before createLbc, so no
    // half-written load remains.
    if (!range.fits)
    {
        LogValueBeyondFloat(log, "load " + name, range.beyond);
        return kImportValueBeyondFloat;
    }
    // Anything outside 1 to 3 becomes 0, which matches neither the two- nor the three-dimensional
    // rows below.
    const int dimension = region.dimension >= 1 && region.dimension <= 3 ? region.dimension : 0;
    const int side = region.side;

    const int32_t dims[3] = {dimension, dimension, dimension};
    int32_t lbcId = 0;
    int32_t st = db.createLbc(name.c_str(), category, type, dims, dynamic, kLbcGlobalFrame, 1.0, nullptr, 0, 0, 0, 0,
                              &lbcId);
    if (st == 0)
    {
        if (lbc)
            lbc->SetId(&lbcId);
    }
    else
        ImportFailed(log) << "DbCreateLbc_New Failed with status " << st << std::endl;

    // A failed row of a distributed or inertial load is not logged.
    const bool logRows = type != kDistributed && type != kInertial;
    auto row = [&](int32_t variable, int32_t vectorFlag, const float reals[3], int32_t field) {
        int32_t status = WriteLbcInputRow(lbcId, variable, vectorFlag, dynamic, reals, field);
        if (status != 0 && logRows)
            ImportFailed(log) << "DbCreateLbcInputData Failed with status " << status << std::endl;
    };
    auto fromList = [&](int32_t variable, int n, int32_t vectorFlag, int32_t field) {
        float reals[3];
        region.Row(n, reals);
        row(variable, vectorFlag, reals, field);
    };

    // The order of the tests matters: rotation and films must be caught before the general face
    // test, which would otherwise write them as a plain value.
    if (rotation)
    {
        const float reals[3] = {static_cast<float>(axis[0]), static_cast<float>(axis[1]),
                                static_cast<float>(axis[2])};
        row(2, 1, reals, field1);
    }
    else if ((type == kDistributed || type == kInertial) && (kind == 0 || kind == 4))
        row(1, 1, a, field1);
    else if (type == kFilms && dimension == 2)
    {
        // On a shell the variable tells where the film acts: 1 or 2 for the side, 3 for an edge.
        // One member with values 10 and 20 on side 2 gives variable 2 with 10 and variable 4 with
        // 20.
        if (kind == kFaces && side == 1)
            fromList(1, 1, 0, field1);
        else if (kind == kFaces && side == 2)
            fromList(2, 1, 0, field1);
        else if (kind == kEdges)
            fromList(3, 1, 0, field1);
        fromList(4, 3, 0, field2);
    }
    else if (type == kFilms && dimension == 3)
    {
        // In three dimensions there is no side to tell apart, so the second quantity is variable 2
        // here, not 4.
        fromList(1, 1, 0, field1);
        fromList(2, 3, 0, field2);
    }
    else if ((kind == kFaces && (side == 0 || side == 1)) || type == kChangeState ||
             type == kVolumetricFlux)
        fromList(1, 1, 0, field1);

    // Separate from the chain above, which writes a face value only for side 0 or 1: side 2 and
    // edges get their row here, from the list of the same number as the variable. Films are
    // excluded because their rows are already written.
    if ((dimension == 2 && type != kFilms && type != kInertial && type != kChangeState &&
         type != kVolumetricFlux) ||
        type == kPressure1D)
    {
        const int32_t vectorFlag = type == kDistributed ? 1 : 0;
        if (kind == kFaces && side == 2)
            fromList(2, 2, vectorFlag, field2);
        else if (kind == kEdges)
            fromList(3, 3, vectorFlag, field2);
    }

    // The region takes every member kept, unlike the rows, and relies on the three arrays being
    // equally long.
    st = db.createAppRegion(lbcId, 1, static_cast<int32_t>(region.ids.size()),
                            region.kinds.data(), region.ids.data(), region.subIds.data());
    if (st != 0)
        ImportFailed(log) << "DbCreateBulkLbcAppRegion_New Failed with status " << st << std::endl;

    return static_cast<unsigned int>(AssignLbcToLoadCase(lbcId, dynamic != 0, true, log));
}
