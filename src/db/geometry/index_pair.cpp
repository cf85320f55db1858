/*
 * Applies a change to the first index and then to the second, which is left untouched if the first
 * fails; a failure in the second does not undo the first.
 */
#include "db/geometry/index_pair.h"

int32_t dbIndexPairInsert(DbIndexDescriptor* first, const void* key, const void* data, DbIndexDescriptor* second,
                          const void* mirror, const void* mirrorData)
{
    if (const int32_t st = dbIndexInsert(first, key, data); st != 0) {
        return st;
    }
    return dbIndexInsert(second, mirror, mirrorData);
}

int32_t dbIndexPairDelete(DbIndexDescriptor* first, const void* key, DbIndexDescriptor* second, const void* mirror)
{
    if (const int32_t st = dbIndexDelete(first, key); st != 0) {
        return st;
    }
    return dbIndexDelete(second, mirror);
}
