#pragma once
// SrfParamGrid: a surface's sample grid in the word pool, the one layout
// that its builder and its readers share. Offsets are 4-byte words from the
// record's first word:
//   0 degenerate-edge direction (0 none, 1 a u edge, 2 a v edge collapses)
//   1, 2 the low and the high edge collapses (1 or 0)
//   3, 4 nu and nv
//   5 the nu u values, then the nv v values, increasing
//   then nu x nv sample records of 9 floats (P, Pu, Pv), v outer, u inner
//   then, for faces other than kernel faces, 4 floats per trimming loop
//   (umin, umax, vmin, vmax); then the vertex count; for a kernel face with
//   vertices, from the next 8-byte boundary, 5 doubles per vertex
//   (x, y, z, u, v).
#include <cstdint>

namespace srf_param_grid {

inline constexpr int32_t kDirection = 0;
inline constexpr int32_t kLowEdge = 1;
inline constexpr int32_t kHighEdge = 2;
inline constexpr int32_t kCountU = 3;
inline constexpr int32_t kCountV = 4;
inline constexpr int32_t kValues = 5;
inline constexpr int32_t kSampleFloats = 9;
inline constexpr int32_t kLoopBoxFloats = 4;
// nu + nv never exceeds this.
inline constexpr int32_t kMaxValues = 1000;

// Offset of the sample record of (u_i, v_j), i and j from 1.
inline constexpr int64_t SampleOffset(int32_t nu, int32_t nv, int32_t i, int32_t j) {
  return kValues + int64_t{nu} + nv + kSampleFloats * ((int64_t{j} - 1) * nu + (i - 1));
}
// Offset of the first loop box (one past the samples).
inline constexpr int64_t LoopBoxesOffset(int32_t nu, int32_t nv) {
  return kValues + int64_t{nu} + nv + int64_t{kSampleFloats} * nu * nv;
}
// Words of the record: loops boxes for a face other than a kernel face, or
// the vertex records of a kernel face (one word absorbs the alignment).
inline constexpr int64_t SizeWords(int32_t nu, int32_t nv, int32_t loops, bool kernelFace, int32_t vertices) {
  return LoopBoxesOffset(nu, nv) + 1 + (kernelFace ? (vertices > 0 ? 1 + 10 * int64_t{vertices} : 0)
                                                   : int64_t{kLoopBoxFloats} * loops);
}

// The sample lists of a surface before its break parameters, u list then v
// list in values (kMaxValues): the subdivision within 5 x tol + 0.01 x
// sqrt(area), widened to 11 values across a collapsed edge of direction
// (1 u, 2 v; also u for a FenceSurface when fenceWidensU). False when the
// subdivision fails.
bool SubdivisionLists(const int32_t* blob, int32_t direction, bool fenceWidensU, float* values, int32_t& nu,
                      int32_t& nv);
// The sorted union of nsub subdivision values and as many of the nb
// ascending breaks as keep it within room values (the highest are left
// out), near-duplicates within 0.001 removed; out holds nsub + nb values.
int32_t MergeBreaks(const float* sub, int32_t nsub, const float* breaks, int32_t nb, int32_t room, float* out);
// 0, 0.1, ..., 1 both ways.
void FallbackLists(float* values, int32_t& nu, int32_t& nv);

} // namespace srf_param_grid
