#pragma once
// Trimming loops of a surface built from its boundary curves, with the two
// routines that serve only that driver. By-reference routines: every
// argument by address, arrays from 1 in the comments, reals single precision.
#include <cstdint>

extern "C" {

// The region (umin, vmin, umax, vmax) of the unit square that the curve
// covers on the surface, widened by a quarter of its size each way and
// clamped to the square; the whole square when the curve jumps across a
// seam. work holds 1200 reals (400 points). The surface's no-clamp word is
// switched off near a collapsed edge and set back (1 when it was 1, else 0).
void CRV_UV_REGION(int32_t* surface, const int32_t* closedU, const int32_t* closedV, const int32_t* collapsed,
                   const int32_t* flags, const int32_t* curve, float* work, float* region);
// Pieces of loop row L shifted by a period (and turned round) so that each
// starts where the one before ends; box the loop's (umin, umax, vmin, vmax),
// (100, -100, 100, -100) when a gap on a surface closed in v cannot be closed.
void TRIM_PIECES_RECONNECT(const int32_t* rows, const int32_t* L, const int32_t* pieces, const int32_t* table,
                           const int32_t* closedU, const int32_t* closedV, float* segs, float* box);

// The trimming loops of a surface from boundary curves in curves (starts:
// 1-based word of loop i's curve; on success the record count of loop i):
// the first curve the outer loop and every further one a hole, or, when
// square is non-zero, the unit square the outer loop and every curve a
// hole (loops then one more). Records (12 words each) loop after loop into
// segs (rcap words, also the scratch behind them) and, when 12 x total
// words fit ccap, into curves. A small outer region narrows the surface's
// stored ranges. Status 0; 1 no pool memory; 2 a curve gave no records or
// the outer loop does not chain; 3 an inner loop does not chain; 4 its seam
// processing failed; 5 a hole does not start inside the outer loop; 6 segs
// too small (nothing written past rcap); 7 curves too small.
void SRF_MAKE_TRIM_LOOPS(int32_t* loops, int32_t* starts, const int32_t* ccap, int32_t* curves, int32_t* surface,
                         const int32_t* closedU, const int32_t* closedV, int32_t* collapsed, int32_t* flags,
                         const int32_t* square, const int32_t* rcap, float* segs, int32_t* total, float* box,
                         int32_t* pieces, int32_t* table, int32_t* status);

} // extern "C"
