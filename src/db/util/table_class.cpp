/*
 * Holds the fixed description of the record classes, with their record sizes and indexes, and the
 * operations run on their records. The spec table is turned into class blocks twice: into the live
 * copy, whose counts, largest ids and index roots change as records come and go, and into a
 * constant template that keeps the starting state. dbClassIndex finds an index of the live copy by
 * name, and mDbAllocRecord takes zeroed records from heap 0. dbClassOps gives the functions for a
 * class, with id-only versions for classes 6 and 7 and those of dbGeometryClassOps laid over them.
 */
#include "db/util/table_class.h"

#include <cstring>
#include <vector>

#include "db/geometry/geometry_class_ops.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"

namespace {

// In the table below, kinds 0 to 3 go with keys of 4, 8, 12 and 16 bytes, while kind 5 comes with
// several lengths. A dataLength of 0 means that the entry is the key alone.
struct IndexSpec {
    const char* name;
    int32_t keyKind;
    int32_t keyLength;
    int32_t dataLength;
};

struct ClassSpec {
    int32_t recordSize;
    std::vector<IndexSpec> indexes;
};

// The class block this build starts from, class by class.
const std::vector<ClassSpec>& classSpecs()
{
    // A row's position is its class number, so rows must not be moved or left out, and each number
    // below kDbClassCount needs one. The first index of classes 6 and 7 must stay the id index,
    // since idOnlyConstruct and idOnlyDestruct use it by position.
    static const std::vector<ClassSpec> specs = {
        /* 0 point */ {40, {{"id", 0, 4, 8}, {"label", 1, 8, 8}, {"xyz", 4, 8, 8}, {"point_group", 1, 8, 0},
                            {"group_point", 1, 8, 4}}},
        /* 1 curve */ {68, {{"id", 0, 4, 8}, {"label", 1, 8, 8}, {"curve_group", 1, 8, 0}, {"group_curve", 1, 8, 4}}},
        /* 2 surface */
        {68, {{"id", 0, 4, 8}, {"label", 1, 8, 8}, {"surface_group", 1, 8, 0}, {"group_surface", 1, 8, 4}}},
        /* 3 solid */ {56, {{"id", 0, 4, 8}, {"label", 1, 8, 8}, {"solid_group", 1, 8, 0}, {"group_solid", 1, 8, 4}}},
        /* 4 CAD model */ {1060, {{"id", 0, 4, 8}}},
        /* 5 CAD model tag */
        {284,
         {{"id", 0, 4, 8},
          {"model_id_tag_id", 1, 8, 8},
          {"model_id_model_tag_tag_id", 2, 12, 0},
          {"model_tag_id_entity_id", 2, 12, 0},
          {"entity_id_model_tag_id", 2, 12, 0}}},
        /* 6 */ {100, {{"id", 0, 4, 8}}},
        /* 7 */ {100, {{"id", 0, 4, 8}}},
        /* 8 */ {112, {{"id", 0, 4, 8}, {"info", 3, 16, 8}}},
        /* 9 */ {88, {{"id", 0, 4, 8}}},
        /* 10 */ {108, {{"id", 1, 8, 8}, {"entity", 2, 12, 8}}},
        /* 11 */ {16, {{"id", 0, 4, 8}, {"lbc", 1, 8, 8}}},
        /* 12 */ {120, {{"id", 1, 8, 8}, {"entity", 2, 12, 8}}},
        /* 13 LBC id counter */ {64, {{"id", 0, 4, 8}}},
        /* 14 */ {0, {{"lbc_marker_in_marker", 1, 8, 0}}},
        /* 15 */ {104, {{"lbc_variable", 1, 8, 8}}},
        /* 16 */ {24, {{"lbc", 1, 8, 8}, {"entity", 2, 12, 8}}},
        /* 17 */ {36, {{"lbc", 1, 8, 8}, {"entity", 2, 12, 8}}},
        /* 18 */ {44, {{"lbc", 1, 8, 8}, {"region", 1, 8, 8}}},
        /* 19 */ {16, {{"lbc", 1, 8, 8}}},
        /* 20 */ {40, {{"lbc", 1, 8, 8}}},
        /* 21 entity association */ {0, {{"id", 3, 16, 8}, {"entity", 3, 16, 8}}},
        /* 22 hard geometry */
        {0,
         {{"id", 0, 4, 8},
          {"label", 1, 8, 8},
          {"entity-id", 2, 12, 8},
          {"id-entity", 2, 12, 8},
          {"entity-hardgeom", 3, 16, 16},
          {"hardgeom-entity", 3, 16, 0}}},
        /* 23 */ {104, {{"id", 0, 4, 8}, {"name", 5, 80, 8}}},
        /* 24 node */
        {64,
         {{"id", 0, 4, 8},
          {"geometry", 2, 12, 8},
          {"node_group", 1, 8, 0},
          {"group_node", 1, 8, 8},
          {"hidden_group_node", 1, 8, 8},
          {"geo_node_index", 2, 12, 12},
          {"node_analysis_ids", 0, 4, 8}}},
        /* 25 element */
        {44,
         {{"id", 0, 4, 8},
          {"geometry", 2, 12, 8},
          {"element_group", 1, 8, 0},
          {"group_element", 1, 8, 8},
          {"hidden_group_element", 1, 8, 8},
          {"geo_element_index", 2, 12, 0}}},
        /* 26 */ {1024, {{"id", 0, 4, 8}, {"name", 5, 80, 8}}},
        /* 27 plane */ {28, {{"id", 0, 4, 8}, {"label", 1, 8, 8}, {"plane_group", 1, 8, 0}, {"group_plane", 1, 8, 4}}},
        /* 28 vector */
        {28, {{"id", 0, 4, 8}, {"label", 1, 8, 8}, {"vector_group", 1, 8, 0}, {"group_vector", 1, 8, 4}}},
        /* 29 MPC */
        {32, {{"id", 0, 4, 8}, {"mpc_group", 1, 8, 0}, {"group_mpc", 1, 8, 8}, {"hidden_group_mpc", 1, 8, 8}}},
        /* 30 MPC term */ {40, {{"id", 2, 12, 8}}},
        /* 31 */ {0, {{"id", 3, 16, 8}, {"dof", 3, 16, 8}}},
        /* 32 MPC term node */ {28, {{"id", 3, 16, 8}, {"mpc_node", 3, 16, 8}}},
        /* 33 */ {4, {{"id", 0, 4, 8}, {"name", 5, 4, 8}}},
        /* 34 sub-MPC */ {8, {{"id", 1, 8, 8}, {"mpc", 1, 8, 8}}},
        /* 35 */ {4, {{"id", 2, 12, 8}}},
        /* 36 */ {88, {{"id", 0, 4, 8}}},
        /* 37 element field value */ {24, {{"id", 1, 8, 8}, {"elem_id", 2, 12, 8}, {"elem_nid", 1, 8, 8}}},
        /* 38 node field value */ {12, {{"id", 1, 8, 8}, {"node_id", 1, 8, 8}}},
        /* 39 element-property value */ {80, {{"region_id", 1, 8, 8}, {"node_id", 2, 12, 8}}},
        /* 40 */ {48, {{"desvar_index", 1, 8, 8}}},
        /* 41 */ {140, {{"id", 0, 4, 8}, {"studyid,id", 1, 8, 8}}},
        /* 42 */ {128, {{"name", 5, 32, 8}}},
    };
    return specs;
}

std::vector<DbTableClass> buildTemplate()
{
    std::vector<DbTableClass> classes(kDbClassCount);
    const auto& specs = classSpecs();
    for (int32_t c = 0; c < kDbClassCount; ++c) {
        DbTableClass& cls = classes[c];
        std::memset(&cls, 0, sizeof cls);
        cls.classNumber = c;
        // The -1 means not known yet and makes the first call of largestId read the index; a 0
        // would be taken for a known value.
        cls.largestId = -1;
        cls.largestLabel = -1;
        cls.recordSize = specs[c].recordSize;
        cls.indexCount = static_cast<int32_t>(specs[c].indexes.size());
        for (int32_t i = 0; i < cls.indexCount; ++i) {
            const IndexSpec& s = specs[c].indexes[i];
            DbIndexDescriptor& d = cls.indexes[i];
            std::strncpy(d.name, s.name, sizeof d.name - 1);
            d.storageKind = kDbIndexPersistent;
            d.root = -1;
            d.keyKind = s.keyKind;
            d.keyLength = s.keyLength;
            d.dataLength = s.dataLength;
            d.notFoundStatus = kDbNotFound;
            d.duplicateStatus = kDbDuplicateKey;
            d.cursorNode = -1;
            d.lastInsertNode = -1;
            d.rightmostLeaf = -1;
            dbIndexSetCompare(&d);
        }
    }
    return classes;
}

struct Classes {
    std::vector<DbTableClass> live = buildTemplate();
} g_classes;

// Built apart from the live copy, so changes to that one never reach it.
const std::vector<DbTableClass>& templateClasses()
{
    static const std::vector<DbTableClass> t = buildTemplate();
    return t;
}

// Largest id of a class: the cache, else the last key of its first index.
int32_t largestId(DbTableClass& cls, int32_t* id)
{
    // An empty index counts as 0, so the first id given is 1; an index ending at 7 leads to 8. The
    // result stays cached and idOnlyDestruct does not lower it, so a deleted highest id is not
    // given again while the cache lasts.
    if (cls.largestId == -1) {
        // Room for a key of 16 bytes with the id as its first field; the first index of cls must
        // not have a longer key.
        int32_t key[4] = {0, 0, 0, 0};
        const int32_t st = dbIndexLast(&cls.indexes[0], key, nullptr);
        if (st == kDbNotFound) {
            key[0] = 0;
        } else if (st != 0) {
            return st;
        }
        cls.largestId = key[0];
    }
    *id = cls.largestId;
    return 0;
}

// countOrSize is passed on as a size in bytes, with 0 for the class's record size; the address is
// dropped, as the caller gets only the pointer.
int32_t defaultAllocate(int32_t classNumber, int32_t countOrSize, DbPersistentPtr* pointer)
{
    void* address = nullptr;
    return mDbAllocRecord(classNumber, pointer, &address, countOrSize);
}

// Classes 6 and 7: a plain heap block of the given size, not zeroed.
int32_t plainAllocate(int32_t, int32_t size, DbPersistentPtr* pointer)
{
    // Here 0 does not stand for the class's record size: it would give the minimum block of 32,
    // with 24 bytes for the record.
    return dbMalloc(0, size, pointer);
}

int32_t plainDeallocate(int32_t, DbPersistentPtr* pointer)
{
    return dbFree(0, *pointer);
}

// Classes 6 and 7 enter the id only; the caller keeps it in the record.
int32_t idOnlyConstruct(int32_t classNumber, DbPersistentPtr* pointer)
{
    DbTableClass& cls = dbTableClasses()[classNumber];
    int32_t id = 0;
    if (const int32_t st = largestId(cls, &id); st != 0) {
        return st;
    }
    ++id;
    if (const int32_t st = dbIndexInsert(&cls.indexes[0], &id, pointer); st != 0) {
        return st;
    }
    // Count and cache move only after the insert has succeeded, so a failure leaves the count as
    // it was. Afterwards largestId is the id just given, which the caller must store at byte 88,
    // where idOnlyDestruct reads it.
    ++cls.recordCount;
    cls.largestId = id;
    return 0;
}

// Takes out the index entry only and leaves the block to plainDeallocate. The id is read from the
// record, so this must run while the record is still allocated.
int32_t idOnlyDestruct(int32_t classNumber, DbPersistentPtr* pointer)
{
    DbTableClass& cls = dbTableClasses()[classNumber];
    void* address = nullptr;
    if (const int32_t st = dbAddressForRead(*pointer, &address); st != 0) {
        return st;
    }
    int32_t id = 0;
    std::memcpy(&id, static_cast<uint8_t*>(address) + 88, 4);
    const int32_t st = dbIndexDelete(&cls.indexes[0], &id);
    if (st == 0) {
        --cls.recordCount;
    }
    return st;
}

int32_t noRecordOp(int32_t, DbPersistentPtr*)
{
    return 0;
}

int32_t noHook(int32_t, void*)
{
    return 0;
}

// Reports success and leaves the pointer as the caller set it, so there is no new record to
// address.
int32_t noAllocate(int32_t, int32_t, DbPersistentPtr*)
{
    return 0;
}

std::vector<DbClassOps> buildOps()
{
    const DbClassOps defaults{defaultAllocate, noRecordOp, noRecordOp, noRecordOp, noHook,
                              noHook,          noHook,     noHook,     noHook,     noHook};
    std::vector<DbClassOps> ops(kDbClassCount, defaults);
    for (int32_t c : {6, 7}) {
        ops[c].allocate = plainAllocate;
        ops[c].construct = idOnlyConstruct;
        ops[c].destruct = idOnlyDestruct;
        ops[c].deallocate = plainDeallocate;
    }
    ops[21].allocate = noAllocate;
    // Comes last, so that whatever it sets replaces the entries made above.
    dbGeometryClassOps(ops.data());
    return ops;
}

} // namespace

