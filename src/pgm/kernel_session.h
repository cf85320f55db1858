#pragma once
// The solid-kernel session as the database session drives it: started at
// open, stopped at close, its caches reset at every start and undo, and the
// marker CAD model that stands for kernel geometry of no CAD part.
#include <cstdint>

#include "pgm/part_set.h"
#include "pgm/xmt_files.h"

int32_t DbStartModeller();
int32_t DbStopModeller();
void EdsPsSessionReset();
void EdsPsCurveCacheReset();
int32_t EdsPsFindMarkerModel();
int32_t EdsPsMarkerModelId();
const char* EdsPsMarkerModelName();
// The first 24 bytes of a record's name field are the marker model's name.
bool edsPsIsMarkerName(const char* name);

// Owned by the kernel attributes and the CAD model update.
void SgmPsPartNameCachesReset();
void SgmPsTagCacheReset();

// For tests: the kept marker id back to 0, as in a fresh process.
void edsPsForgetMarkerModel();
