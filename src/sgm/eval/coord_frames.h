#pragma once
// Conversions between coordinate frames and the global system. Frame types:
// 1 rectangular, 2 cylindrical (r, theta, z), 3 spherical (rho, theta polar
// from z, phi azimuth about z); angles in degrees unless a name says RAD.
// Triples are n consecutive groups of three values, converted in place. 3 x 3
// matrices are stored column by column; an orientation matrix holds the
// frame's axes as its columns. The global-to-local point routines take the
// matrix that maps global directions to frame axes (the transpose of the
// orientation matrix); _TDEG takes the orientation and leaves it transposed.
// 4 x 4 matrices: element 4c + r is row r, column c.
#include <cstdint>

extern "C" {

void COORD_TO_RECT(float* points, const int32_t* type, const int32_t* n);
void COORD_TO_RECT_D(double* points, const int32_t* type, const int32_t* n);
void COORD_FROM_RECT_RAD(float* points, const int32_t* type, const int32_t* n);
void COORD_FROM_RECT_DEG(float* points, const int32_t* type, const int32_t* n);

// Directions: to rectangular, then M x (no origin).
void COORD_LOCAL_TO_GLOBAL_ROT(float* vectors, const float* matrix, const int32_t* type, const int32_t* n);
void COORD_LOCAL_TO_GLOBAL_ROT_D(double* vectors, const double* matrix, const int32_t* type, const int32_t* n);
// Points: to rectangular, then M x + O.
void COORD_LOCAL_TO_GLOBAL_PTS(float* points, const float* origin, const float* matrix, const int32_t* type,
                               const int32_t* n);
void COORD_LOCAL_TO_GLOBAL_PTS_D(double* points, const double* origin, const double* matrix, const int32_t* type,
                                 const int32_t* n);
// Points: M (x - O), then to the frame type.
void COORD_GLOBAL_TO_LOCAL_PTS_RAD(float* points, const float* origin, const float* matrix, const int32_t* type,
                                   const int32_t* n);
void COORD_GLOBAL_TO_LOCAL_PTS_DEG(float* points, const float* origin, const float* matrix, const int32_t* type,
                                   const int32_t* n);
void COORD_GLOBAL_TO_LOCAL_PTS_TDEG(float* points, const float* origin, float* matrix, const int32_t* type,
                                    const int32_t* n);

// Components along the local unit directions at each position (degrees)
// to rectangular components of the same frame, and back.
void COORD_LOCAL_BASIS_TO_RECT_VECS(const float* positions, const int32_t* type, const int32_t* n, float* vectors);
void COORD_LBC_VECTOR_ROTATE(const float* positions, const int32_t* type, const int32_t* n, float* vectors);

void COORD_LOCAL_TO_GLOBAL_MATRIX(const float* origin, const float* matrix, float* out);
void COORD_LOCAL_TO_GLOBAL_MATRIX_D(const double* origin, const double* matrix, double* out);
void COORD_GLOBAL_TO_LOCAL_MATRIX(const float* origin, const float* matrix, float* out);
void COORD_GLOBAL_TO_LOCAL_MATRIX_D(const double* origin, const double* matrix, double* out);
// [R t; 0 1] to [R' -R' t; 0 1].
void COORD_MATRIX_INVERT_RIGID(const float* in, float* out);
// A = M1 M2' with its translation A (-O1) + O2 in row 3; M2 is left
// transposed.
void COORD_FRAME_TO_FRAME_MATRIX(const float* origin1, const float* matrix1, const float* origin2, float* matrix2,
                                 float* out);
void COORD_FRAME_TO_FRAME_MATRIX_D(const double* origin1, const double* matrix1, const double* origin2,
                                   double* matrix2, double* out);

void MATH_VEC_ADD(const int32_t* n, const float* a, const float* b, float* c);
void MATH_VEC_ADD_D(const int32_t* n, const double* a, const double* b, double* c);
// Q (m x n) = A' B for A of k x m and B of k x n, sums in double; nothing
// when m < 1.
void MATH_MAT_MUL_F(const float* a, const float* b, float* q, const int32_t* k, const int32_t* m, const int32_t* n);
void MATH_MAT_MUL_D(const double* a, const double* b, double* q, const int32_t* k, const int32_t* m,
                    const int32_t* n);

} // extern "C"
