#pragma once
// The builders and writers of the spline-curve and NURBS-surface import, in
// one table beside load_db_calls.h so that tests can put fakes behind them.
// Each entry has the argument order of the call it stands for; the defaults
// are the library's own calls.

#include <cstdint>

struct ImportGeometryDbCalls
{
    void (*buildNurbCurve)(const int32_t* n, const int32_t* k, const int32_t* rational,
                           const int32_t* mode, const int32_t* knotCount, const int32_t* d,
                           const float* points, const float* weights, float* knots,
                           const int32_t* xform, const float* matrix, const float* start,
                           const float* end, const int32_t* company, const int32_t* convert,
                           int32_t* blob, int32_t* status);
    void (*buildNurbSurface)(const int32_t* nu, const int32_t* nv, const int32_t* ku,
                             const int32_t* kv, const float* points, const int32_t* rational,
                             const float* weights, const int32_t* uCount, const float* uKnots,
                             const int32_t* vCount, const float* vKnots, const float* uStart,
                             const float* uEnd, const float* vStart, const float* vEnd,
                             const int32_t* xform, const float* matrix, const int32_t* company,
                             const int32_t* convert, const int32_t* capacity, int32_t* blob,
                             int32_t* status);
    void (*buildTrimmedFromLoops)(int32_t* parent, const int32_t* inner, int32_t* c,
                                  const int32_t* refs, int32_t* curves, int32_t* kind,
                                  int32_t* capacity, int32_t* output, int32_t* status);
    void (*writeCurve)(int32_t* blob, float tolerance, int32_t* label, int32_t* existsCreateAll,
                       int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll,
                       int32_t* status);
    void (*writeSurface)(int32_t* blob, float tolerance, int32_t* label,
                         int32_t* existsCreateAll, int32_t* existsRefuseAll,
                         int32_t* dupCreateAll, int32_t* dupSkipAll, int32_t* status);
    void (*writeTrimmedSurface)(int32_t* blob, float tolerance, int32_t* label,
                                int32_t* existsCreateAll, int32_t* existsRefuseAll,
                                int32_t* dupCreateAll, int32_t* dupSkipAll, int32_t* status);
    int32_t (*numLoops)(const int32_t* blob);
    int32_t (*geoTolerance)(const int32_t* report, float* tolerance);
};

// The table in use.
const ImportGeometryDbCalls& ImportGeometryDb();
// Replaces the table in use (tests); null restores the defaults.
void SetImportGeometryDbCalls(const ImportGeometryDbCalls* calls);
