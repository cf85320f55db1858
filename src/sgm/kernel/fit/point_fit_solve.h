#pragma once
// The building blocks of the spline through picked points: the point items
// read from a pick list, the B-spline basis at a parameter and the solve of
// the collocation system. By-reference routines: every argument by address,
// arrays from 1 in the comments, column-major, reals single precision; a
// text is blank-padded and its length comes after the other arguments.
#include <cstdint>

#include "sgm/kernel/fit/scaled_lu.h"

extern "C" {

// Items of the kinds in mask (4 points, 512 nodes, ...) in the whole list;
// -1 with *status non-zero when the list cannot be evaluated or counted.
int32_t APP_COUNT_LIST(const int32_t* mask, const char* text, const int32_t* report, int32_t* status,
                       int32_t textLength);
// With *first non-zero the list is evaluated into *handle and *first
// cleared. Items that are neither points nor nodes are skipped (message
// 1000054); the handle is left on the next point, whose coordinates are the
// first three reals of point (room for 12). *end 1 when the list ran out.
// *status 0; -1 for a point without geometry (message 1000001); otherwise
// the failing pick-list status, reported.
void ASM_U_LP_GET_POINTS(const char* text, const int32_t* report, int32_t* first, int32_t* end, int32_t* handle,
                         float* point, int32_t* status, int32_t textLength);
// Steps the list past the point just read when *status is 0 or 1000040;
// *done 1 at the end of the list (status 0) or after a failure (status kept,
// or the step's own, reported).
void ASM_U_LP_END_GEOMETRY_CREATION(int32_t* status, const int32_t* handle, const char* text,
                                    const int32_t* report, int32_t* done, int32_t textLength);

// The order-k basis at t over n + k knots: B (k x k) column j the order-j
// values, column k those of basis functions offset + 1 to offset + k.
// Values below 1e-6 in magnitude are 0.
void ASM_SPLINE_FIT_MATRIX(const int32_t* n, const int32_t* k, const float* knots, const float* t, float* B,
                           int32_t* offset);
// The m systems A X(:, c) = R(:, c), the first and last rows of A scaled to
// sum 1 beforehand. flag 0 when all are solved; 1 at the first singular one
// (earlier columns keep their solutions) or without work words.
void ASM_SPLINE_FIT_SOLVE(float* A, float* X, float* R, const int32_t* n, const int32_t* m, const float* tol,
                          int32_t* idx, float* scale, int32_t* flag);

} // extern "C"

// The pick-list calls of the point readers; the processor's by default.
struct SgmFitPickListCalls {
    int32_t (*getHandle)(const char* text, const int32_t* mode, const int32_t* report, int32_t* handle,
                         int32_t textLength);
    int32_t (*count)(const int32_t* handle, const int32_t* mask, int32_t* count);
    int32_t (*type)(const int32_t* handle, const int32_t* mask, int32_t* kind);
    int32_t (*attributeGet)(const int32_t* handle, const int32_t* attribute, const int32_t* wantType,
                            const int32_t* size, void* destination, int32_t* length);
    int32_t (*next)(const int32_t* handle);
    int32_t (*cleanup)(int32_t handle);
    void (*report)(const int32_t* report, const char* text, const char* callee, const char* own,
                   const int32_t* status, int32_t textLength, int32_t calleeLength, int32_t ownLength);
};
const SgmFitPickListCalls& SgmFitPickListCallsInUse();
// nullptr puts back the processor's calls.
void SgmFitSetPickListCalls(const SgmFitPickListCalls* calls);
