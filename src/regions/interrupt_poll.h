#pragma once
#include <cstdint>

// The interrupt poll of long loops: 1 goes on, 0 stops. Nothing here ever
// asks to stop.
int32_t NoOpReturnOne();
