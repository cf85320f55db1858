#pragma once
// Model-tag records: the records that tie kernel entities to the geometry
// entities using them, made or associated as an entity's blob is walked.
#include <cstdint>

#include "db/util/persistent_segment.h"
#include "sgm/db/kernel_attributes.h"
#include "sgm/db/kernel_part_services.h"

inline constexpr int32_t kSgmNoModelForPart = 13000009;

// Kinds 2 curve, 3 surface, 4 solid; model 0 finds the model by part name.
int32_t EdsPsCreateTagForBlob(int32_t model, int32_t kind, int32_t id);
int32_t EdsPsReplaceTagForBlob(int32_t model, int32_t kind, int32_t id);
// The walk's visit: one kernel-backed blob gets its model-tag record.
int32_t EdsPsCreateTagCallback(int32_t* blob);
// Forgets the entity whose tags are being made (kind, id and model 0).
void SgmPsTagMakingReset();

// count records (1, or count == n for one entity each); -1 for any other
// combination. Tolerance pairs: nTolerances[i] for record i, taken in turn.
int32_t SgmDbCCadModelTagEntry(int32_t model, int32_t kind, int32_t count, int32_t n, const int32_t* nTolerances,
                               char** names, const int32_t* kernelTags, const int32_t* linkValues,
                               const int32_t* entityIds, const int32_t* toleranceKeys,
                               const double* toleranceValues);
// mode bits: 1 model, 2 name, 4 kernel tag, 8 link value, 16 tolerance list
// (count entries of keys and 8-byte values).
int32_t SgmDbModifyCadModelTag(int32_t mode, int32_t tagId, int32_t model, const char* name, int32_t kernelTag,
                               int32_t linkValue, int32_t count, const int32_t* keys, const void* values);
// Writes a changed record image over the stored one, its indexes in step.
int32_t SgmDbReplaceCadModelTag(const DbPersistentPtr* pointer, const void* record);

// CAD-model services the tag entries call.
int32_t EdsPsFindModelByPartName(const char* name, int32_t* model, int32_t* modelNumber);
int32_t EdsPsAddXmtFile(int32_t part, int32_t model);
