/*
 * Turns load values into database input rows and attaches the finished load to a load case. Values
 * pass through LbcValue first, so that the rows carry the database's own marker for components not
 * given. Database failures come back as nonzero statuses; the load case steps also log theirs,
 * while the row writer leaves that to its caller.
 */
#include "import/lbc_rows.h"

#include "feak7/model_items.h"
#include "import/export_log.h"
#include "import/load_db_calls.h"
#include "utilities/util/vector_math.h"

#include <ostream>

namespace {

constexpr const char* kTimeDependentLoadCase = "Default_Time_Dependent";
constexpr size_t kLoadCaseNameBuffer = 81;

// Hands the status back so that a caller can log and return in one statement; trailingBlank
// decides between "status 5" and "status5".
int32_t Fail(const char* text, bool trailingBlank, int32_t status, CMessage& log)
{
    ImportFailed(log) << text << (trailingBlank ? " " : "") << status << std::endl;
    return status;
}

} // namespace

int32_t LogBlankLbcRegion(const std::string& name, CMessage& log)
{
    log << "Application Region for " << name << " is blank. This LBC will not be imported." << std::endl;
    return 13000020;
}

float LbcNoDataValue()
{
    float marker = 0.0f;
    MathGetNoDataNull(&marker);
    return marker;
}

float LbcValue(double value, bool* blank)
{
    float narrowed = static_cast<float>(value);
    // Both sides are compared as floats, since the marker may change when narrowed from double.
    bool none = narrowed == static_cast<float>(kLbcNoData);
    if (blank)
        *blank = none;
    return none ? LbcNoDataValue() : narrowed;
}

int32_t WriteLbcInputRow(int32_t lbcId, int32_t variable, int32_t vectorFlag,
                         int32_t dynamicFlag, const float reals[3], int32_t dynamicField)
{
    const int32_t spatial[3] = {0, 0, 0};
    // One field id serves all three components of the variable.
    const int32_t dynamicIds[3] = {dynamicField, dynamicField, dynamicField};
    const int32_t regions[3] = {1, 0, 0};
    // Marked to be evaluated: a value row that the evaluation skips would leave
    // the imported Load/BC without values at its nodes and faces.
    constexpr int32_t kEvaluated = 1;
    return ImportLoadDb().createLbcInputData(lbcId, variable, 3, vectorFlag, dynamicFlag, kEvaluated, 0,
                                             " ", reals, spatial, dynamicIds, regions, 0);
}

// Stops at the first failing step. A dynamic load first makes the time-dependent case active, so
// the lookup below finds that case; any other load joins whichever case is active already.
int32_t AssignLbcToLoadCase(int32_t lbcId, bool dynamic, bool trailingBlank, CMessage& log)
{
    const ImportLoadDbCalls& db = ImportLoadDb();
    if (dynamic)
        if (int32_t st = db.setActiveLoadCase(kTimeDependentLoadCase); st != 0)
            return Fail("DbFSetActiveLoadCase Failed with status", trailingBlank, st, log);
    char name[kLoadCaseNameBuffer] = {};
    if (int32_t st = db.getActiveLoadCase(name); st != 0)
        return Fail("DbFGetActiveLoadCase Failed with status", trailingBlank, st, log);
    name[kLoadCaseNameBuffer - 1] = '\0';
    int32_t loadCase = 0;
    if (int32_t st = db.getLoadCaseId(name, &loadCase); st != 0)
        return Fail("DbGetLoadCaseId Failed with status", trailingBlank, st, log);
    if (int32_t st = db.addLbcToLoadCase(loadCase, lbcId, 0); st != 0)
        return Fail("DbAddLbcToLoadCase Failed with status", trailingBlank, st, log);
    return 0;
}

// The flag must match the object's real type, because a cast from void* checks nothing. Returns 0
// when there is no object or no mesh interface, which callers can treat as no id.
int32_t MeshIdOf(void* object, bool isElement)
{
    if (!object)
        return 0;
    void* mesh = nullptr;
    if (isElement)
        static_cast<IFMElement*>(object)->QueryInterface(IFM_ID_MESH, &mesh);
    else
        static_cast<IFMNode*>(object)->QueryInterface(IFM_ID_MESH, &mesh);
    if (!mesh)
        return 0;
    int id = 0;
    static_cast<IFMMesh*>(mesh)->GetId(&id);
    return id;
}
