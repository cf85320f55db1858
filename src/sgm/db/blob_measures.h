#pragma once
// What a blob's placement does to points (applied, undone, its scale) and
// the cached area of surfaces. Placement: blob words 6 to 17, rows
// (6, 7, 8 | 9), (10, 11, 12 | 13), (14, 15, 16 | 17); word 3 non-zero says
// that it applies. Cached area: surface word 26, negative until computed.
#include <cstdint>

// Kind 1 places by matrix (12 floats, rows); kinds 2 to 4 by the blob's
// placement, nothing when word 3 is 0. Points are count double 3-vectors, in
// place. 0, or 1 for another kind.
int32_t SgmBlobPlacePoints(const int32_t* blob, int32_t kind, int32_t count, double* points, const float* matrix,
                           int32_t addTranslation);
// The inverse: R is inverted in single precision with the tolerance; the
// inversion's non-zero status is returned and the points are left.
int32_t SgmBlobUnplacePoints(const int32_t* blob, int32_t kind, int32_t count, double* points, const float* matrix,
                             double tolerance, int32_t subtractTranslation);

// det R of the blob's placement words, whatever word 3 says.
double SgmPlacementDeterminant(const int32_t* blob);
// The cube root of |det R| of the stored entity's placement, whatever word 3
// says; 1 when the blob cannot be read (its status is returned).
int32_t SgmSurfaceScaleById(int32_t id, double* scale);
int32_t SgmCurveScaleById(int32_t id, double* scale);
// Words 6 to 17 of the stored surface's blob.
int32_t SgmSurfaceMatrixById(int32_t id, float matrix[12]);
// The length of the first placement row, to 8 significant digits; 7 when
// the surface cannot be read.
int32_t SgmSurfaceRowScaleById(int32_t id, double* scale);
double SgmRound8g(float value);

// The area of a stored surface: its cached word 26, else computed (and
// cached in the stored blob). -1 when it cannot be had.
int32_t SgmGetSurfaceArea(int32_t id, float* area);
// The area of a blob: its cached word, else that of the surface a
// reference names, else its own computed area.
int32_t SgmBlobGetSurfaceArea(const int32_t* blob, float* area);
// Tail word 2: the entity id of a reference blob.
int32_t SgmBlobGetRefId(const int32_t* blob);

inline constexpr int32_t kSgmRowScaleUnreadable = 7;
