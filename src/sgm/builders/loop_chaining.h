#pragma once
// Chaining one trimming loop's boundary curves, and closing loops along a
// collapsed side of their surface. Curves live in a pool of blobs back to
// back, addressed by the 1-based pool index of their word 0.
#include <cstdint>

extern "C" {
// The cosine between a and b after normalising both in place; 0, changing
// nothing, when either is not longer than tol.
float VEC_PAIR_NORMALIZE(float* a, float* b, const float* tol);
// A's end and B's start (B reversed first when sense < 0, and left so) moved
// to the crossing of their end tangents in (x, y) by trimming or extending
// their ranges. Status 1 when the parameters leave [0.7, 1.3] for A or
// [-0.3, 0.3] for B (nothing changed) or do not meet within 25 steps (the
// ranges changed all the same); 2 for nearly parallel tangents or a curve
// more than doubling in length (ranges kept); else the evaluator's.
void CRV_PAIR_END_MATCH(const int32_t* sense, int32_t* A, int32_t* B, const float* tol, int32_t* status);
// The n curves at positions p(1..n) rewritten over their own words in chain
// order, each starting where the previous one ends (reversed, or trimmed and
// extended when no curve starts near enough); p(1..n) become their new
// positions and p(n + 1) the word after the last. used: n words; S, E: 3 n
// reals out; work: 6 n reals and the words of the loop's curves; pcopy: n
// words. Stops where a curve cannot be evaluated.
void CRV_ENDS_MATCH(const int32_t* n, int32_t* p, int32_t* pool, int32_t* used, float* S, float* E, float* work,
                    int32_t* pcopy);
// A StraightLine along each flagged collapsed side (direction 1 the u sides
// of box, 2 the v sides; sides: low, high) that the outer loop meets twice,
// put at the pool start and first in loop 1. The pool and positions need room
// for two more curves of up to 28 words; pcopy holds every position, SE 6
// reals per curve of loop 1.
void LOOP_ADD_COLLAPSED_EDGE_LINES(const float* box, const int32_t* direction, const int32_t* sides,
                                   const int32_t* loops, int32_t* perLoop, int32_t* positions, int32_t* pool,
                                   int32_t* pcopy, float* SE);
// A one-segment edge along each flagged collapsed side of the unit square
// that the fitted loop (e edges, s segments, box u_min, u_max, v_min, v_max)
// meets at two edge ends, put between the edges it joins. The arrays need
// room for one more count and 12 more segment words per side.
void TRIM_LOOP_ADD_COLLAPSED_EDGE_SEG(int32_t* e, int32_t* counts, const int32_t* direction, const int32_t* sides,
                                      int32_t* s, float* segs, const float* box);
}
