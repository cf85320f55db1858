#pragma once
// What the node and element tables share: walks in id order and by geometry
// entity, and the mirrored group and geometry links.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"

// Walk of an "id" index whose data is the record's pointer.
struct DbRecordIterator {
    DbIndexPosition cursor;
    void* current;
    int32_t length;  // bytes each record must hold
};
int32_t dbRecordWalkInit(DbIndexDescriptor* ids, int32_t length, DbRecordIterator* iterator);
// The address of the record with this id in an "id" index, for reading,
// holding at least length bytes; null with the lookup's status when there
// is none.
int32_t dbRecordById(DbIndexDescriptor* ids, int32_t id, int32_t length, void** address);
void* dbRecordWalkNext(DbIndexDescriptor* ids, DbRecordIterator* iterator);

// Walk of a "geometry" index (kind, geometry id, record id) -> pointer.
struct DbGeometryIterator {
    int32_t key[3];           // kind, geometry id, 0
    int32_t status;           // of the last index step
    DbIndexPosition cursor;
    int32_t entry[3];         // the entry under the cursor and its data
    DbPersistentPtr data;
};
int32_t dbGeometryWalkInit(DbIndexDescriptor* geometry, DbGeometryIterator* iterator, int32_t kind, int32_t id);
void* dbGeometryWalkNext(DbIndexDescriptor* geometry, DbGeometryIterator* iterator);

// Group links: (id, group) in memberGroup, (group, id) -> pointer in the
// visible or hidden index.
struct DbGroupIndexes {
    DbIndexDescriptor* memberGroup;
    DbIndexDescriptor* groupMember;
    DbIndexDescriptor* hiddenGroupMember;
};
int32_t dbGroupLinkAdd(const DbGroupIndexes& g, int32_t id, bool visible, int32_t groupId, DbPersistentPtr pointer);
int32_t dbGroupLinksRemove(const DbGroupIndexes& g, int32_t id);
// The links of count members, as dbGroupLinkAdd for each in turn makes
// them; status[i] what the call for member i answers.
struct DbGroupMember {
    int32_t id;
    bool visible;
    DbPersistentPtr pointer;
};
void dbGroupLinksAdd(const DbGroupIndexes& g, int32_t count, const DbGroupMember* members, int32_t groupId,
                     int32_t* status);
// The same of records (with id and visible words) read through their
// pointers: a pointer that cannot be read answers the read's status.
template <typename Record>
void dbGroupLinksAddRecords(const DbGroupIndexes& g, int32_t count, const DbPersistentPtr* pointers, int32_t groupId,
                            int32_t* status)
{
    std::vector<DbGroupMember> members;
    members.reserve(static_cast<size_t>(std::max(count, 0)));
    bool unread = false;
    for (int32_t i = 0; i < count; ++i) {
        void* a = nullptr;
        if ((status[i] = dbAddressForRead(pointers[i], &a)) == 0) {
            const auto* record = static_cast<const Record*>(a);
            members.push_back({record->id, record->visible != 0, pointers[i]});
        } else {
            unread = true;
        }
    }
    if (!unread) {
        dbGroupLinksAdd(g, count, members.data(), groupId, status);
        return;
    }
    std::vector<int32_t> at;
    for (int32_t i = 0; i < count; ++i) {
        if (status[i] == 0) {
            at.push_back(i);
        }
    }
    std::vector<int32_t> linked(members.size(), 0);
    dbGroupLinksAdd(g, static_cast<int32_t>(members.size()), members.data(), groupId, linked.data());
    for (size_t k = 0; k < at.size(); ++k) {
        status[at[k]] = linked[k];
    }
}

// Geometry links: (kind, geometry id, id) in geometry, (id, kind, geometry
// id) in the reverse index, whose data (dataLength bytes) goes to data.
struct DbGeometryIndexes {
    DbIndexDescriptor* geometry;
    DbIndexDescriptor* reverse;
};
// The record's first association; 13000213 when it has none.
int32_t dbGeometryLinkFirst(const DbGeometryIndexes& g, int32_t id, int32_t key[3], void* data);
// Removes every association of one record, refreshing the loads on its first entity first.
int32_t dbGeometryLinksRemove(const DbGeometryIndexes& g, int32_t id);
