#pragma once
// Indexes of CAD models (class 4) and their tags (class 5): the tags of a
// model, the kernel tags, and the entities created from each tag.
#include <cstdint>

#include "db/util/persistent_segment.h"

// CAD model record: name at byte 4 (up to 512 characters), source code at 516.
constexpr int32_t kDbCadModelNameOffset = 4;
constexpr int32_t kDbCadModelCodeOffset = 516;

int32_t mDbGetModelName(int32_t id, char* buffer, int32_t length);
int32_t mDbGetModelNameByCode(int32_t code, char* buffer, int32_t length);

int32_t mDbInsertModelTag(int32_t modelId, int32_t tagId, const DbPersistentPtr* pointer);
int32_t mDbDeleteModelTag(int32_t modelId, int32_t tagId);
int32_t mDbFindModelTag(int32_t modelId, int32_t* tagId);
int32_t mDbNextModelTag(int32_t* tagId);

int32_t mDbInsertModelTagTag(int32_t modelId, int32_t kernelTag, int32_t tagId);
int32_t mDbDeleteModelTagTag(int32_t modelId, int32_t kernelTag, int32_t tagId);

// Entity kinds: 1 point, 2 curve, 3 surface, 4 solid.
int32_t mDbInsertEntityTagAssoc(int32_t kind, int32_t id, int32_t tagId);
int32_t mDbDeleteEntityTagAssoc(int32_t kind, int32_t id, int32_t tagId);
int32_t mDbFindModelTagEntity(int32_t tagId, int32_t* kind, int32_t* id);
int32_t mDbNextModelTagEntity(int32_t* kind, int32_t* id);
int32_t mDbFindEntityModelTag(int32_t kind, int32_t id, int32_t* tagId);
int32_t mDbNextEntityModelTag(int32_t* tagId);
