#pragma once
// The exact conversion of a kernel face: its own kernel surface as parent,
// trimmed by the face's loops taken exactly from the kernel.
#include <cstdint>

extern "C" {
// 0 with a TrimmedSurface (1002) in *result, released with MemGet kind 2;
// else the core's code, 2 (parent surface not made) or 33 (no room), and
// *result null.
int32_t PSFace2TrimSfExact(const int32_t* face, int32_t** result);
// As the exact conversion, but a face bounded by one loop of four segments
// that bound a parameter rectangle gives the untrimmed sub-surface.
int32_t PSFace2TrimSfOtsExact(const int32_t* face, int32_t** result);
// Loop count, 1-based loop-data and parent indices and the parameter box
// (u0, u1, v0, v1) of a face blob: 0, 2 for another surface, 1 otherwise.
int32_t PSFace2TrimSfBlobParams(const int32_t* blob, int32_t* loops, int32_t* loopData, double* box,
                                int32_t* parent);
}
