#pragma once
// Storing surface blobs: an untrimmed surface as a surface entity bounded by
// four boundary curves between four corner vertices, a face through its
// trimmed-surface structure; and the stored-blob alignment rule both use.
#include <cstdint>

inline constexpr int32_t kSgmBicubicOnly = 1000052;

// label in and out: 0 lets the store choose; on return the label of the
// surface standing for the blob (1000040: the coinciding stored one's).
void SgmDbWriteSurface(int32_t* blob, float tolerance, int32_t* label, int32_t* existsCreateAll,
                       int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll, int32_t* status);
void SgmDbWriteTrimmedSurface(int32_t* blob, float tolerance, int32_t* label, int32_t* existsCreateAll,
                              int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll,
                              int32_t* status);

// Boundary curve of edge 0 (u = 0), 1 (v = 1), 2 (u = 1) or 3 (v = 0): a
// ParametricCubic for kind -1 (a ParametricBiCubic), else an iso-parameter
// CurveOnSurface. Always 0; another edge number makes no curve.
int32_t SgmSurfaceEdgeCurve(int32_t edge, float tolerance, int32_t kind, const int32_t* surface, int32_t* curve);
// The 33-word ParametricCubic of a ParametricBiCubic's edge; -1 for an
// orientation code outside 0 to 7.
int32_t SgmBiCubicEdgeCurve(int32_t edge, const int32_t* surface, int32_t* curve);

// Words the stored copy of a blob takes, and the copy: one pad word before
// the tail of a blob lying at an address 4 modulo 8 (not a kernel-backed
// surface nor a grid-form network).
int32_t SgmStoredBlobWords(const int32_t* blob);
void SgmCopyStoredBlob(const int32_t* blob, int32_t* stored);

// Services of other modules.
// The blob itself, or a refitted copy (freed by the caller with MemFree,
// application 15) when a member is a kernel parent surface.
int32_t SgmDisassembleParasolidBlob(int32_t* blob, float tolerance, int32_t** result);
