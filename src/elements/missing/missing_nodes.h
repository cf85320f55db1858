#pragma once
// The missing-node generator's building blocks, by-reference convention:
// every argument by address, arrays from 1 in the comments, status 0 success.
// Grids hold nc values per point, component fastest, the first direction
// fastest; matrices are column-major.
#include <cstdint>

extern "C" {

int32_t FEM_U_MISSING_NODES_1D(const int32_t* ids, float* xyz, const int32_t* nc, const int32_t* n,
                               const float* params);
int32_t FEM_U_MISSING_NODES_2D(const int32_t* ids, float* xyz, const int32_t* nc, const int32_t* shape,
                               const int32_t* n, const float* params);
int32_t FEM_U_MISSING_NODES_3D(const int32_t* ids, float* xyz, const int32_t* nc, const int32_t* shape,
                               const int32_t* n, const float* params);

// y: three values per component; coef: (a3, a2, a1, a0) per component.
void FEM_U_FIT_1D(const float* y, const float* t, const int32_t* nc, float* coef, int32_t* status);
int32_t FEM_U_REAL_EQUAL(const float* a, const float* b, const int32_t* digits, const float* tolerance);

void FEM_U_GRID_PLACE_NODES(const int32_t* n, const int32_t* ids, const float* xyz, const int32_t* nc,
                            const int32_t* o, const int32_t* g, const float* params, float* grid);
void FEM_U_GRID_COLLAPSE(const int32_t* shape, float* grid, const int32_t* o, const int32_t* nc);
void FEM_U_GRID_PARAMS_2D(const int32_t* o1, const int32_t* o2, float* uv);
void FEM_U_GRID_PARAMS_3D(const int32_t* o1, const int32_t* o2, const int32_t* o3, float* uvw);
void FEM_U_GRID_FILL_2D(float* grid, const int32_t* s1, const int32_t* s2, const int32_t* nc, int32_t* fail);
void FEM_U_GRID_FILL_3D(float* grid, const int32_t* s1, const int32_t* s2, const int32_t* s3, const int32_t* nc,
                        int32_t* fail);

void FEM_U_INTERP_BASIS(const float* u, const float* v, const int32_t* o1, const int32_t* o2, float* out);
void FEM_U_INTERP_BASIS_3D(const float* u, const float* v, const float* w, const int32_t* o1, const int32_t* o2,
                           const int32_t* o3, float* out);
void FEM_U_NORMAL_MATRIX(const float* a, const int32_t* n, const int32_t* m, float* q);
void FEM_U_NORMAL_RHS(const float* a, const float* grid, const int32_t* n, const int32_t* m, const int32_t* nc,
                      float* r);
void FEM_U_SET_UNIT_ROW(float* q, float* r, const int32_t* k, const int32_t* m, const int32_t* nc,
                        const float* values);
// Q is scaled and reduced in place; X is written only on status 0.
void FEM_U_LINEAR_SOLVE(float* q, float* x, float* r, const int32_t* m, const int32_t* nc, int32_t* work,
                        int32_t* status);
// o = (o1, o2) or (o1, o2, o3); uv the grid parameters; the corners are
// prescribed when corners is set.
void FEM_U_FIT_2D(float* grid, const int32_t* o, const int32_t* nc, const float* uv, float* a,
                  const int32_t* corners, float* coef, int32_t* status);
void FEM_U_FIT_3D(float* grid, const int32_t* o, const int32_t* nc, const float* uvw, float* a,
                  const int32_t* corners, float* coef, int32_t* status);
void FEM_U_EVAL_2D(const float* coef, const int32_t* o1, const int32_t* o2, const float* u, const float* v,
                   const int32_t* nc, float* out);
void FEM_U_EVAL_3D(const float* coef, const int32_t* o1, const int32_t* o2, const int32_t* o3, const float* u,
                   const float* v, const float* w, const int32_t* nc, float* out);

// Rows of ncol 4-byte words sorted on |key| (descending for a negative key);
// keyType 1 real, otherwise integer. work is as large as the table.
void FEM_U_TABLE_SORT(void* table, void* work, const int32_t* ncol, const int32_t* nrow, const int32_t* key,
                      const int32_t* keyType);

// Owned by the fields evaluation (fields/femeval/real_sort.h).
void SORT_REAL_ASCENDING(float* a, const int32_t* n);

} // extern "C"
