#pragma once
// Completion of elastic constants: isotropic constants from any two, the
// orthotropic 3D stiffness, the plane-stress reduction and the plane-stress
// stiffness of a lamina. By-reference routines; engineering constants in the
// order of record words 2 to 10 (E1 E2 E3 nu12 nu23 nu31 G12 G23 G31).
#include <cstdint>

extern "C" {

// G = E / (2 (1 + nu)); 1 (G untouched) when 1 + nu = 0.
int32_t MAT_ISO_SHEAR_MODULUS(const float* e, const float* nu, float* g);
// Any two defined of E, nu, G, K, lambda complete E, nu and G (G is always
// recomputed from E and nu); 1 at a zero denominator, 0 otherwise.
int32_t MAT_ISO_COMPLETE(float* e, float* nu, float* g, float* k, float* lambda);
// 21 packed 3D stiffness terms; flag 1 when a modulus is not positive, a
// constant is undefined or the constants are degenerate.
void MAT_ORTHO_STIFFNESS(const float* eng, float* packed, int32_t* flag);
// Plane-stress 3x3 (11, 22, 12) of a 6x6 stiffness; flag 1 (nothing
// written) when C33 = 0.
void MAT_PLANE_STRESS_REDUCE(const float* c, float* q, int32_t* flag);
// Plane-stress 3x3 from E1, E2, nu12, G12; flag 1 (only Q33 set) when E1 is
// 0 or 1 - nu12 nu21 is 0.
void MAT_Q_FROM_ENG_2D(const float* eng, float* q, int32_t* flag);
// Copies n words; copied unset words become 0.
void MAT_COPY_DEFINED(const float* source, float* target, const int32_t* n);
// 6x6 of only the defined packed terms, the rest 0.
void MAT_ANISO_FILL_MATRICES(float* full, const float* packed);

} // extern "C"
