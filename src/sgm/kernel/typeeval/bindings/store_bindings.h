#pragma once
// The by-reference bindings through which the numerical kernels reach the
// geometry store and the solid-kernel link: every argument by address, the
// service's result handed back. Face blobs are 1002, 1030 or a kernel face
// 1010; (u, v) the blob's normalised parameters.
#include <cstdint>

extern "C" {

// The surface reorientation stub: changes nothing, returns its report's
// character count; the status word is not touched.
int32_t SGM_U_SURFACE_REORIENT(int32_t* blob, const int32_t* a, const int32_t* code, const int32_t* b,
                               int32_t* status);
// Edge `edge` of loop `loop` (both from 1) as a curve blob: 0, 1 for a loop
// or edge beyond the face's, another code when a query fails.
int32_t SGM_DB_EXT_EDG_TS(const int32_t* blob, const int32_t* loop, const int32_t* edge, int32_t* curve);
// Trimming loops of a face blob; 0 without loop data or on failure.
int32_t SGM_BLOB_NUM_LOOPS(const int32_t* blob);
// The kernel's area of a kernel face into word 26 and amount, status 0 or 1;
// neither output is written when word 26 already holds an area.
void SGM_SOLID_VOLUME_GET(int32_t* blob, int32_t* status, float* amount);
// The first count vertices of a kernel face, each x, y, z, u, v (doubles);
// nothing written when they cannot be read.
void EXT_SGM_PS_SRF_VTX(const int32_t* blob, const int32_t* count, double* records);
// The face (u, v) of a point at normalised t on the face's edge at position
// `edge` (from 1), repaired when the kernel's answer lies off the face, and
// the face evaluated there at the level; status 0 or non-zero.
void SGM_PS_PROJECT_REPAIR(const int32_t* blob, const double* point, const int32_t* edge, const double* t,
                           const int32_t* level, double* u, double* v, double* result, int32_t* status);
// The kernel face's boundary point nearest to the surface point at (u, v):
// face parameters, t along the edge, the edge's id and position; (u, v, -1,
// 0, 0) when a kernel step fails.
void SGM_PS_CLPTTB(const int32_t* blob, const double* u, const double* v, double* bu, double* bv, double* t,
                   int32_t* edgeId, int32_t* position);
// (u, v) against a kernel face: class 0 inside, -10 on the boundary, -20
// outside, 1 otherwise; the kernel's status.
int32_t PS_FACE_POINT_CHECK(const int32_t* blob, const double* u, const double* v, int32_t* code);
// The store's trimmed-surface buffer: a kernel face converted into it
// (mode 0 or 2; 1 only releases it): 0, 1000025 or 21011004; its size in
// bytes (0 when empty); the copy out (status 0, or 1 when capacity bytes are
// too few), the buffer released either way.
int32_t SGM_TRIM_BUFFER_FROM_FACE(const int32_t* mode, const int32_t* blob);
int32_t SGM_TRIM_BUFFER_COUNT();
void SGM_TRIM_BUFFER_COPY(const int32_t* capacity, int32_t* destination, int32_t* status);
// n words from source to destination, last first, so that a destination
// overlapping the source at a higher address loses nothing.
void REAL_ARRAY_COPY(const float* source, float* destination, const int32_t* n);

// ---- Services of the solid-kernel link behind the bindings ----
void ExtSgmPsSrfVtx(const int32_t* blob, int32_t count, double* records);
void SgmPsMdpted(const int32_t* blob, const double* point, int32_t edge, double t, int32_t level, double* u,
                 double* v, double* result, int32_t* status);
void SgmPsClpttb(const int32_t* blob, double u, double v, double* bu, double* bv, double* t, int32_t* edgeId,
                 int32_t* position);
int32_t EdsPsFacePointClassify(const int32_t* blob, const double* u, const double* v, int32_t* code);
}
