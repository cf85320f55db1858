#pragma once
// A load case read back with its LBC assignments, and the LBCs collected
// from the load cases that a combined load case combines. Out arrays hold
// one entry per LBC counted; descriptions need 257 bytes, dynamic load case
// names 81. Arguments marked optional may be null.
#include <cstdint>

#include "platform/schema/tables.h"

inline constexpr int32_t kDbNoDynamicLoadCase = 13000077;

// The load case's own assignments; the reference is taken over.
int32_t DbCountLbcByLoadCase(KdbRef<LoadCase> loadCase, int32_t* count);
// Its own assignments, or when it has none, those of the cases it combines.
int32_t DbCountLbcByLoadCaseName(const char* name, int32_t* count);

// scale, description, lbcScales, priorities and dynamicName are optional.
int32_t DbGetLoadCase(const char* name, int32_t* id, float* scale, int32_t* type, char* description,
                      int32_t* lbcCount, int32_t* lbcIds, float* lbcScales, int32_t* priorities, char* dynamicName,
                      float* mapVariable);
// Each distinct LBC of the combined cases once; with sumFlag its scale is
// the sum over the cases of assignment scale x case scale x combining
// factor, without it the first assignment's scale. scales and priorities
// are optional; count stays as it was for a load case that combines none.
int32_t DbGetCombinedCaseLbcs(int32_t sumFlag, int32_t loadCaseId, int32_t* count, int32_t* lbcIds, float* scales,
                              int32_t* priorities);
// DbGetLoadCase, or for a case with no LBC of its own those of its combined cases.
int32_t DbGetLoadCaseExpanded(const char* name, int32_t* id, int32_t* type, char* description, int32_t* lbcCount,
                              int32_t* lbcIds, char* dynamicName, float* mapVariable, int32_t* priorities);

extern "C" {
// By-reference forms over the two above: the name blank-padded with its
// length; the description takes 256 characters and the dynamic load case's
// name 80, both blank-padded; the ids and priorities one entry per LBC.
void DB_COUNT_LBC_BY_LOAD_CASE(const char* name, const int32_t* nameLength, int32_t* count, int32_t* status);
void DB_GET_LOAD_CASE(const char* name, const int32_t* nameLength, int32_t* id, char* description, int32_t* type,
                      int32_t* lbcCount, int32_t* lbcIds, int32_t* priorities, char* dynamicName, int32_t* status);
}
