/*
 * Creates, finds and walks the four kinds of MPC record through the indexes of their classes. A
 * create call allocates the record, fills in its key fields and leaves the class hooks and index
 * entries to enterRecord; a lookup turns a key into a persistent pointer and that into an address.
 * A walk is an init call followed by next calls until null. Its state lies in g_iterations, so a
 * second init of the same kind ends the first walk, while walks of different kinds can overlap.
 */
#include "db/fem/mpc_tables.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "db/fem/element_table.h"
#include "db/fem/mesh_links.h"
#include "db/util/btree_index.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "utilities/output/message_prompt.h"

namespace {

DbIndexDescriptor* index(int32_t classNumber, int32_t i)
{
    return &dbTableClasses()[classNumber].indexes[i];
}

// One running iteration of a kind: its index, probe words that must match,
// address mode, cursor and the entry under it.
struct Iteration {
    int32_t classNumber = 0;
    int32_t indexNumber = 0;
    int32_t probe[4] = {0, 0, 0, 0};
    // Leading key words that must equal the probe: 0 walks the whole index, 1 keeps to one MPC, 2
    // to one sub-MPC of it.
    int32_t matchWords = 0;
    int32_t forWrite = 0;
    // 0 while key and data hold an entry not yet handed out; the initial value makes a next call
    // without an init return null.
    int32_t status = kDbNotFound;
    DbIndexPosition cursor{-1, 0};
    int32_t key[4] = {0, 0, 0, 0};
    DbPersistentPtr data{};
};

struct Iterations {
    Iteration mpcs;
    Iteration termsByMpc;
    Iteration termsBySub;
    Iteration termNodes;
    Iteration subsByMpc;
} g_iterations;

int32_t startIteration(Iteration& it, int32_t classNumber, int32_t indexNumber, const int32_t* probe, int32_t words,
                       int32_t matchWords, int32_t forWrite)
{
    it.classNumber = classNumber;
    it.indexNumber = indexNumber;
    std::memset(it.probe, 0, sizeof it.probe);
    std::memcpy(it.probe, probe, static_cast<size_t>(words) * sizeof(int32_t));
    it.matchWords = matchWords;
    it.forWrite = forWrite;
    DbIndexDescriptor* d = index(classNumber, indexNumber);
    // For the terms of MPC 7 the probe is {7, 0, 0}. The key found may be {7, 1, 1} or, when MPC 7
    // has no terms, {8, 1, 1}, which stepIteration turns away.
    it.status = dbIndexSearch(d, kDbIndexFirstAtOrAbove, it.probe, it.key, &it.data);
    // Copied right after the search, because the position belongs to the index and not to this
    // walk.
    it.cursor = it.status == 0 ? *dbIndexLastPosition(d) : DbIndexPosition{-1, 0};
    if (it.status == 0) {
        // The first record's address is checked now, so that a bad pointer fails the start.
        void* address = nullptr;
        return dbRecordAddress(it.data, 0, forWrite != 0 ? 1 : 0, &address);
    }
    // Finding nothing is no failure of the start; the first next call gives null.
    return 0;
}

// Hands out the entry read earlier and then moves the cursor on, so the walk is one entry ahead of
// the caller. The status of that move is looked at by the next call, which is why the last record
// is still returned.
void* stepIteration(Iteration& it)
{
    if (it.status != 0) {
        return nullptr;
    }
    for (int32_t w = 0; w < it.matchWords; ++w) {
        if (it.key[w] != it.probe[w]) {
            // Ends the walk for good, so further calls go on giving null until a new init.
            it.status = kDbNotFound;
            return nullptr;
        }
    }
    void* address = nullptr;
    if (dbRecordAddress(it.data, 0, it.forWrite != 0 ? 1 : 0, &address) != 0) {
        it.status = kDbNotFound;
        return nullptr;
    }
    it.status = dbIndexNext(index(it.classNumber, it.indexNumber), &it.cursor, it.key, &it.data);
    return address;
}

struct IndexEntry {
    int32_t indexNumber;
    int32_t key[4];
};

// Runs hooks 5 then 4 of the class and enters the record into the given
// indexes in order. A failure takes back the entries made and frees the
// record, so that nothing half-made stays in the store.
int32_t enterRecord(int32_t classNumber, DbPersistentPtr pointer, void* address, const IndexEntry* entries,
                    int32_t count)
{
    const DbClassOps* ops = dbClassOps(classNumber);
    int32_t st = ops->beforeConstruct(classNumber, address);
    if (st == 0) {
        st = ops->afterConstruct(classNumber, address);
    }
    // Counts the entries really inserted, since the break skips the increment. If the second of
    // two inserts fails, made is 1 and entry 0 alone is deleted.
    int32_t made = 0;
    for (; st == 0 && made < count; ++made) {
        DbIndexDescriptor* d = index(classNumber, entries[made].indexNumber);
        // An index without a data part holds bare keys and gets no pointer.
        st = dbIndexInsert(d, entries[made].key, d->dataLength > 0 ? &pointer : nullptr);
        if (st != 0) {
            break;
        }
    }
    if (st != 0) {
        for (int32_t k = made - 1; k >= 0; --k) {
            dbIndexDelete(index(classNumber, entries[k].indexNumber), entries[k].key);
        }
        dbFree(0, pointer);
        return st;
    }
    ++dbTableClasses()[classNumber].recordCount;
    return 0;
}

// Gives the record in both forms a create call needs: the persistent pointer, which goes into the
// indexes, and the typed address, through which the fields are filled.
template <typename Record>
int32_t allocate(int32_t classNumber, DbPersistentPtr* pointer, Record** record)
{
    void* address = nullptr;
    *record = nullptr;
    if (const int32_t st = mDbAllocRecord(classNumber, pointer, &address, 0); st != 0) {
        return st;
    }
    *record = static_cast<Record*>(address);
    return 0;
}

} // namespace

