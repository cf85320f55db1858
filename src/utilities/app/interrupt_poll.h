#pragma once
#include <cstdint>

// The interrupt poll of long loops: 1 goes on, 0 stops. Nothing here ever
// asks to stop.
int32_t NoOpReturnOne();

extern "C" {

// The poll of the by-reference loops (field evaluation at points, mesh-based
// field evaluation, short-fibre averaging, the kernels' long loops).
int32_t APP_CHECK_CONTINUE();
// The second poll, asked by the mesh-based field evaluation and its helpers.
int32_t AppAlwaysTrue2();

} // extern "C"
