/*
 * Steps through an index by searching afresh from the last key given. Both entry points pass a
 * probe to take, which searches, checks the prefix and stores the key found. The first call must
 * precede any next, as it sets the index and prefix.
 */
#include "db/geometry/key_walk.h"

#include <cstring>

#include "db/util/store_status.h"

namespace {

int32_t take(DbKeyWalk* walk, int32_t mode, const void* probe, void* key, void* data)
{
    int32_t found[4] = {0, 0, 0, 0};
    const int32_t st = dbIndexSearch(walk->index, mode, probe, found, data);
    if (st != 0) {
        return st;
    }
    // A prefix of 0 compares nothing and accepts any entry. On a mismatch the stored key stays as
    // it was.
    if (std::memcmp(found, walk->key, static_cast<size_t>(walk->prefixWords) * 4) != 0) {
        return kDbNotFound;
    }
    std::memcpy(walk->key, found, sizeof found);
    if (key != nullptr) {
        std::memcpy(key, found, static_cast<size_t>(walk->index->keyLength));
    }
    return 0;
}

} // namespace

int32_t dbKeyWalkFirst(DbKeyWalk* walk, DbIndexDescriptor* index, const void* probe, int32_t prefixWords, void* key,
                       void* data)
{
    walk->index = index;
    walk->prefixWords = prefixWords;
    std::memset(walk->key, 0, sizeof walk->key);
    if (index == nullptr) {
        return kDbNotFound;
    }
    // Loaded before the search because take compares the prefix with this key.
    std::memcpy(walk->key, probe, static_cast<size_t>(index->keyLength));
    return take(walk, kDbIndexFirstAtOrAbove, probe, key, data);
}

int32_t dbKeyWalkNext(DbKeyWalk* walk, void* key, void* data)
{
    if (walk->index == nullptr) {
        return kDbNotFound;
    }
    const int32_t probe[4] = {walk->key[0], walk->key[1], walk->key[2], walk->key[3]};
    return take(walk, kDbIndexFirstAbove, probe, key, data);
}