int32_t mDbCreateMpc(int32_t id, DbMpcRecord** record)
{
    DbPersistentPtr pointer{};
    DbMpcRecord* mpc = nullptr;
    if (const int32_t st = allocate(kDbMpcClass, &pointer, &mpc); st != 0) {
        *record = nullptr;
        return st;
    }
    mpc->id = id;
    const IndexEntry entries[] = {{0, {id, 0, 0, 0}}};
    if (const int32_t st = enterRecord(kDbMpcClass, pointer, mpc, entries, 1); st != 0) {
        *record = nullptr;
        return st;
    }
    // Set after the hooks have run, so it overrides whatever they left in the field.
    mpc->visible = 1;
    dbTableClasses()[kDbMpcClass].lastCreatedKey = id;
    const DbElementSwitches& sw = dbElementSwitches();
    // A conflict is reported but not refused: the MPC is already entered and the call still
    // returns 0. The element lookup runs only with both switches on.
    if (sw.checkMpcIds != 0 && sw.warnIdConflicts != 0) {
        DbElementRecord* element = nullptr;
        if (mDbGetElement(id, &element) == 0 && element != nullptr) {
            char text[128];
            std::snprintf(text, sizeof text, "You have created MPC ID %d which conflicts with an element of the same ID",
                          id);
            msgformgo(0, 2, "Warning :", text);
        }
    }
    *record = mpc;
    return 0;
}

int32_t mDbCreateMpcTerm(int32_t mpcId, int32_t subId, int32_t termId, DbMpcTermRecord** record)
{
    DbPersistentPtr pointer{};
    DbMpcTermRecord* term = nullptr;
    if (const int32_t st = allocate(kDbMpcTermClass, &pointer, &term); st != 0) {
        *record = nullptr;
        return st;
    }
    term->mpcId = mpcId;
    term->subId = subId;
    term->termId = termId;
    // The order of the words matters: it keeps the terms of a sub-MPC side by side and ascending,
    // which both term walks and mDbGetMaxTermId rely on.
    const IndexEntry entries[] = {{0, {mpcId, subId, termId, 0}}};
    const int32_t st = enterRecord(kDbMpcTermClass, pointer, term, entries, 1);
    *record = st == 0 ? term : nullptr;
    return st;
}

