#pragma once
// The composite materials of the database with their constituent materials,
// and the re-synthesis of the composites that use a modified material,
// directly or through other composites.
#include <cstdint>

#include "materials/util/comp/tracked_array.h"

struct CompositeConstituentEntry {
  int32_t materialId;
  int32_t materialType;  // 1 laminate, 2 rule of mixtures, 3 Halpin-Tsai, 4 short fibre
  int32_t count;         // constituents
  int32_t* ids;          // constituent material ids (application 30)
};

inline constexpr int32_t kMsgCompositeUpdateFailed = 28003303;
inline constexpr int32_t kMsgUpdatingComposites = 28003304;
inline constexpr int32_t kMsgUpdatingComposite = 28003305;

// Every category-6 material with its distinct constituents. The caller frees
// each entry's ids and the array with FreeCompositeConstituents.
int32_t GetAllCompositeConstituents(int32_t* count, CompositeConstituentEntry** entries);
void FreeCompositeConstituents(int32_t count, CompositeConstituentEntry* entries);

// Rewrites every composite that lists the material among its constituents,
// in ascending id order, then theirs in turn; a composite already being
// updated on the way down is not visited again. depth is the modification
// service's counter (0 for the outermost update). 0, or the status of the
// last composite that failed.
int32_t UpdateCompositesForMatlModify(int32_t materialId, int32_t count, const CompositeConstituentEntry* entries,
                                      int32_t* depth);

// The new property record (120 words) of one composite from its stored
// definition: 0, 1 for a type without a synthesis or a definition that
// cannot be used, or a database or memory status.
int32_t UpdateCompositePropValues(int32_t compositeId, int32_t materialType, float* record);

// A synthesis that tests put in place of the drivers; null restores them.
using CompositeSynthesis = int32_t (*)(int32_t compositeId, int32_t materialType, float* record);
void SetCompositeSynthesis(CompositeSynthesis synthesis);
