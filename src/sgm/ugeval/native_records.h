#pragma once
// Evaluation records of the native curves and surfaces of an imported CAD
// model: built once from a definition array of doubles, evaluated many times,
// released with everything they own.

#include <cstdint>

extern "C" {

// ---- Tagged allocation (the tag names the call site and has no effect) ----
void* utaloc(int32_t size, const char* tag);
void* utcaloc(int32_t count, int32_t size, const char* tag);
void utfreetag(void* block, const char* tag);

// ---- Curves ----
struct NativeCurveRecord {
    void* data;          // the type's data record
    int32_t type;        // 2 point, 3 line, 5 arc, 6 conic, 8 piecewise cubic, 9 B-spline
    double paramStart;
    double paramLength;
    int32_t word5;       // kept, not used in evaluation
};

struct NativePointData {
    double point[3];
};

struct NativeLineData {
    double origin[3];
    double direction[3];
};

struct NativeArcData {
    double s0, s1;
    double centre[3];
    double s2;
    double x[3];  // its length is the radius along x
    double y[3];
};

struct NativeConicData {
    double c0, c1, c2, c3;
    int32_t kind;  // 2 ellipse, 3 parabola, 4 hyperbola
    double centre[3];
    double x[3];
    double y[3];
};

struct NativeHermitePiece {
    double param;
    double point[3];
    double tangent[3];
};

struct NativeHermiteSpan {
    int32_t degree;  // 3
    int32_t level;   // derivative level built
    double* value;   // a3, a2, a1, a0 (12 doubles)
    double* d1;      // 3a3, 2a2, a1 (9)
    double* d2;      // 6a3, 2a2 (6)
    double* d3;      // 6a3 (3)
};

struct NativeHermiteData {
    int32_t periodic;
    int32_t count;                 // pieces
    NativeHermitePiece* pieces;
    int32_t lastSpan;
    NativeHermiteSpan** spans;     // count - 1 entries, null until built
    NativeHermiteSpan* descriptors;
    double* coefficients;          // 30 doubles per span
    double paramSpan;              // last piece parameter minus first
};

struct NativeBsplineBasis {
    double* poles;   // n points of x, y, z, weight (homogeneous)
    double* knots;   // n + k
    int32_t n;
    int32_t k;
    int32_t lastSpan;
    int32_t periodic;
    int32_t nonRational;  // 1 when every weight is exactly 1.0
};

struct NativeBsplineSpan {
    int32_t level;
    int32_t order;
    double* sets[4];  // value, first, second and third derivative sets
};

struct NativeBsplineData {
    NativeBsplineBasis* basis;
    NativeBsplineSpan** spans;      // one per pole, by knot-span index
    NativeBsplineSpan* descriptors; // one per pole
    int32_t wordsPerSpan;           // in points of 4 doubles
    double* coefficients;           // wordsPerSpan x n points
};

// ---- Surfaces ----
struct NativeSurfaceRecord {
    int32_t type;
    void* data;
    double uLow, uHigh, vLow, vHigh;
    double word9, word10;  // kept, not read
    int32_t word7, word8;  // kept, not read
    int32_t formFlag;
    int32_t reversed;
};

struct NativeRuledData {
    NativeCurveRecord* first;
    NativeCurveRecord* second;
};

struct NativeRuledExtData {
    NativeRuledData* pair;
    double scalar;
    double vector1[3];
    double vector2[3];
};

struct NativeRevolvedLineData {
    NativeLineData* line;
    double axisPoint[3];
    double axisDirection[3];
    double scalars[2];
};

struct NativeRevolvedArcData {
    NativeArcData* arc;
    double axisPoint[3];
    double axisDirection[3];
    double scalars[2];
};

struct NativeRevolvedCurveData {
    NativeCurveRecord* curve;
    double axisPoint[3];
    double axisDirection[3];
    double scalars[2];
    int32_t paramRole;
};

struct NativeExtrudedCurveData {
    NativeCurveRecord* curve;
    double vector[3];
    double scalars[2];
};

struct NativePlaneData {
    double words[13];
};

struct NativeThreeCurveData {
    NativeCurveRecord* curves[3];
};

// The cache of one cell of a curve network: 33 doubles' worth.
struct NativeCurveNetworkPatch {
    NativeCurveRecord* curves[4];  // u-curves of columns c, c + 1; v-curves of rows r, r + 1
    double* coef[16];              // per cubic: value, first, second, third derivative sets
    double uStart;
    double invWidthU;
    double vStart;
    double invWidthV;
    double* cornerItems[4];        // (r, c), (r, c + 1), (r + 1, c), (r + 1, c + 1)
    double* cornerPoints[4];
    int32_t uOrderBuilt;
    int32_t vOrderBuilt;
};

struct NativeCurveNetworkData {
    int32_t m, n;
    NativeCurveRecord** uCurves;  // m
    NativeCurveRecord** vCurves;  // n
    double* rowValues;            // n
    double* columnValues;         // m
    int32_t lastRow, lastCol;
    double** gridItems;           // n rows of m items of 7 doubles
    double** gridPoints;          // n rows of m points of 3 doubles
    NativeCurveNetworkPatch*** patchTable;  // n - 1 rows of m - 1 pointers, null until built
    NativeCurveNetworkPatch* patchStore;    // (m - 1)(n - 1) cell caches
    double* coefficientStore;     // (m - 1)(n - 1) blocks of 40 doubles
};

struct NativeSpanCacheEntry {
    int32_t uOrderBuilt;
    int32_t vOrderBuilt;
    int32_t spanU;
    int32_t spanV;
    int32_t age;
    double** nets[10];  // d row pointers each, into one block of 10 x c x d points
    double invWidthU;
    double invWidthV;
};

struct NativeBsplineSurfaceData {
    int32_t a, b, c, d;  // poles in u, v; orders in u, v
    int32_t periodicU, periodicV;
    int32_t knotCountU, knotCountV;
    double* uKnots;
    double* vKnots;
    double** poleRows;  // b rows of a homogeneous poles
    int32_t cacheCount; // 4
    NativeSpanCacheEntry* cache;
};

struct NativeOffsetData {
    NativeSurfaceRecord* base;
    double distance;
};

struct NativeOutsideSurfaceData {
    int32_t table1[64];
    int32_t ints1[3];
    int32_t table2[64];
    int32_t ints2[3];
    double placement[12];  // translation, then a 3 x 3 matrix
    int32_t words15and16[2];
    int32_t handle[2];     // from the set-up step
    double setupValue;     // from the set-up step
};

// ---- Creation and release ----
void SgmUGV9CreateCurveStructId(const double* definition, int32_t* id, int32_t* status);
void SgmUGV9CreateSurfaceStructId(const double* definition, int32_t* id, int32_t* status);

void c_crv_make(const double* definition, int32_t* status, NativeCurveRecord** record);
void c_srf_make(const double* definition, int32_t* status, NativeSurfaceRecord** record);

NativeBsplineData* ev09p0(const int32_t header[3], double* knots, double* poles);
NativeBsplineBasis* ev091p_create(const int32_t header[3], double* knots, double* poles);
NativeHermiteData* ev08p0(const int32_t header[2], const NativeHermitePiece* pieces);
NativeHermiteData* ev081p_create(const int32_t header[2], const NativeHermitePiece* pieces);
NativeCurveNetworkData* ev24p0(const int32_t header[2], NativeCurveRecord** uCurves,
                               NativeCurveRecord** vCurves, double* rowValues,
                               double* columnValues, double** gridItems, double** gridPoints);
NativeBsplineSurfaceData* ev43p0(const int32_t header[8], double* uKnots, double* vKnots,
                                 double** poleRows);

// The outside library's set-up of a type-66 surface; this system has none.
void ev6600_outside_setup(NativeOutsideSurfaceData* data, int32_t* status, int32_t handle[2],
                          double* value);

void evcrvf(NativeCurveRecord* record);
void evsrff(NativeSurfaceRecord* record);

// The records behind the ids that creation hands out; null for an id that
// names no live record of that kind.
NativeCurveRecord* SgmUGV9CurveStructFromId(int32_t id);
NativeSurfaceRecord* SgmUGV9SurfaceStructFromId(int32_t id);

// ---- Span-to-Bezier conversion ----
void bspline_span_coeffs(int32_t p, const double* knots, const double* in, int32_t stride,
                         double* out);

// ---- Curve evaluation ----
struct NativeCurveResult {
    double p[3];
    double d1[3];
    double d2[3];
    double d3[3];
};

void evcrve(NativeCurveRecord* record, int32_t order, double t, NativeCurveResult* result);
void crv_eval_point(NativePointData* data, int32_t order, double t, NativeCurveResult* result);
void crv_eval_line(NativeLineData* data, int32_t order, double t, NativeCurveResult* result);
void crv_eval_arc(NativeArcData* data, int32_t order, double t, NativeCurveResult* result);
void crv_eval_conic(NativeConicData* data, int32_t order, double t, NativeCurveResult* result);
void crv_eval_hermite(NativeHermiteData* data, int32_t order, double t, NativeCurveResult* result);
void crv_eval_bspline(NativeBsplineData* data, int32_t order, double t, NativeCurveResult* result);
void crv_sin_cos(double angle, double* sine, double* cosine);
NativeHermiteSpan* crv_hermite_span_coef(NativeHermiteData* data, int32_t span, int32_t level);
NativeBsplineSpan* crv_bspline_span_coef(NativeBsplineData* data, int32_t span, int32_t level);

// ---- Surface evaluation ----
// Request bits: 1 Pu, 2 Pv, 4 unit normal, 8 Puu, 16 Puv, 32 Pvv, 64 Puuu,
// 128 Puuv, 256 Puvv, 512 Pvvv, 1024 raw normal; P is always written.
using NativeSurfaceRequest = int32_t;

struct NativeSurfaceResult {
    double p[3];
    double pu[3];
    double pv[3];
    double n[3];
    double puu[3];
    double puv[3];
    double pvv[3];
    double puuu[3];
    double puuv[3];
    double puvv[3];
    double pvvv[3];
    double raw[3];
};

void evsrfe(NativeSurfaceRecord* record, int32_t request, const double uv[2],
            NativeSurfaceResult* result);
void ev2200(NativePlaneData* data, int32_t request, const double uv[2], NativeSurfaceResult* result);
void ev2300(NativeThreeCurveData* data, int32_t request, const double uv[2],
            NativeSurfaceResult* result);
void srf_eval_revolved_line_u(NativeRevolvedLineData* data, int32_t request, const double uv[2],
                              NativeSurfaceResult* result);
void srf_eval_revolved_line_v(NativeRevolvedLineData* data, int32_t request, const double uv[2],
                              NativeSurfaceResult* result);
void srf_eval_revolved_arc_u(NativeRevolvedArcData* data, int32_t request, const double uv[2],
                             NativeSurfaceResult* result);
void srf_eval_revolved_arc_v(NativeRevolvedArcData* data, int32_t request, const double uv[2],
                             NativeSurfaceResult* result);
void srf_eval_ruled_mapped(NativeRuledData* data, int32_t request, const double uv[2],
                           NativeSurfaceResult* result);
void srf_eval_ruled_direct(NativeRuledData* data, int32_t request, const double uv[2],
                           NativeSurfaceResult* result);
void srf_eval_extrusion_mapped(NativeExtrudedCurveData* data, int32_t request, const double uv[2],
                               NativeSurfaceResult* result);
void srf_eval_extrusion_direct(NativeExtrudedCurveData* data, int32_t request, const double uv[2],
                               NativeSurfaceResult* result);
void srf_eval_revolution_mapped(NativeRevolvedCurveData* data, int32_t request, const double uv[2],
                                NativeSurfaceResult* result);
void srf_eval_revolution_direct(NativeRevolvedCurveData* data, int32_t request, const double uv[2],
                                NativeSurfaceResult* result);

void ev2400(NativeCurveNetworkData* data, int32_t request, const double uv[2],
            NativeSurfaceResult* result);
NativeCurveNetworkPatch* ev2400_patch(NativeCurveNetworkData* data, int32_t r, int32_t c,
                                      int32_t uOrder, int32_t vOrder);
void ev2400_hermite(double H0[4], double H1[4], double H2[4], double H3[4], double a, double f,
                    double h, int32_t order);
// These three read the working values of the point that ev2400 last formed.
void ev2400_first(int32_t request, NativeSurfaceResult* result);
void ev2400_second(int32_t request, NativeSurfaceResult* result);
void ev2400_third(int32_t request, NativeSurfaceResult* result);

void ev4300(NativeBsplineSurfaceData* data, int32_t request, const double uv[2],
            NativeSurfaceResult* result);
void ev4300_span_setup(NativeBsplineSurfaceData* data, NativeSpanCacheEntry* entry, int32_t j,
                       int32_t i, int32_t uOrder, int32_t vOrder);

void ev6500(NativeOffsetData* data, int32_t request, const double uv[2], NativeSurfaceResult* result);

void ev6600(NativeOutsideSurfaceData* data, int32_t request, const double uv[2],
            NativeSurfaceResult* result);
// The outside library's evaluator: fills the local block (P, Pu, Pv, then at
// level 2 Puu, Pvv, Puv) in the surface's own coordinates.
void ev6600_outside_eval(const int32_t handle[2], const double* u, const double* v,
                         const int32_t* level, int32_t* status, double block[18], double* scratch);
// The outside library's mapping of a local vector into model coordinates.
void ev6600_outside_map(const double vector[3], const double matrix[9], double out[3]);

} // extern "C"


// Tests stand an evaluator of their own in for the outside library's;
// null restores the empty one.
using UgOutsideEvaluator = void (*)(const int32_t handle[2], const double* u, const double* v,
                                    const int32_t* level, int32_t* status, double block[18],
                                    double* scratch);
void UgSetOutsideEvaluator(UgOutsideEvaluator evaluator);

// Blocks taken through the tagged allocator and not yet released.
int64_t UgLiveBlocks();
// Binomial coefficient (q choose i) for q up to 24.
int32_t UgBinomial(int32_t q, int32_t i);
inline constexpr int32_t kUgMaxOrder = 25;
