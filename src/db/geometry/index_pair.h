#pragma once
// An entry and its mirror in a second index (the two directions of one
// association); the first failure is returned.
#include "db/util/btree_index.h"

int32_t dbIndexPairInsert(DbIndexDescriptor* first, const void* key, const void* data, DbIndexDescriptor* second,
                          const void* mirror, const void* mirrorData);
int32_t dbIndexPairDelete(DbIndexDescriptor* first, const void* key, DbIndexDescriptor* second, const void* mirror);
