#include "import/import_db_calls.h"

#include "db/fa/lbc/lbc.h"
#include "db/fem/fem_create.h"
#include "db/fem/node_queries.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/pref/analysis_codes.h"
#include "db/util/database_session.h"
#include "db/util/sql_error_report.h"
#include "platform/schema/db.h"

namespace {

int32_t Open(const char* name)
{
    return DbOpenDatabase(name);
}

// Work undone at close for a serious error is lost as surely as work whose
// commit fails: the import hears of both.
int32_t Close()
{
    const bool undone = DbIsOpen() != 0 && DbErrorFlagIsSet() != 0;
    const int32_t status = DbCloseDatabase();
    return status != 0 ? status : undone ? kImportWorkUndone : 0;
}

// The creation takes the reference frames first.
int32_t CreateNodes(int32_t count, const int32_t* analysisFrames, const int32_t* referenceFrames,
                    const float* xyz, int32_t group, int32_t* ids, int32_t* results)
{
    return DbFCreateNodes(count, referenceFrames, analysisFrames, xyz, group, ids, results);
}

int32_t FrameExists(int32_t id)
{
    int32_t label = 0, type = 0;
    float origin[3], axes[9];
    return DbGetCoordFrameAxes(id, &label, &type, origin, axes) == 0 ? 1 : 0;
}

const ImportDbCalls kDefaults = {
    Open,
    Close,
    DbFGetDefaultAnalysisType,
    DbFGetDefaultAnalysisCode,
    DbFSetAnalysisTypeForACode,
    DbFCreateCoordinateFrame,
    CreateNodes,
    DbGetNodesData,
    FemGetCorvala25Etop,
    DbFCreateElems,
    dbCreateElementsInTurn,
    DbCountNodes,
    FrameExists,
};

struct DbCallsState
{
    const ImportDbCalls* current = &kDefaults;
} g_calls;

} // namespace

const ImportDbCalls& ImportDb()
{
    return *g_calls.current;
}

void ImportDbRollBack() noexcept
{
    try
    {
        if (Db* db = DbSessionDatabase())
            db->rollback();
    }
    catch (...)
    {
        // Left open, the work is rolled back when the process ends.
    }
}

void SetImportDbCalls(const ImportDbCalls* calls)
{
    g_calls.current = calls ? calls : &kDefaults;
}
