#pragma once
// Typed access to the words of a geometry blob. Blobs are arrays of 4-byte
// words holding integers, single-precision reals and, in a few types, 8-byte
// reals over two words; values are moved with memcpy so that no word is read
// through a pointer of another type.
#include <cstdint>
#include <cstring>

// Word i (0-based) as a real.
inline float BlobReal(const int32_t* blob, int64_t i) {
  float r;
  std::memcpy(&r, blob + i, sizeof r);
  return r;
}
inline void SetBlobReal(int32_t* blob, int64_t i, float r) { std::memcpy(blob + i, &r, sizeof r); }
// The 8-byte real in words i and i + 1.
inline double BlobDouble(const int32_t* blob, int64_t i) {
  double d;
  std::memcpy(&d, blob + i, sizeof d);
  return d;
}
inline void SetBlobDouble(int32_t* blob, int64_t i, double d) { std::memcpy(blob + i, &d, sizeof d); }

// The reals that start at word i, for kernels that take real arrays; the words
// are only read through it.
inline const float* BlobReals(const int32_t* blob, int64_t i) { return reinterpret_cast<const float*>(blob + i); }
