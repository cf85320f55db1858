/*
 * Holds the table of geometry calls that the import goes through, the library's own unless another
 * is set.
 */
#include "import/geometry_db_calls.h"

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/curve_writer.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/surface_writer.h"

namespace {

const ImportGeometryDbCalls kDefaults = {
    GEO_BUILD_NURB_CURVE,
    GEO_BUILD_NURB_SURFACE_A,
    GEO_BUILD_TRIMMED_FROM_LOOPS,
    SgmDbWriteCurve,
    SgmDbWriteSurface,
    SgmDbWriteTrimmedSurface,
    SgmBlobGetNumLoops,
    APP_DB_GET_GEO_TOL,
};

struct GeometryDbCallsState
{
    const ImportGeometryDbCalls* current = &kDefaults;
} g_calls;

} // namespace

const ImportGeometryDbCalls& ImportGeometryDb()
{
    return *g_calls.current;
}

void SetImportGeometryDbCalls(const ImportGeometryDbCalls* calls)
{
    // Only the pointer is kept, so the caller's table must stay alive while it is in use.
    g_calls.current = calls ? calls : &kDefaults;
}
