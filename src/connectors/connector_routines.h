#pragma once
// The connector's numerical routines for the host's connector code: patch
// projection and evaluation, the frame table, connector axes and their
// small matrix and array helpers. By-reference routines: every argument by
// address, status in an argument. Points and vectors are three doubles;
// patch nodes are three doubles a node, node after node. Patches of 3 or 6
// nodes are triangles (xi, eta from 0 to 1, corners (0, 0), (1, 0), (0, 1)),
// others quadrilaterals (xi, eta from -1 to 1, corners counter-clockwise
// from (-1, -1)), mid-side nodes after the corners.
#include <cstdint>

// The frame table that FRAME_TABLE_LOOKUP reads: count frames, rows of four
// int32 (id, type, unused, block number from 1) in increasing id order, and
// blocks of twelve doubles (origin, then the nine values of the axes
// matrix). 0, or 1 with the table unchanged for a negative count, ids that
// are not positive and increasing, or a block number outside 1 to count.
int32_t ConnFrameTableFill(int32_t count, const int32_t* rows, const double* blocks);
void ConnFrameTableClear();

extern "C" {

// ---- Patch projection

// MODE -1 nearest point; 0 along the global z axis; above 0 along the third
// axis of that frame of the frame table; below -1 along D as given. TOLGIVEN
// below 1 computes TOL from the patch size. EXTEND: how far past the edge,
// in parameter units, a result is still accepted. W: 8 shape-function
// values. STATUS 0 found, 1 no convergence, 2 outside the patch, 3 singular,
// or the frame lookup's status (then nothing else is written).
void CONN_PATCH_PROJECT(int32_t* STATUS, const int32_t* TOLGIVEN, const int32_t* MODE, const int32_t* N,
                        const float* EXTEND, const double* NODES, const double* P, double* X, double* D, double* XXI,
                        double* XETA, double* W, double* TOL);
// X, DX (X_xi, X_eta), DDX (X_xixi, X_etaeta, X_xieta; only when FIRSTONLY
// is 0), NF (N values) and DN (16: d/dxi of nodes 1 to 8, then d/deta; those
// of missing nodes are not written). N other than 3, 4 or 6 is 8.
void PATCH_SHAPE_EVAL(const int32_t* FIRSTONLY, const int32_t* N, const double* XI, const double* ETA,
                      const double* NODES, double* X, double* DX, double* DDX, double* NF, double* DN);
// NF [8], DN [16].
void SHAPE_QUAD8_DERIVS(const double* XI, const double* ETA, double* NF, double* DN);
// NF [6], DN [12]: d/dxi of the six nodes, then d/deta.
void SHAPE_TRIA6_DERIVS(const double* XI, const double* ETA, double* NF, double* DN);
// Frame 0 is the global frame. STATUS 1 empty table, 2 negative id, 3 not in
// the table, 4 a type outside 1 to 3 (TYPE is written).
void FRAME_TABLE_LOOKUP(int32_t* STATUS, const int32_t* ID, int32_t* TYPE, double* ORIGIN, double* MATRIX);
// COUNT rows of STRIDE values sorted by their first; 0 with POS (from 1) at
// the row found, 1 with POS where the row would go; 1 and POS unchanged
// for no rows.
int32_t BSEARCH_STRIDED_I4(const int32_t* KEY, const int32_t* TABLE, const int32_t* STRIDE, const int32_t* COUNT,
                           int32_t* POS);
void ZERO_I8(void* A, const int32_t* COUNT);
double VEC_DDOT3(const double* A, const double* B);

// ---- Connector axes and frames

// AXES: x, y, z of the connector element, x through GS from GA to GB (GAB:
// GA then GB). OPTION 0 takes y and z from FRAME's second axis at node 1,
// 1 or below 0 from the coordinate axis least along x, 2 and above checks
// the latter and then takes the former. STATUS 1 and AXES unchanged when y
// or z is degenerate. TYPE does not change the result.
void CONN_ELEMENT_AXES(int32_t* STATUS, const int32_t* TOLGIVEN, const int32_t* N, const double* GS, const double* GAB,
                       const double* NODES, double* AXES, double* TOL, const int32_t* OPTION, const int32_t* FRAME,
                       const char* TYPE, const int32_t* TYPE_LENGTH);
// For each side, a frame (e1 along REF in the plane across the normal, e2,
// the normal; e1 first) and the four corners of the square of half width
// HALF around the centre, three doubles each.
void CONN_PATCH_SQUARES(const double* REF, const double* HALF, const double* CA, const double* CB, const double* NA,
                        const double* NB, double* CORNERS_A, double* CORNERS_B, double* FRAME_A, double* FRAME_B);
// 5-bit codes at bits 0, 6, 12 and 18 of each word: four from the first
// (three for N 3), the rest of N from the second; CODES [8], 0 beyond N.
void CONN_UNPACK_CODES(const int32_t* N, const int32_t* WORDS, int32_t* CODES);
// The local axes (matrix, column j the j-th axis) of a database frame at a
// point; the identity for frame 0, a negative or an unreadable one.
void FRAME_AXES_AT_POINT(const int32_t* FRAME, const double* POINT, double* AXES);
// TYPE 1 rectangular, 2 cylindrical, other spherical; R and OUT value (i, j)
// at 3 (i - 1) + j, column j the j-th axis.
void FRAME_LOCAL_AXES(const int32_t* TYPE, const double* ORIGIN, const double* R, const double* POINT, double* OUT);
// Row-by-row matrices. A is transposed unless MODE is 0, -2 or -4; B when
// TRANSB is not 0. MODE 0 and above AB = op(A) op(B); -1, -2 AB += ; -3 and
// below AB -= . AB is left alone when the sizes do not fit.
void MATRIX_PRODUCT(const double* A, const int32_t* MA, const int32_t* NA, const int32_t* MODE, const double* B,
                    const int32_t* MB, const int32_t* NB, const int32_t* TRANSB, double* AB);
void ZERO_I4(void* A, const int32_t* COUNT);

}  // extern "C"