int32_t mDbCreateMpcTermNode(int32_t mpcId, int32_t subId, int32_t termId, int32_t nodeId,
                             DbMpcTermNodeRecord** record)
{
    DbPersistentPtr pointer{};
    DbMpcTermNodeRecord* node = nullptr;
    if (const int32_t st = allocate(kDbMpcTermNodeClass, &pointer, &node); st != 0) {
        *record = nullptr;
        return st;
    }
    node->mpcId = mpcId;
    node->subId = subId;
    node->termId = termId;
    node->nodeId = nodeId;
    // The same four words in two orders: index 0 keeps the nodes of a term together for
    // mDbInitTermNodes, index 1 keeps together the terms that use a node.
    const IndexEntry entries[] = {{0, {mpcId, subId, termId, nodeId}}, {1, {nodeId, mpcId, subId, termId}}};
    const int32_t st = enterRecord(kDbMpcTermNodeClass, pointer, node, entries, 2);
    *record = st == 0 ? node : nullptr;
    return st;
}

int32_t mDbCreateSubMpc(int32_t mpcId, int32_t subId, DbSubMpcRecord** record)
{
    DbPersistentPtr pointer{};
    DbSubMpcRecord* sub = nullptr;
    if (const int32_t st = allocate(kDbSubMpcClass, &pointer, &sub); st != 0) {
        *record = nullptr;
        return st;
    }
    sub->mpcId = mpcId;
    sub->subId = subId;
    // The "id" key puts the sub-MPC first.
    const IndexEntry entries[] = {{0, {subId, mpcId, 0, 0}}, {1, {mpcId, subId, 0, 0}}};
    const int32_t st = enterRecord(kDbSubMpcClass, pointer, sub, entries, 2);
    *record = st == 0 ? sub : nullptr;
    return st;
}

int32_t mDbAddMpcToGroup(DbPersistentPtr pointer, int32_t groupId)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(pointer, &a); st != 0) {
        return st;
    }
    // The id and the visible flag come from the stored record, so the pointer must refer to an
    // MPC.
    const auto* mpc = static_cast<const DbMpcRecord*>(a);
    const DbGroupIndexes g{index(kDbMpcClass, 1), index(kDbMpcClass, 2), index(kDbMpcClass, 3)};
    return dbGroupLinkAdd(g, mpc->id, mpc->visible != 0, groupId, pointer);
}

int32_t mDbLookupMpcKeyId(int32_t id, DbPersistentPtr* pointer)
{
    return dbIndexLookup(index(kDbMpcClass, 0), &id, pointer);
}

// Goes from id to persistent pointer to address; the output stays null unless both steps succeed.
int32_t mDbGetMpc(int32_t id, DbMpcRecord** address, int32_t forWrite)
{
    *address = nullptr;
    DbPersistentPtr pointer{};
    if (const int32_t st = mDbLookupMpcKeyId(id, &pointer); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbRecordAddress(pointer, sizeof(DbMpcRecord), forWrite != 0 ? 1 : 0, &a); st != 0) {
        return st;
    }
    *address = static_cast<DbMpcRecord*>(a);
    return 0;
}

// Reads the last key of the id index instead of walking the MPCs; gives 0 when there is none.
int32_t mDbGetMaxMpcId()
{
    int32_t id = 0;
    if (dbIndexLast(index(kDbMpcClass, 0), &id, nullptr) != 0) {
        return 0;
    }
    return id;
}

