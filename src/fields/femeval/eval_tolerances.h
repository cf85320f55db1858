#pragma once
// The tolerances of the mesh-based field evaluation: the tolerance flag
// (preference 301), the message level (setting message_warning) and the
// model tolerance (preference 303).
#include <cstdint>

extern "C" {

// 0, or 1 when a preference cannot be read (its message shown).
int32_t FLD_EVAL_TOLERANCES(int32_t* flagOut, int32_t* levelOut, float* tolOut);

} // extern "C"
