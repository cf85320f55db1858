#pragma once
// A forward walk over the entries of one index whose leading key words match
// a probe. The walk keeps the last key it gave, not a node position, so the
// index may change between steps.
#include <cstdint>

#include "db/util/btree_index.h"

struct DbKeyWalk {
    DbIndexDescriptor* index;
    int32_t prefixWords;  // leading key words that must match the probe
    int32_t key[4];       // last key given
};

// First entry >= probe whose first prefixWords words equal the probe's;
// 13000213 when none. key and data may be null.
int32_t dbKeyWalkFirst(DbKeyWalk* walk, DbIndexDescriptor* index, const void* probe, int32_t prefixWords, void* key,
                       void* data);
// The entry after the last one given, on the same terms.
int32_t dbKeyWalkNext(DbKeyWalk* walk, void* key, void* data);