int32_t mDbGetMaxTermId(int32_t mpcId, int32_t subId)
{
    // The last key at or below (mpc, sub, largest): the sub-MPC's last term
    // when the key found is the sub-MPC's.
    const int32_t probe[4] = {mpcId, subId, INT32_MAX, INT32_MAX};
    // For MPC 7, sub-MPC 2 with terms 1 to 3, the key found is {7, 2, 3} and the result 3. Without
    // terms it may be {7, 1, 9}, whose sub-MPC differs, so the result is 0.
    int32_t key[4] = {0, 0, 0, 0};
    if (dbIndexSearch(index(kDbMpcTermClass, 0), kDbIndexLastAtOrBelow, probe, key, nullptr) != 0) return 0;
    return key[0] == mpcId && key[1] == subId ? key[2] : 0;
}

int32_t mDbGetSubMpc(int32_t subId, int32_t mpcId, DbSubMpcRecord** address, int32_t forWrite)
{
    *address = nullptr;
    // Index 0 has the sub-MPC id first; with the words swapped, another record or none would be
    // found.
    const int32_t key[2] = {subId, mpcId};
    DbPersistentPtr pointer{};
    if (const int32_t st = dbIndexLookup(index(kDbSubMpcClass, 0), key, &pointer); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbRecordAddress(pointer, sizeof(DbSubMpcRecord), forWrite != 0 ? 1 : 0, &a); st != 0) {
        return st;
    }
    *address = static_cast<DbSubMpcRecord*>(a);
    return 0;
}

int32_t mDbInitMpcs(int32_t forWrite)
{
    // No word has to match, so the walk begins at the first id at or above 0 and runs to the end
    // of the index.
    const int32_t probe[1] = {0};
    return startIteration(g_iterations.mpcs, kDbMpcClass, 0, probe, 1, 0, forWrite);
}

DbMpcRecord* mDbNextMpc()
{
    return static_cast<DbMpcRecord*>(stepIteration(g_iterations.mpcs));
}

int32_t mDbInitTermsByMpc(int32_t mpcId, int32_t forWrite)
{
    const int32_t probe[3] = {mpcId, 0, 0};
    return startIteration(g_iterations.termsByMpc, kDbMpcTermClass, 0, probe, 3, 1, forWrite);
}

DbMpcTermRecord* mDbNextTermByMpc()
{
    return static_cast<DbMpcTermRecord*>(stepIteration(g_iterations.termsByMpc));
}

// Walks the same index as mDbInitTermsByMpc but keeps its own state, so the two do not disturb
// each other.
int32_t mDbInitTermsBySubMpc(int32_t mpcId, int32_t subId, int32_t forWrite)
{
    const int32_t probe[3] = {mpcId, subId, 0};
    return startIteration(g_iterations.termsBySub, kDbMpcTermClass, 0, probe, 3, 2, forWrite);
}

DbMpcTermRecord* mDbNextTermBySubMpc()
{
    return static_cast<DbMpcTermRecord*>(stepIteration(g_iterations.termsBySub));
}

// Only the MPC has to match, so the nodes of all its terms come in turn, and within a term by node
// id, not by position.
int32_t mDbInitTermNodes(int32_t mpcId, int32_t forWrite)
{
    const int32_t probe[4] = {mpcId, 0, 0, 0};
    return startIteration(g_iterations.termNodes, kDbMpcTermNodeClass, 0, probe, 4, 1, forWrite);
}

DbMpcTermNodeRecord* mDbNextTermNode()
{
    return static_cast<DbMpcTermNodeRecord*>(stepIteration(g_iterations.termNodes));
}

int32_t mDbInitSubMpcsByMpc(int32_t mpcId, int32_t forWrite)
{
    // Index 1 starts with the MPC id, which keeps its sub-MPCs together; index 0 would scatter
    // them.
    const int32_t probe[2] = {mpcId, 0};
    return startIteration(g_iterations.subsByMpc, kDbSubMpcClass, 1, probe, 2, 1, forWrite);
}

DbSubMpcRecord* mDbNextSubMpcByMpc()
{
    return static_cast<DbSubMpcRecord*>(stepIteration(g_iterations.subsByMpc));
}
