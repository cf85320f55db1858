#pragma once
// The composite materials of the database with their constituent materials,
// and the re-synthesis of the composites that use a modified material.
#include <cstdint>

struct CompositeConstituentEntry {
  int32_t materialId;
  int32_t materialType;  // 1 laminate, 2 rule of mixtures, 3 Halpin-Tsai, 4 short fibre
  int32_t count;         // constituents
  int32_t* ids;          // constituent material ids (application 30)
};

inline constexpr int32_t kMemCompositeApplication = 30;

// Every category-6 material with its distinct constituents. The caller frees
// each entry's ids and the array with FreeCompositeConstituents.
int32_t GetAllCompositeConstituents(int32_t* count, CompositeConstituentEntry** entries);
void FreeCompositeConstituents(int32_t count, CompositeConstituentEntry* entries);

// Re-synthesises every composite that lists the material among its
// constituents; 0 at once when none does.
int32_t UpdateCompositesForMatlModify(int32_t materialId, int32_t count, const CompositeConstituentEntry* entries,
                                      int32_t* flag);

// The property synthesis of one composite. Until the materials subsystem
// supplies it this does nothing and succeeds; tests may install their own.
using CompositeSynthesis = int32_t (*)(int32_t compositeId);
int32_t UpdateCompositePropValues(int32_t compositeId);
// Null restores the default.
void SetCompositeSynthesis(CompositeSynthesis synthesis);
