/*
 * Free functions take the place of the database's entry points: they append what they are given to
 * the vectors of the live FakeLoadDb and answer from its preset members. A test therefore sets the
 * answers first, runs the import, and then reads the records. The constructor installs the
 * functions as one call table and the destructor takes it out again. A non-zero LBC, row or field
 * status is checked before anything is stored, so a refused call leaves no record. The node calls
 * read the separate FakeImportDb when one is live.
 */
#include "import/fake_load_db.h"

#include "import/fake_import_db.h"
#include "import/load_db_calls.h"

#include <algorithm>
#include <cstring>

FakeLoadDb* FakeLoadDb::live = nullptr;

namespace {

// Usable only while a FakeLoadDb exists, because live is null outside its lifetime.
FakeLoadDb& Db()
{
    return *FakeLoadDb::live;
}

int32_t CreateLbc(const char* name, int32_t category, int32_t type, const int32_t* dims,
                  int32_t dynamic, int32_t frame, double scale, const void*, int32_t, int32_t,
                  int32_t, int32_t, int32_t* id)
{
    if (Db().lbcStatus != 0)
        return Db().lbcStatus;
    *id = static_cast<int32_t>(Db().lbcs.size()) + 1;
    // The id is the 1-based position in lbcs: the first LBC gets 1, the second 2. A refused call
    // leaves *id unwritten and uses up no number.
    Db().lbcs.push_back({*id, name, category, type, {dims[0], dims[1], dims[2]}, dynamic, frame,
                         scale});
    return 0;
}

int32_t CreateRow(int32_t lbcId, int32_t variable, int32_t dataType, int32_t vectorFlag,
                  int32_t dynamic, int32_t evalFlag, int32_t integer, const char* text,
                  const float reals[3], const int32_t spatial[3], const int32_t dynamicIds[3],
                  const int32_t regions[3], int32_t node)
{
    if (Db().rowStatus != 0)
        return Db().rowStatus;
    // The three-element arrays are copied value by value, so the caller may reuse its buffers for
    // the next row.
    Db().rows.push_back({lbcId, variable, dataType, vectorFlag, dynamic, evalFlag, integer, text,
                         {reals[0], reals[1], reals[2]},
                         {spatial[0], spatial[1], spatial[2]},
                         {dynamicIds[0], dynamicIds[1], dynamicIds[2]},
                         {regions[0], regions[1], regions[2]},
                         node});
    return 0;
}

int32_t CreateRegion(int32_t lbcId, int32_t region, int32_t count, const int32_t* kinds,
                     const int32_t* ids, const int32_t* subs)
{
    FakeAppRegion r{lbcId, region, {}};
    // The three arrays run in parallel, one entry per index. A count of 0 still records the
    // region, with no entries.
    for (int32_t i = 0; i < count; ++i)
        r.entries.push_back({kinds[i], ids[i], subs[i]});
    Db().regions.push_back(r);
    return 0;
}

bool HasLoadCase(const std::string& name)
{
    const auto& cases = Db().loadCases;
    return std::find(cases.begin(), cases.end(), name) != cases.end();
}

int32_t SetActive(const char* name)
{
    // Recorded before the name is checked, so activations also holds failed attempts, while active
    // keeps its former value after one.
    Db().activations.push_back(name);
    if (!HasLoadCase(name))
        return 13000052;
    Db().active = name;
    return 0;
}

int32_t GetActive(char* name)
{
    std::strcpy(name, Db().active.c_str());
    return 0;
}

int32_t LoadCaseId(const char* name, int32_t* id)
{
    const auto& cases = Db().loadCases;
    // Ids follow list order from 1: with the default load cases, "Default_Time_Dependent" is 2.
    auto at = std::find(cases.begin(), cases.end(), std::string(name));
    if (at == cases.end())
        return 13000052;
    *id = static_cast<int32_t>(at - cases.begin()) + 1;
    return 0;
}

int32_t AddToLoadCase(int32_t loadCase, int32_t lbcId, int32_t)
{
    // Turns the 1-based id from LoadCaseId back into a name, so loadCase must lie between 1 and
    // the number of load cases.
    Db().loadCaseAdds.emplace_back(Db().loadCases[static_cast<size_t>(loadCase - 1)], lbcId);
    return 0;
}

// The nodes are those of the live mesh fake, if any.
int32_t CountNodes(int32_t* count)
{
    *count = FakeImportDb::live ? static_cast<int32_t>(FakeImportDb::live->nodes.size()) : 0;
    return 0;
}

int32_t FirstNodeIds(int32_t count, int32_t* ids)
{
    int32_t k = 0;
    // The map hands out ids in ascending order: for nodes 9, 2 and 5 and a count of 2, ids
    // receives 2 and 5. With fewer nodes than count, the rest of the array stays untouched.
    if (FakeImportDb::live)
        for (const auto& entry : FakeImportDb::live->nodes)
            if (k < count)
                ids[k++] = entry.first;
    return 0;
}

int32_t CreateField(int32_t* id, const char* name, int32_t fieldObject, int32_t fieldType,
                    int32_t, int32_t, int32_t extrapolation, int32_t, int32_t,
                    int32_t definitionType, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t, const char*, const char*, const char*, int32_t, int32_t, int32_t,
                    int32_t, const float*, const float*, const float*, const float*)
{
    if (Db().fieldStatus != 0)
        return Db().fieldStatus;
    *id = 100 + static_cast<int32_t>(Db().fields.size()) + 1;
    // Field ids start at 101, which keeps the first ones distinct from the low LBC ids in recorded
    // rows.
    Db().fields.push_back({*id, name, fieldObject, fieldType, extrapolation, definitionType, {}});
    return 0;
}

int32_t CreateTerm(int32_t fieldId, int32_t, int32_t functionType, int32_t term, int32_t length,
                   const char* text)
{
    // The text is taken by length and needs no terminator. A repeated term number replaces the
    // earlier term, and an unknown field id is ignored with status 0.
    for (FakeField& field : Db().fields)
        if (field.id == fieldId)
            field.terms[term] = {functionType, std::string(text, static_cast<size_t>(length))};
    return 0;
}

int32_t FieldName(int32_t id, char* name, int32_t* object)
{
    // Looks in the preset fieldNames, not in fields, so a field made by CreateField is not found
    // here unless the test lists it too.
    auto at = Db().fieldNames.find(id);
    if (at == Db().fieldNames.end())
        return 13000127;
    std::strcpy(name, at->second.c_str());
    *object = 1;
    return 0;
}

int32_t MaxProperty(int32_t* id)
{
    *id = Db().maxProperty;
    // The id is written even when the preset status reports a failure.
    return Db().maxPropertyStatus;
}

int32_t CreatePropRegion(int32_t id, const char* name, int32_t elementType, int32_t geometric,
                         int32_t condense, int32_t formulation, int32_t laminate, int32_t dofSet)
{
    std::vector<std::string>& taken = Db().regionNames;
    // Preset names and names created earlier share one list, so creating the same region twice is
    // refused the second time and recorded once.
    if (std::find(taken.begin(), taken.end(), name) != taken.end())
        return 13000004;
    taken.push_back(name);
    Db().propRegions.push_back(
        {id, name, elementType, geometric, condense, formulation, laminate, dofSet});
    return 0;
}

int32_t CreatePropValue(int32_t region, int32_t word, int32_t material, int32_t valueType,
                        int32_t field, const float reals[3], const char* text, int32_t node,
                        int32_t integer1, int32_t integer2)
{
    Db().propValues.push_back({region, word, material, valueType, field,
                               {reals[0], reals[1], reals[2]}, text, node, integer1, integer2});
    return 0;
}

int32_t AssociateElement(int32_t element, int32_t region)
{
    Db().elementMembers.emplace_back(element, region);
    return 0;
}

int32_t AssociateGeometry(int32_t id, int32_t type, int32_t, int32_t region)
{
    Db().geometryMembers.push_back({id, type, region});
    return 0;
}

int32_t ByLabel(const std::map<int32_t, int32_t>& ids, int32_t label, int32_t* id)
{
    auto at = ids.find(label);
    // A missing label leaves *id as the caller had it.
    if (at == ids.end())
        return 13000097;
    *id = at->second;
    return 0;
}

int32_t CurveByLabel(int32_t label, int32_t* id)
{
    return ByLabel(Db().curveIds, label, id);
}

int32_t SurfaceByLabel(int32_t label, int32_t* id)
{
    return ByLabel(Db().surfaceIds, label, id);
}

// Filled by position, so the order must match the members of ImportLoadDbCalls. Functions with the
// same signature, such as CurveByLabel and SurfaceByLabel, could be swapped without a compile
// error.
const ImportLoadDbCalls kFakeCalls = {
    CreateLbc,       CreateRow,      CreateRegion,     SetActive,        GetActive,
    LoadCaseId,      AddToLoadCase,  CountNodes,       FirstNodeIds,     CreateField,
    CreateTerm,      FieldName,      MaxProperty,      CreatePropRegion, CreatePropValue,
    AssociateElement, AssociateGeometry, CurveByLabel, SurfaceByLabel,  nullptr,
};

} // namespace

FakeLoadDb::FakeLoadDb()
{
    // live is set before the table goes in, and the destructor undoes the two in reverse, so no
    // installed function can meet a null live.
    live = this;
    SetImportLoadDbCalls(&kFakeCalls);
}

FakeLoadDb::~FakeLoadDb()
{
    SetImportLoadDbCalls(nullptr);
    live = nullptr;
}

std::vector<const FakeLbcRow*> FakeLoadDb::RowsOf(int32_t lbcId) const
{
    std::vector<const FakeLbcRow*> out;
    // The pointers refer into rows, in creation order; adding another row may invalidate them, so
    // fetch them after the import has finished.
    for (const FakeLbcRow& row : rows)
        if (row.lbcId == lbcId)
            out.push_back(&row);
    return out;
}
