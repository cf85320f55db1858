#pragma once
// Tying a surface into its topology: its boundary curves stored unlabelled
// between its corner vertices or found among the stored curves on the same
// vertices, and a stored surface on the same edge curves found again.
#include <cstdint>

inline constexpr int32_t kSgmNoCandidateList = 13000211;

// vertices: the curve's two end-vertex ids; reused: how many of them were
// stored points. sense 1 when the curve found runs the other way.
void SgmDbCreateSurfaceCurve(int32_t* blob, double tolerance, int32_t skipSearch, const int32_t vertices[2],
                             int32_t reused, int32_t* degenerate, int32_t* curveId, int32_t* sense, int32_t* found,
                             float* length, int32_t* status);
void SgmDbCreateBoundaryCurve(int32_t* blob, double tolerance, const int32_t vertices[2], int32_t reused,
                              int32_t* degenerate, int32_t* curveId, int32_t* sense, int32_t* found, float* length,
                              int32_t* status);
// A stored curve between the same two vertices that coincides with the new
// one (whose word 20 holds its length); foundRecord its read address.
int32_t SgmDbFindDuplicateCurve(const int32_t vertices[2], double tolerance, int32_t degenerate,
                                const int32_t* blob, const void** foundRecord, int32_t* found, int32_t* sense);
// A stored surface whose n face-edge entries (12 bytes: curve id, loop
// number, sense) name the same curves in cyclic order, either way round,
// and that coincides with the new surface.
int32_t DbCloseSurface(int32_t n, const int32_t* entries, double tolerance, int32_t degenerate, const int32_t* blob,
                       const void** foundRecord, int32_t* found);
