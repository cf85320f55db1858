#pragma once
// Intersection curves of two surfaces and of a surface and a plane as
// PieceWiseCubicPolynomialCurve (101) blobs, and the steps between tracing
// and building them. By-reference routines on 4-byte reals; indexes from 1
// in the comments.
#include <cstdint>

extern "C" {

// The intersection curves laid one after another into words (at most
// capacity words) from word 1, starts[k] the 1-based word where curve k
// begins; a TrimmedSurface (1002) operand is cut to its loops (_2 treats
// both as untrimmed). Each blob is of type 101, company 52054, word 1 its
// length. The curves built before a failure stay. Status 0 (count may be
// 0), 1 no work array, 2 the trace failed, 3 a blob could not be built, 6
// the next blob does not fit.
void SRF_SRF_INTERSECT(int32_t* surface1, int32_t* surface2, const float* tol, const float* buildTol,
                       const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts, int32_t* status);
void SRF_SRF_INTERSECT_2(int32_t* surface1, int32_t* surface2, const float* tol, const float* buildTol,
                         const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts,
                         int32_t* status);
// The same for the plane a x + b y + c z = d (a, b, c, d); _2 leaves the
// surface's no-clamp word as it is.
void SRF_PLANE_INTERSECT(const float* plane, int32_t* surface, const float* tol, const float* buildTol,
                         const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts,
                         int32_t* status);
void SRF_PLANE_INTERSECT_2(const float* plane, int32_t* surface, const float* tol, const float* buildTol,
                           const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts,
                           int32_t* status);

// A curve of n 3-D points cut to the inside of two trimmed surfaces (the
// tracing words' grids and collapsed edges of surfaces 1 and 2). Crossings
// are inserted into points, tangents (zero) and flags (0); the N records
// after the first move with them. np (first, last) pairs in pieces.
void SSI_CURVE_CLIP_BOTH(const int32_t* face1, const int32_t* face2, int32_t* n, const int32_t* N, float* points,
                         int32_t* flags, float* tangents, int32_t* np, int32_t* pieces);
// The stretches of the n records (mode 0 (u, v, 0) on the face, 1 3-D
// points) that lie on loop `loop` of the face, their ends moved onto edge
// samples. state 0: a piece is open at point 1. count: the points on the
// loop, 1 with the points as they were when fewer than n / 4 are (or the
// loop has more than 200 edges).
void FACE_LOOP_COINCIDENT_PIECES(const int32_t* face, const int32_t* mode, const int32_t* n, float* points,
                                 const int32_t* loop, const int32_t* state, int32_t* count, int32_t* np,
                                 int32_t* pieces);
// Traced curves of a surface/plane trace that end on a pole of the surface
// (the SPI_ collapsed-edge words) turned to end there; a curve from pole to
// pole split in the middle into two, their first's index in splits.
void SPI_POLE_CURVES_SPLIT(const int32_t* surface, int32_t* total, float* points, float* tangents, int32_t* curves,
                           int32_t* perCurve, int32_t* splitCount, int32_t* splits);
// The output curves named by splits joined with their following curve
// into one refitted blob.
void SPI_JOIN_SPLIT_CURVES(int32_t* count, int32_t* starts, int32_t* words, const int32_t* splitCount,
                           const int32_t* splits);

} // extern "C"

// The cut of both operands with room for at most room inserted points
// (room < 0: unlimited).
void SgmCurveClipBothInRoom(const int32_t* face1, const int32_t* face2, int32_t* n, int32_t N, float* points,
                            int32_t* flags, float* tangents, int32_t* np, int32_t* pieces, int32_t room);
// The join with the rebuilt array held to capacity words: a pair whose
// joined blob would not fit stays as it was.
void SgmJoinSplitCurves(int32_t* count, int32_t* starts, int32_t* words, int32_t capacity, int32_t splitCount,
                        const int32_t* splits);
