#pragma once
// Copies of stored geometry records found by the label (word 1) or id
// (word 0) of the caller's buffer, which takes the whole record: curves and
// surfaces 68 bytes, solids 56, planes and vectors 28. A failed lookup gives
// the class's status and leaves the buffer as it was.
#include <cstdint>

int32_t DbGetCurveByLabel(int32_t* record);
int32_t DbGetSrfByLabel(int32_t* record);
int32_t DbGetSolidByLabel(int32_t* record);
int32_t DbGetPlaneByLabel(int32_t* record);
int32_t DbGetPlaneById(int32_t* record);
int32_t DbGetVectorByLabel(int32_t* record);
int32_t DbGetVectorById(int32_t* record);
// The number of MPC records made; 0.
int32_t DbGetMpcCount(int32_t* count);