DbTableClass* dbTableClasses()
{
    return g_classes.live.data();
}

const DbTableClass* dbTableClassTemplate()
{
    return templateClasses().data();
}

DbIndexDescriptor* dbClassIndex(int32_t classNumber, const char* name)
{
    if (classNumber < 0 || classNumber >= kDbClassCount || name == nullptr) {
        return nullptr;
    }
    DbTableClass& cls = dbTableClasses()[classNumber];
    // The second bound keeps the search inside the array even when indexCount is larger.
    for (int32_t i = 0; i < cls.indexCount && i < kDbMaxClassIndexes; ++i) {
        if (std::strncmp(cls.indexes[i].name, name, sizeof cls.indexes[i].name) == 0) {
            return &cls.indexes[i];
        }
    }
    return nullptr;
}

int32_t mDbAllocRecord(int32_t classNumber, DbPersistentPtr* pointer, void** address, int32_t size)
{
    if (classNumber < 0 || classNumber >= kDbClassCount) {
        return kDbBadSegment;
    }
    if (size == 0) {
        size = dbTableClasses()[classNumber].recordSize;
    }
    if (const int32_t st = dbMalloc(0, size, pointer); st != 0) {
        return st;
    }
    if (const int32_t st = dbAddressForWrite(*pointer, address); st != 0) {
        return st;
    }
    // Clears the bytes asked for, not the whole block. A class 25 record has 44 bytes: blockLength
    // gives 56, of which 48 follow the header, and the last 4 keep what was there.
    std::memset(*address, 0, size);
    return 0;
}

const DbClassOps* dbClassOps(int32_t classNumber)
{
    static const std::vector<DbClassOps> ops = buildOps();
    if (classNumber < 0 || classNumber >= kDbClassCount) {
        return nullptr;
    }
    return &ops[classNumber];
}
