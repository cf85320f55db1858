#pragma once
// Point classification against faces and the face parameters of points at a
// face's vertices or on its edges. The value-passing entries take their
// arguments by value; the rest are by-reference routines.
#include <cstdint>

// ---- Value-passing entries ----
// Where (u, v) lies on the blob: -1 outside, 0 inside, 1 on the boundary.
// The return is the classifying query's status (0 when it answered); a
// failed kernel query leaves result -1 and is traced.
int32_t PtClassify(const int32_t* blob, double u, double v, int32_t* result);
int32_t PtClassifyX(const int32_t* blob, double u, double v, const void* unused, int32_t* result);
// The (u, v) on the surface of the curve points at the n parameters: 0, or
// 38000450 when a curve point cannot be evaluated (the pairs so far stay).
int32_t SgmGetMatchingCoordsForSurf(const int32_t* curve, const int32_t* surface, int32_t n, const float* t,
                                    float* uv);
// The base surface of a blob: references followed, a trimmed surface's
// embedded parent, a simply trimmed or over-parametrised surface's nested
// one, else the resolved blob. 0; 1 for a missing argument; the resolver's
// status when a reference cannot be followed.
int32_t SgmSurfaceParentBlob(const int32_t* blob, const int32_t** parent);
// The same as a word-pool index.
int32_t SgmSurfaceParentBlobIndex(const int32_t* blob, int64_t* parent);
// The sample grid cached for the blob, or null.
const int32_t* SgmGetCachedSampleGrid(const int32_t* blob);
// Vertices of a face: a kernel face's from the store or the kernel, a
// trimmed face's edges over its loops, 4 for any other surface. 0; 1 for a
// null argument; the failing lookup's status.
int32_t SgmSrfVtxCnt(const int32_t* blob, int32_t* count);
// 1 for a kernel face (1010), 2 for a kernel parent surface (1035), else 0.
int32_t SgmBlobKernelKind(const int32_t* blob);

extern "C" {

// ---- Face tests in single precision ----
// 0 inside, -10 on the boundary, -20 outside; 1 for a blob without loops.
void TRIM_UV_CLASSIFY_SGL(const int32_t* face, const float* u, const float* v, int32_t* result);
void TRIM_UV_CLASSIFY_X_SGL(const int32_t* face, const float* u, const float* v, const int64_t* bounds,
                            int32_t* result);
// The point where the line from p along d meets the surface: status 0 found,
// 1 not found; _X also 2 when found outside the face's trimming. The
// surface's placement words are moved during the call and put back.
void SRF_LINE_HIT(const float* p, const float* d, int32_t* surface, float* u, float* v, float* hit, int32_t* status);
void SRF_LINE_HIT_X(const float* p, const float* d, int32_t* surface, float* u, float* v, float* hit,
                    int32_t* status);
// The first surface point hit by the ray from p along d (d need not be a
// unit vector), with its normalised (u, v): cells of the unit square taken
// in the order the ray meets them, split until the ray crosses each at most
// once, Newton on S(u, v) = p + t d, t >= 0, within each. Status 0 found, 1
// when the ray meets the surface nowhere ahead.
void SRF_PROJECT_POINT_ALONG(const float* p, const float* d, const int32_t* surface, float* u, float* v, float* hit,
                             int32_t* status);
// A point against surfaces (blob k at the 1-based word index[k] of base):
// 0 within tol of one, else -1 on the side of its normal, 1 behind it.
void PT_CLASSIFY_BY_SURFACES(const float* point, const int32_t* n, const int32_t* base, const int32_t* index,
                             const float* tol, int32_t* result);
// A point against a shell of faces with their orientation flags and sample
// grids: -1 outside, 0 on, 1 inside.
void PT_CLASSIFY_BY_FACES(const double* point, const int32_t* n, int32_t* base, const int32_t* index,
                          const int32_t* flags, const int64_t* grids, const double* tol, int32_t* result);
// The word at index, then the next two.
void POOL_WORD_TRIPLE(const int64_t* index, int32_t* first, int32_t* next);

// ---- Face vertex and edge parameters ----
// Vertex records (x, y, z, u, v; doubles) of a face. The count is an input
// for a kernel face, an output otherwise. Selectors 1 and 2 (_2: one loop)
// drop points within the geometric tolerance of an earlier record; 3 and 4
// keep every edge start; 4 reads a kernel face's vertices from the grid or
// the store under the face id.
void SRF_FACE_VERTEX_PROJECT(const int32_t* face, int32_t* count, double* records);
void SRF_FACE_VERTEX_PROJECT_2(const int32_t* face, const int32_t* loop, int32_t* count, double* records);
void SRF_FACE_VERTEX_PROJECT_3(const int32_t* face, int32_t* count, double* records);
void SRF_FACE_VERTEX_PROJECT_4(const int32_t* faceId, const int32_t* face, const int64_t* grid, int32_t* count,
                               double* records, int32_t* status);
// The first nearest of n records: its (u, v) and distance; status 1 beyond
// tol. n = 0: distance 1e10, u and v as passed.
void SRF_VERTEX_NEAREST(const int32_t* n, const double* point, const double* records, const double* tol, double* u,
                        double* v, double* distance, int32_t* status);
// The parent (u, v) of a form-2 CurveOnSurface's chain at t (stored order).
// Status 1 for another blob or no segment of non-zero width.
void CRV_EDGE_PARAM_EVAL(const int32_t* curve, const double* t, double* u, double* v, int32_t* status);
// The face parameters of a point at a vertex: status 0 within tol, 1
// farther, 2 no scratch, 3 the vertex count failed.
void FACE_POINT_PARAMS(const int32_t* face, const double* point, const double* tol, double* u, double* v,
                       double* distance, int32_t* status);
void FACE_POINT_PARAMS_2(const int32_t* faceId, const int32_t* face, const int64_t* grid, const double* point,
                         const double* tol, double* u, double* v, double* distance, int32_t* status);
// The face parameters of a point on the edge of that number (a side 1..4 of
// a plain surface's square), the face evaluated there at the level (level
// 0: only the edge point). Status 0, 1 on failure, the kernel's for a
// kernel face.
void FACE_EDGE_POINT_PARAMS(int32_t* face, const double* point, const int32_t* edge, const double* t,
                            const int32_t* level, double* u, double* v, double* result, int32_t* status);
void FACE_EDGE_POINT_PARAMS_2(int32_t* face, const double* point, const int32_t* edge, const double* t,
                              const int32_t* level, double* u, double* v, double* result, int32_t* status);

} // extern "C"
