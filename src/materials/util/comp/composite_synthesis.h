#pragma once
// The drivers that re-synthesise one composite from its definition into a
// material property record (120 words). Value-passing; status 0, or 1 for
// input the synthesis cannot use, or a database or memory status.
#include <cstdint>

inline constexpr int32_t kMsgNegativePlyThickness = 28004428;

// A laminate (materialType 1) of p plies: their material ids, the m distinct
// ids among them, the total thickness h, the ply thicknesses and angles, and
// the offset of the bottom surface from the reference surface.
int32_t MatLamSynthCompositeProps(int32_t compositeId, int32_t materialType, const int32_t* plyIds, int32_t p,
                                  const int32_t* distinctIds, int32_t m, float h, const float* thicknesses,
                                  const float* angles, float offset, float* record);
