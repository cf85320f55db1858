#pragma once
// Thin wrappers around the kernel's face enquiries: loops with the outer one
// first, the oriented surface, the parameter box and the vertex count. Each
// hands a kernel error to the error hook and returns the kernel's code.
#include <cstdint>

int32_t SgmPkFaceLoopsOuterFirst(int32_t ignored, int32_t face, int32_t* count, int32_t** loops);
int32_t SgmPkFaceOrientedSurf(int32_t face, int32_t* surface, int32_t* orientation);
// u and v ranges; the unit defaults stand when the kernel fails, and a
// sphere's v is kept within the poles.
int32_t SgmPkFaceUvBox(int32_t ignored, int32_t face, double uRange[2], double vRange[2]);
int32_t SgmPkFaceUvBox2(int32_t face, double uRange[2], double vRange[2]);
int32_t SgmPkFaceVertices(int32_t face, int32_t* count);

// The area of a kernel face (1010 blob) from the kernel's mass query, scaled
// by its stored entity's placement and cached in word 26: status 0, or 1
// for any failure (nothing stored then).
void SgmKernelFaceAreaGet(int32_t* blob, int32_t* status, float* area);
// 0 with the amount (never negative) of one kernel topology, or 1.
int32_t SgmKernelFaceArea(int32_t tag, double* area);
