#pragma once
// Tessellated surfaces (1036, and 1042 with its six-double vertices): a
// triangle mesh whose vertices carry a point and a (u, v) in the unit
// square. Type data, in bytes from its first word: word 1 the triangle
// count, 2 the byte offset of the vertices, 3 that of the triangles, 4 the
// triangle found last (0-based; the search writes it). A triangle is 56
// bytes: its signed parameter-plane area (a double), four ints, three vertex
// indices, three neighbours (-1 on the mesh boundary; slot k is the edge
// from vertex k to vertex k + 1) and one int. Weights are three doubles, the
// point being the weighted sum of the triangle's vertices.
#include <cstdint>

extern "C" {

// An SgmSurfaceEvalResult at (u, v), clamped into the unit square, with
// finite-difference derivatives; status 0, or 1 when a point lies in no
// triangle.
void TesSrfEval(int32_t* typeData, double u, double v, int32_t request, double* result, int32_t* status);
void TesSrfEvalV2(int32_t* typeData, double u, double v, int32_t request, double* result, int32_t* status);

// The triangle holding (u, v) and its weights: 0 when found, 1 when not.
int32_t TesSrfGetTriForBndyUV(double u, double v, int32_t* typeData, int32_t* triangle, double* weights);
int32_t TesSrfGetTriForBndyUV_V2(double u, double v, int32_t* typeData, int32_t* triangle, double* weights);

// The same for a point on the edge of the unit square, found along the
// mesh boundary from the triangle given (if valid): 0 when found, else 1.
int32_t TesSrfNextBndyEdge(double u, double v, const int32_t* typeData, int32_t* triangle, double* weights);
int32_t TesSrfNextBndyEdge_V2(double u, double v, const int32_t* typeData, int32_t* triangle, double* weights);

} // extern "C"
