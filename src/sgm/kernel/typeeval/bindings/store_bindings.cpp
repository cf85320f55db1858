// The bindings of the numerical kernels to the geometry store and the
// solid-kernel link: scalars dereferenced, arrays passed through.
#include "sgm/kernel/typeeval/bindings/store_bindings.h"

#include "feak7/exported_stubs.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/db/surface_writer.h"
#include "sgm/db/trim_surface_buffer.h"
#include "sgm/db/trim_surface_struct.h"
#include "sgm/utilities/blob_words.h"

extern "C" {

int32_t SGM_U_SURFACE_REORIENT(int32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t*) {
  return SgmUSurfaceReorient();
}

// A strong definition: where this file is linked it takes the place of the weak one of the same
// name in classify_seams.cpp. Both end in the same store call.
int32_t SGM_DB_EXT_EDG_TS(const int32_t* blob, const int32_t* loop, const int32_t* edge, int32_t* curve) {
  return sgmdbextedgts(blob, *loop, *edge, curve);
}

int32_t SGM_BLOB_NUM_LOOPS(const int32_t* blob) { return SgmBlobGetNumLoops(blob); }

void SGM_SOLID_VOLUME_GET(int32_t* blob, int32_t* status, float* amount) {
  // A cached area is the answer already; the caller keeps its own values.
  if (BlobReal(blob, 26) >= 0) return;
  SgmKernelFaceAreaGet(blob, status, amount);
}

void EXT_SGM_PS_SRF_VTX(const int32_t* blob, const int32_t* count, double* records) {
  ExtSgmPsSrfVtx(blob, *count, records);
}

// Takes the place of the weak definition in classify_seams.cpp. SgmPsMdpted is itself weak in
// bindings_seams.cpp, and that version only sets status 1, leaving u, v and result as the caller
// had them.
void SGM_PS_PROJECT_REPAIR(const int32_t* blob, const double* point, const int32_t* edge, const double* t,
                           const int32_t* level, double* u, double* v, double* result, int32_t* status) {
  SgmPsMdpted(blob, point, *edge, *t, *level, u, v, result, status);
}

void SGM_PS_CLPTTB(const int32_t* blob, const double* u, const double* v, double* bu, double* bv, double* t,
                   int32_t* edgeId, int32_t* position) {
  SgmPsClpttb(blob, *u, *v, bu, bv, t, edgeId, position);
}

int32_t PS_FACE_POINT_CHECK(const int32_t* blob, const double* u, const double* v, int32_t* code) {
  return EdsPsFacePointClassify(blob, u, v, code);
}

// The three buffer bindings share one buffer held by the store, so their order matters: fill it
// here, ask for its size, then copy. The copy also releases it, so the size has to be read first.
int32_t SGM_TRIM_BUFFER_FROM_FACE(const int32_t* mode, const int32_t* blob) {
  return SgmTrimSfBufferMake(*mode, blob);
}

int32_t SGM_TRIM_BUFFER_COUNT() { return SgmTrimSfBufferSize(); }

void SGM_TRIM_BUFFER_COPY(const int32_t* capacity, int32_t* destination, int32_t* status) {
  SgmTrimSfBufferCopy(*capacity, destination, status);
}

void REAL_ARRAY_COPY(const float* source, float* destination, const int32_t* n) {
  // Word by word from the end: the two arrays may overlap.
  const auto* from = reinterpret_cast<const int32_t*>(source);
  auto* to = reinterpret_cast<int32_t*>(destination);
  // Copying as integers keeps every bit pattern, whatever the words hold. Going downwards suits a
  // destination above the source: with destination = source + 1, word 2 is read before the write
  // of word 1 lands on it. A count of zero or less copies nothing.
  for (int32_t i = *n - 1; i >= 0; --i) to[i] = from[i];
}

} // extern "C"
