#pragma once
// Storing a face from its trimmed-surface structure: one surface entity
// whose face-edge entries name a curve entity for every edge of every loop.
#include <cstdint>

struct SgmTrimSurf;

// label in and out (a negative label: the surface enters no group); id: the
// surface stored or found. edgeFlags: one int per edge, set for an edge
// whose curve was found in the store. result[0]: 1 when a stored surface
// with the same edges was found.
void SgmDbWriteTSStruct(SgmTrimSurf* structure, float tolerance, int32_t* label, int32_t* id,
                        int32_t* existsCreateAll, int32_t* existsRefuseAll, int32_t* dupCreateAll,
                        int32_t* dupSkipAll, int32_t* edgeFlags, int32_t* result, int32_t* status);

// mode 1 only releases the last result; otherwise result is a
// PieceWiseCubicPolynomialCurve copy of the curve, kept until the next call.
// 0, 1 when the fit failed, 2 when fewer than 2 points were sampled.
int32_t SgmCurveToPwCubic(int32_t mode, const int32_t* curve, float tolerance, const int32_t** result);
// The edge curve of a composite trimmed surface needs no store space of its
// own: always 0.
int32_t SgmDbReserveEdgeCurve(const int32_t* curve);
// The largest surface id of the store (0 when there is none).
int32_t SgmDbMaxSurfaceId(int32_t* id);
