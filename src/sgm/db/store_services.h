#pragma once
// Small services of the geometry store: an engine transaction handle let
// go, the closure words of a surface blob, and the reorientation and
// closure test of a bicubic patch.
#include <cstdint>

class DbFileTransaction;

// An engine object holding a transaction handle (0 when none).
struct DbTransactionHandleHolder {
    DbFileTransaction* transaction;
    int32_t handle;
};
void DbTransactionReleaseHandle(DbTransactionHandleHolder* holder);

int32_t SgmSurfaceGetClosure(const int32_t* blob, int32_t* closedU, int32_t* closedV);

// patch: 48 floats, blocks of x, y and z; value 4 r + c of a block is row r,
// column c. Codes 1 to 7 permute rows and columns.
int32_t AsmUPatchGraphicsReorient(float* patch, int32_t reorient, int32_t code, int32_t testClosure,
                                  int32_t* closed);
