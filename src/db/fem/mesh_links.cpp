/*
 * Walks mesh records in index order and keeps their group and geometry links as pairs of keys.
 * Both walks read one entry ahead: the iterator holds what it hands out next and its own copy of
 * the index position, so init must come before the first step. Of a link's two keys one leads with
 * the record id, the other with the group or entity. Removal starts from the record's key and
 * builds the mirrored key from it.
 */
#include "db/fem/mesh_links.h"

#include <cstring>
#include <memory>
#include <vector>

#include "db/fem/lbc_usage_cache.h"
#include "db/util/store_status.h"

int32_t dbRecordWalkInit(DbIndexDescriptor* ids, int32_t length, DbRecordIterator* iterator)
{
    // Set before the search, so that an empty index or a failed search leaves a walk that ends at
    // once.
    iterator->current = nullptr;
    iterator->length = length;
    iterator->cursor = DbIndexPosition{-1, 0};
    DbPersistentPtr pointer{};
    const int32_t st = dbIndexFirst(ids, nullptr, &pointer);
    if (st == kDbNotFound) {
        return 0;
    }
    if (st != 0) {
        return st;
    }
    // Copied, since the pointer leads to the index's own last position, which other calls on the
    // index may move.
    iterator->cursor = *dbIndexLastPosition(ids);
    return dbRecordAddress(pointer, length, 0, &iterator->current);
}

int32_t dbRecordById(DbIndexDescriptor* ids, int32_t id, int32_t length, void** address)
{
    *address = nullptr;
    DbPersistentPtr pointer{};
    if (const int32_t st = dbIndexLookup(ids, &id, &pointer); st != 0) {
        return st;
    }
    return dbRecordAddress(pointer, length, 0, address);
}

void* dbRecordWalkNext(DbIndexDescriptor* ids, DbRecordIterator* iterator)
{
    void* current = iterator->current;
    if (current == nullptr) {
        return nullptr;
    }
    iterator->current = nullptr;
    DbPersistentPtr pointer{};
    void* next = nullptr;
    // When the index ends or the next record can't be read, current stays null and the following
    // call ends the walk.
    if (dbIndexNext(ids, &iterator->cursor, nullptr, &pointer) == 0 &&
        dbRecordAddress(pointer, iterator->length, 0, &next) == 0) {
        iterator->current = next;
    }
    return current;
}

int32_t dbGeometryWalkInit(DbIndexDescriptor* geometry, DbGeometryIterator* iterator, int32_t kind, int32_t id)
{
    iterator->key[0] = kind;
    iterator->key[1] = id;
    // Record id 0 makes the search start at the entity's lowest record: for kind 2, geometry id 7
    // the probe (2, 7, 0) finds (2, 7, 31) when 31 is the lowest.
    iterator->key[2] = 0;
    iterator->status = dbIndexSearch(geometry, kDbIndexFirstAtOrAbove, iterator->key, iterator->entry, &iterator->data);
    iterator->cursor = iterator->status == 0 ? *dbIndexLastPosition(geometry) : DbIndexPosition{-1, 0};
    return iterator->status;
}

void* dbGeometryWalkNext(DbIndexDescriptor* geometry, DbGeometryIterator* iterator)
{
    // The index runs on into other entities: after (2, 7, 40) may come (2, 8, 3), which ends this
    // walk.
    if (iterator->status != 0 || iterator->entry[0] != iterator->key[0] || iterator->entry[1] != iterator->key[1]) {
        return nullptr;
    }
    // Kept before the step, which overwrites data with the next entry's pointer.
    const DbPersistentPtr pointer = iterator->data;
    iterator->status = dbIndexNext(geometry, &iterator->cursor, iterator->entry, &iterator->data);
    void* address = nullptr;
    return dbAddressForRead(pointer, &address) == 0 ? address : nullptr;
}

int32_t dbGroupLinkAdd(const DbGroupIndexes& g, int32_t id, bool visible, int32_t groupId, DbPersistentPtr pointer)
{
    // The member key goes in first: when its insert fails, the group index stays untouched.
    const int32_t memberKey[2] = {id, groupId};
    if (const int32_t st = dbIndexInsert(g.memberGroup, memberKey, nullptr); st != 0) {
        return st;
    }
    const int32_t groupKey[2] = {groupId, id};
    return dbIndexInsert(visible ? g.groupMember : g.hiddenGroupMember, groupKey, &pointer);
}

