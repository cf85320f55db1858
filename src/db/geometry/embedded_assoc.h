#pragma once
// Embedded geometry associations: the entity-association table kept in step
// with the ids that blobs refer to, and the clean-up of hidden entities that
// nothing needs any more once the entities using them are deleted. Kinds are
// 0 point, 1 curve, 2 surface, 3 solid.
#include <cstdint>

int32_t DbEmbeddedAssocAdd(int32_t kind, int32_t id);
int32_t DbEmbeddedAssocDelete(int32_t kind, int32_t id);
int32_t DbEmbeddedAssocMarkEntity(int32_t kind, int32_t id);
void DbEmbeddedAssocMarkDirty();
int32_t DbEmbeddedAssocWalkBlob(int32_t kind, int32_t id, void* blob);
int32_t mDbResetEntityAssoc(int32_t kind, int32_t id, void* blob);
int32_t DbEmbeddedEntityPurge(int32_t kind, int32_t id);
int32_t DbEmbeddedAssocFlush();
int32_t DbEmbeddedAssocPurgeAll();
void DbEmbeddedAssocDrop();

// True while (kind, id) is in the changed set.
bool DbEmbeddedAssocContains(int32_t kind, int32_t id);
