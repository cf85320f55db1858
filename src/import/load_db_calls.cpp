/*
 * Keeps the one table of database calls that the imports fetch through ImportLoadDb; it starts as
 * the library's own functions and can be swapped while the program runs.
 */
#include "import/load_db_calls.h"

#include "db/fa/field/field_create.h"
#include "db/fa/field/field_lookup.h"
#include "db/fa/ep/elem_props.h"
#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fa/lc/load_cases.h"
#include "db/fem/node_queries.h"
#include "db/geometry/geometry_queries.h"

namespace {

// Filled by position, so the order must follow the fields of ImportLoadDbCalls; swapping the two
// label lookups, which share a signature, would still compile.
const ImportLoadDbCalls kDefaults = {
    DbCreateLbc_New,
    DbCreateLbcInputData,
    DbCreateBulkLbcAppRegion_New,
    DbFSetActiveLoadCase,
    DbFGetActiveLoadCase,
    DbGetLoadCaseId,
    DbAddLbcToLoadCase,
    DbCountNodes,
    DbGetFirstNodeIds,
    DbFCreateField,
    DbCreateGeneralField,
    DbFGetFieldName,
    DbGetMaxPhysicalProperty,
    DbFCreatePhysPropRegion,
    DbFCreatePhysPropValue,
    DbFAssociateElementToRegion,
    DbFAssociateGeometryToRegion,
    mDbGetCurveIdByLabel,
    mDbGetSurfaceIdByLabel,
    DbFAssociateElementsToRegion,
};

struct LoadDbCallsState
{
    const ImportLoadDbCalls* current = &kDefaults;
} g_calls;

} // namespace

const ImportLoadDbCalls& ImportLoadDb()
{
    return *g_calls.current;
}

void SetImportLoadDbCalls(const ImportLoadDbCalls* calls)
{
    // Only the pointer is kept, so the caller's table must outlive its use.
    g_calls.current = calls ? calls : &kDefaults;
}
