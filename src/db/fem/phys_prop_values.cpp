/*
 * Stores element-property values as records reached through two indexes, one keyed by region and
 * word, the other by node, region and word for records that name a node. Creation writes the
 * record first and then its index entries; lookup, counting and the walk go through the region
 * index. The walk keeps its state in the one shared g_iteration, so mDbInitPhysPropValues must
 * come before mDbNextPhysPropValue, and a second start replaces the first walk.
 */
#include "db/fem/phys_prop_values.h"

#include <climits>
#include <cstring>

#include "db/fem/mesh_status.h"
#include "db/util/btree_index.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"

namespace {

DbIndexDescriptor* regionIndex()
{
    return &dbTableClasses()[kDbPhysPropValueClass].indexes[0];
}

DbIndexDescriptor* nodeIndex()
{
    return &dbTableClasses()[kDbPhysPropValueClass].indexes[1];
}

// The word id used in probes: a search for {region, -32768} lands on the region's first entry as
// long as no word id is lower.
constexpr int32_t kFirstWord = SHRT_MIN;

struct Iteration {
    int32_t status = kDbNotFound;
    DbIndexPosition cursor{-1, 0};
    int32_t key[2] = {0, 0};
    DbPersistentPtr data{};
} g_iteration;

} // namespace

// The record is filled before any index names it, and given back when an
// entry cannot be made, so that no index ever names an empty or freed record.
int32_t mDbCreatePhysPropValue(const PhysPropValueRecord* image)
{
    DbPersistentPtr pointer{};
    void* address = nullptr;
    if (const int32_t st = mDbAllocRecord(kDbPhysPropValueClass, &pointer, &address, 0); st != 0) {
        return st;
    }
    std::memcpy(address, image, sizeof *image);
    const int32_t regionKey[2] = {image->regionId, image->wordId};
    if (const int32_t st = dbIndexInsert(regionIndex(), regionKey, &pointer); st != 0) {
        dbFree(0, pointer);
        return st;
    }
    if (image->nodeId != 0) {
        const int32_t nodeKey[3] = {image->nodeId, image->regionId, image->wordId};
        if (const int32_t st = dbIndexInsert(nodeIndex(), nodeKey, &pointer); st != 0) {
            dbIndexDelete(regionIndex(), regionKey);
            dbFree(0, pointer);
            return st;
        }
    }
    ++dbTableClasses()[kDbPhysPropValueClass].recordCount;
    return 0;
}

int32_t mDbGetPhysPropValue(int32_t regionId, int32_t wordId, const PhysPropValueRecord** address)
{
    *address = nullptr;
    const int32_t key[2] = {regionId, wordId};
    DbPersistentPtr pointer{};
    if (dbIndexLookup(regionIndex(), key, &pointer) != 0) {
        return kDbPhysPropValueMissing;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(pointer, &a); st != 0) {
        return st;
    }
    *address = static_cast<const PhysPropValueRecord*>(a);
    return 0;
}

int32_t mDbCountPhysPropValues(int32_t regionId, int32_t* count)
{
    *count = 0;
    const int32_t probe[2] = {regionId, kFirstWord};
    int32_t key[2];
    int32_t st = dbIndexSearch(regionIndex(), kDbIndexFirstAtOrAbove, probe, key, nullptr);
    DbIndexPosition cursor = st == 0 ? *dbIndexLastPosition(regionIndex()) : DbIndexPosition{-1, 0};
    // The search may land on a later region: with only regions 3 and 7 stored, a count for 5 gets
    // key 7 and stays 0.
    while (st == 0 && key[0] == regionId) {
        ++*count;
        st = dbIndexNext(regionIndex(), &cursor, key, nullptr);
    }
    // Running off the end of the index is the normal end for the last region, not a failure.
    return st == 0 || st == kDbNotFound ? 0 : st;
}

int32_t mDbInitPhysPropValues(int32_t regionId)
{
    const int32_t probe[2] = {regionId, kFirstWord};
    Iteration& it = g_iteration;
    it.status = dbIndexSearch(regionIndex(), kDbIndexFirstAtOrAbove, probe, it.key, &it.data);
    it.cursor = it.status == 0 ? *dbIndexLastPosition(regionIndex()) : DbIndexPosition{-1, 0};
    return it.status;
}

const PhysPropValueRecord* mDbNextPhysPropValue(int32_t regionId)
{
    Iteration& it = g_iteration;
    if (it.status != 0 || it.key[0] != regionId) {
        return nullptr;
    }
    void* a = nullptr;
    if (dbAddressForRead(it.data, &a) != 0) {
        it.status = kDbNotFound;
        return nullptr;
    }
    // Steps ahead before returning, so key and data already describe the following entry. After
    // the region's last value the key shows another region, and the next call returns null.
    it.status = dbIndexNext(regionIndex(), &it.cursor, it.key, &it.data);
    return static_cast<const PhysPropValueRecord*>(a);
}