// Each index's keys in one call, so that a run of members landing in one leaf
// goes in at once: the (member, group) keys first, then the (group, member)
// keys of those that went in, visible and hidden apart. The indexes are
// apart, so the links end as member after member would leave them.
void dbGroupLinksAdd(const DbGroupIndexes& g, int32_t count, const DbGroupMember* members, int32_t groupId,
                     int32_t* status)
{
    if (count <= 0) {
        return;
    }
    const auto size = static_cast<size_t>(count);
    // Every slot is written before it is read.
    const auto keys = std::make_unique_for_overwrite<int32_t[]>(2 * size);
    size_t hidden = 0;
    for (size_t i = 0; i < size; ++i) {
        keys[2 * i] = members[i].id;
        keys[2 * i + 1] = groupId;
        hidden += members[i].visible ? 0 : 1;
    }
    // status now holds each member's answer for its first key; the passes below link only members
    // with 0 and leave the other answers alone.
    const bool everyKeyIn = dbIndexInsertMany(g.memberGroup, count, keys.get(), nullptr, status) == 0;
    const auto pointers = std::make_unique_for_overwrite<DbPersistentPtr[]>(size);
    std::vector<int32_t> at, linked;  // only where some members are picked out
    for (const bool visible : {true, false}) {
        if ((visible ? size - hidden : hidden) == 0) {
            continue;
        }
        DbIndexDescriptor* index = visible ? g.groupMember : g.hiddenGroupMember;
        size_t n = 0;
        at.clear();
        if (everyKeyIn && (visible ? hidden == 0 : hidden == size)) {
            // Every member, the usual case: nothing to pick out.
            for (; n < size; ++n) {
                keys[2 * n] = groupId;
                keys[2 * n + 1] = members[n].id;
                pointers[n] = members[n].pointer;
            }
        } else {
            at.reserve(size);
            for (size_t i = 0; i < size; ++i) {
                // Of five members with 1 and 3 hidden, the visible pass packs 0, 2 and 4 into rows
                // 0 to 2, and at becomes {0, 2, 4}, which takes the answers back to their places.
                if (status[i] == 0 && members[i].visible == visible) {
                    keys[2 * n] = groupId;
                    keys[2 * n + 1] = members[i].id;
                    pointers[n] = members[i].pointer;
                    at.push_back(static_cast<int32_t>(i));
                    ++n;
                }
            }
        }
        if (n == 0) {
            continue;
        }
        // Each member's link answers in its own status word: in place when
        // every member is in this call.
        int32_t* answers = status;
        if (n < size) {
            linked.assign(n, 0);
            answers = linked.data();
        }
        // An index whose data is not the size of a pointer goes through single inserts, so each
        // member gets the answer dbGroupLinkAdd would give.
        if (index != nullptr && index->dataLength == static_cast<int32_t>(sizeof(DbPersistentPtr))) {
            dbIndexInsertMany(index, static_cast<int32_t>(n), keys.get(), pointers.get(), answers);
        } else {
            for (size_t k = 0; k < n; ++k) {
                answers[k] = dbIndexInsert(index, &keys[2 * k], &pointers[k]);
            }
        }
        if (n < size) {
            for (size_t k = 0; k < n; ++k) {
                status[at[k]] = linked[k];
            }
        }
    }
}

// Each pass searches afresh from (id, 0), as the key found before is gone. Record 7 in groups 2
// and 5 loses (7, 2) and (2, 7), then (7, 5) and (5, 7); the next search finds another record or
// nothing and ends the loop.
int32_t dbGroupLinksRemove(const DbGroupIndexes& g, int32_t id)
{
    for (;;) {
        const int32_t probe[2] = {id, 0};
        int32_t key[2];
        const int32_t st = dbIndexSearch(g.memberGroup, kDbIndexFirstAtOrAbove, probe, key, nullptr);
        if (st == kDbNotFound || (st == 0 && key[0] != id)) {
            return 0;
        }
        if (st != 0) {
            return st;
        }
        if (const int32_t s2 = dbIndexDelete(g.memberGroup, key); s2 != 0) {
            return s2;
        }
        const int32_t groupKey[2] = {key[1], id};
        // The member key doesn't tell which index holds the link, so the hidden one is tried when
        // the visible delete fails.
        if (dbIndexDelete(g.groupMember, groupKey) != 0) {
            dbIndexDelete(g.hiddenGroupMember, groupKey);
        }
    }
}

int32_t dbGeometryLinkFirst(const DbGeometryIndexes& g, int32_t id, int32_t key[3], void* data)
{
    const int32_t probe[3] = {id, 0, 0};
    if (const int32_t st = dbIndexSearch(g.reverse, kDbIndexFirstAtOrAbove, probe, key, data); st != 0) {
        return st;
    }
    // The search may land on a later record's entry, which key then holds, so key counts only with
    // status 0.
    return key[0] == id ? 0 : kDbNotFound;
}

int32_t dbGeometryLinksRemove(const DbGeometryIndexes& g, int32_t id)
{
    int32_t key[3];
    uint8_t data[16];
    int32_t st = dbGeometryLinkFirst(g, id, key, data);
    if (st == kDbNotFound) {
        DbLbcUsageCacheBuild(0, 0);
        return 0;
    }
    if (st != 0) {
        return st;
    }
    DbLbcUsageCacheBuild(key[1], key[2]);
    while (st == 0) {
        if (const int32_t s2 = dbIndexDelete(g.reverse, key); s2 != 0) {
            return s2;
        }
        const int32_t mirror[3] = {key[1], key[2], id};
        // A mirrored key that is already gone is no error; another failure stops here with the
        // remaining links in place.
        if (const int32_t s2 = dbIndexDelete(g.geometry, mirror); s2 != 0 && s2 != kDbNotFound) {
            return s2;
        }
        st = dbGeometryLinkFirst(g, id, key, data);
    }
    return st == kDbNotFound ? 0 : st;
}
