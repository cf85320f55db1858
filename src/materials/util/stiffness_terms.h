#pragma once
// Steps the micromechanics syntheses share: one record's stiffness,
// expansion stresses and conductivity taken into other axes, and the
// engineering constants and expansions that follow from an averaged 3D
// stiffness. Matrices by columns.
#include <cstdint>

inline constexpr int32_t kMsgStiffnessUnusable = 28003058;

namespace matterms {

// Packed terms in rotated axes: stiffness (21), thermal and moisture
// stresses (6 each, the coefficients taken through the stiffness) and
// conductivity (6).
struct Rotated {
    float c[21];
    float thermal[6];
    float moisture[6];
    float k[6];
};

// c: full 6x6 stiffness, alpha and beta: 6 coefficients each, k: full 3x3
// conductivity, a: direction cosines.
void rotate(const float* c, const float* alpha, const float* beta, const float* k, const float* a, Rotated* out);

// How far the derivation from an averaged stiffness got.
struct Derived {
    bool compliance = false;  // s holds the compliance, words 2 to 10 are written
    bool valid = false;       // and the coupling terms are within bounds
};

// From the packed stiffness already in words 54 to 74: the plane-stress
// terms (75 to 80), the compliance s (36) and, when engineering is set, the
// constants of words 2 to 10 from it.
Derived fromStiffness(float* record, bool engineering, float* s);

// r (6) = s (6x6) v.
void apply6(const float* s, const float* v, float* r);

// 28003058 and word 38 := 1 when a constituent calls for a stiffness, none
// gives it by a field, and the stiffness came out unusable.
void reportUnusable(float* record, int32_t anyGroup1, bool valid, int32_t anyFieldStiffness);

} // namespace matterms
