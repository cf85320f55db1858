#pragma once
// The report that ends a geometry command: up to two id lists of one entity
// kind as pick-list text, one information message per list, or a
// nothing-made message when both are empty.
#include <cstdint>

// Entity kinds 1 point, 2 curve, 3 surface, 4 solid, 174 plane, 175 vector;
// report kinds 1 to 8 choose the messages.
void SgmUTotalReport(int32_t kind, int32_t firstCount, const int32_t* firstIds, int32_t secondCount,
                     const int32_t* secondIds, int32_t reportKind, int32_t noNothing, int32_t* status);
