#pragma once
// Associations of embedded geometry (class 21): (kind, id) refers to
// (kind2, id2) through its blob; kinds 0 point, 1 curve, 2 surface, 3 solid.
// The pair (0, 0) as source marks an entity whose deletion was asked for.
#include <cstdint>

int32_t mDbInsertEntityAssoc(int32_t kind, int32_t id, int32_t kind2, int32_t id2);
int32_t mDbDeleteEntityAssoc(int32_t kind, int32_t id, int32_t kind2, int32_t id2);
// The first entity that (kind, id) refers to.
int32_t mDbGetFirstEntityAssoc(int32_t kind, int32_t id, int32_t* kind2, int32_t* id2);
// The entities that refer to (kind2, id2), one process-wide cursor.
int32_t mDbFindEntityAssoc(int32_t kind2, int32_t id2, int32_t* kind, int32_t* id);
int32_t mDbNextEntityAssoc(int32_t* kind, int32_t* id);
