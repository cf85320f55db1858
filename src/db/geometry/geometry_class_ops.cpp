/*
 * Supplies the handlers that allocate, construct, destruct and deallocate geometry records, and
 * enters them in a table indexed by class number. Allocating makes the record and its lists;
 * constructing numbers the record and enters it in its indexes; destructing takes those entries
 * out again, and deallocating frees the storage. Labelled classes share one set of handlers driven
 * by a layout table, while CAD models, their tags and class 8 have their own. The handlers share
 * the counts and largest keys cached in each class's table, and dbDestroyRecord runs the last two
 * stages in order.
 */
#include "db/geometry/geometry_class_ops.h"

#include <initializer_list>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/embedded_assoc.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/geometry_triggers.h"
#include "db/geometry/point_xyz_index.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "sgm/db/stored_blobs.h"

namespace {

using namespace geomrec;

// A list named by a record: its entry count is the Allocate count (countOffset
// -1) or a word of the record.
struct ListSlot {
    // Byte offset of the count within the record, or -1 to use the count passed to Allocate.
    int32_t countOffset;
    int32_t itemSize;
    int32_t pointerOffset;
};

// Chooses what enterShape does: PointXyz enters the coordinates in the xyz index, BlobWalk records
// the entities a blob refers to, BlockResolves requires only that the block can be addressed, and
// Plain does nothing.
enum class Shape { PointXyz, BlobWalk, BlockResolves, Plain };

// What sets one labelled class apart: its record, its lists and what
// Construct does with the block the record names first.
struct RecordLayout {
    const GeomTable* table;
    int32_t recordSize;  // 0: the Allocate size plus 24 bytes
    ListSlot lists[3];
    int32_t listCount;
    Shape shape;
    int32_t blockOffset;
    int32_t assocKind;  // kind of the blob's owner in the entity associations
};

// In each entry that has lists, the first one takes its length from Allocate and the later ones
// from words of the record, so those words must be filled in before the lists are allocated.
constexpr RecordLayout kLayouts[] = {
    {&geom::kPoint, 40, {{-1, 4, kPointBlob}, {kPointCurveCount, 4, kPointCurves}, {}}, 2, Shape::PointXyz,
     kPointBlob, 0},
    {&geom::kCurve,
     68,
     {{-1, 4, kCurveBlob}, {kCurvePointCount, 4, kCurvePoints}, {kCurveSurfaceCount, 4, kCurveSurfaces}},
     3,
     Shape::BlobWalk,
     kCurveBlob,
     1},
    {&geom::kSurface,
     68,
     {{-1, 4, kSurfaceBlob},
      {kSurfaceEdgeCount, kEdgeEntrySize, kSurfaceEdges},
      {kSurfaceSolidCount, 4, kSurfaceSolids}},
     3,
     Shape::BlobWalk,
     kSurfaceBlob,
     2},
    {&geom::kSolid, 56, {{-1, 4, kSolidBlob}, {kSolidFaceCount, kEdgeEntrySize, kSolidFaces}, {}}, 2, Shape::BlobWalk,
     kSolidBlob, 3},
    {&geom::kPlane, 28, {{-1, 4, kPlanarBlock}, {}, {}}, 1, Shape::BlockResolves, kPlanarBlock, 0},
    {&geom::kVector, 28, {{-1, 4, kPlanarBlock}, {}, {}}, 1, Shape::BlockResolves, kPlanarBlock, 0},
    {&geom::kHardGeom, 0, {}, 0, Shape::Plain, 0, 0},
};

const RecordLayout& layoutOf(int32_t classNumber)
{
    for (const RecordLayout& l : kLayouts) {
        if (l.table->classNumber == classNumber) {
            return l;
        }
    }
    return kLayouts[0];  // never reached: only the classes above are bound
}

bool isHardGeom(const RecordLayout& l)
{
    return l.table->classNumber == geom::kHardGeom.classNumber;
}

const DbClassOps& opsOf(int32_t classNumber)
{
    return *dbClassOps(classNumber);
}

// Gives a new record the id above the class's largest (an empty class
// starts at 1) and counts it; the record's word 0 takes the id unless null.
int32_t numberRecord(const GeomTable& t, void* record, int32_t* id)
{
    // An empty class reports kDbNotFound, which becomes 0 here so that the increment below gives
    // id 1; with a largest id of 41 the new record gets 42.
    if (const int32_t st = geom::maxId(t, id); st == kDbNotFound) {
        *id = 0;
    } else if (st != 0) {
        return st;
    }
    ++*id;
    DbTableClass& cls = geom::tableClass(t);
    ++cls.recordCount;
    cls.largestId = *id;
    // Class 8 passes null, so its word 0 is left alone.
    if (record != nullptr) {
        setWord(record, kId, *id);
    }
    return 0;
}

// Reads a record about to be destroyed and asks its before-destruct hook; a
// refusal leaves the record untouched.
int32_t beginDestruct(int32_t classNumber, const DbPersistentPtr* pointer, void** address)
{
    if (const int32_t st = dbAddressForRead(*pointer, address); st != 0) {
        return st;
    }
    return opsOf(classNumber).beforeDestruct(classNumber, *address);
}

// Allocates the lists of a record whose counts are known; each list is a
// zero-filled heap-0 block named in the record.
int32_t allocateLists(const ListSlot* lists, int32_t listCount, int32_t n, DbPersistentPtr record)
{
    for (int32_t i = 0; i < listCount; ++i) {
        void* a = nullptr;
        if (const int32_t st = dbAddressForWrite(record, &a); st != 0) {
            return st;
        }
        // For a curve allocated with count 10, the blob takes 10 * 4 = 40 bytes, while the points
        // list takes 4 bytes times the count word in the record.
        const int32_t count = lists[i].countOffset < 0 ? n : word(a, lists[i].countOffset);
        DbPersistentPtr list{};
        void* la = nullptr;
        if (const int32_t st = mDbAllocRecord(0, &list, &la, count * lists[i].itemSize); st != 0) {
            return st;
        }
        // The record is resolved again after the list has been allocated, so the pointer is stored
        // through a fresh address and not one kept across the allocation.
        if (const int32_t st = dbAddressForWrite(record, &a); st != 0) {
            return st;
        }
        setPointer(a, lists[i].pointerOffset, list);
    }
    return 0;
}

// Frees the lists before the record, because the record holds the only pointers used to find them.
// Unset pointers are skipped, so a record whose lists were not yet allocated can be freed too.
int32_t freeLists(const ListSlot* lists, int32_t listCount, DbPersistentPtr record)
{
    for (int32_t i = 0; i < listCount; ++i) {
        void* a = nullptr;
        if (const int32_t st = dbAddressForRead(record, &a); st != 0) {
            return st;
        }
        const DbPersistentPtr list = pointerAt(a, lists[i].pointerOffset);
        if (isSet(list)) {
            if (const int32_t st = dbFree(0, list); st != 0) {
                return st;
            }
        }
    }
    return dbFree(0, record);
}

// Works in two calls for a class with lists: count 0 makes the bare record and sets *pointer,
// then, once the caller has filled in the list counts, a nonzero count makes the lists for that
// record. The second call reads *pointer, so it must still name the record from the first.
int32_t labelledAllocate(int32_t classNumber, int32_t count, DbPersistentPtr* pointer)
{
    const RecordLayout& l = layoutOf(classNumber);
    void* a = nullptr;
    // A class without a fixed size needs one call, where count is the number of bytes beyond the
    // 24 fixed ones: 100 gives a 124-byte record.
    if (l.recordSize == 0) {
        return mDbAllocRecord(classNumber, pointer, &a, count + 24);
    }
    if (count == 0) {
        return mDbAllocRecord(classNumber, pointer, &a, l.recordSize);
    }
    return allocateLists(l.lists, l.listCount, count, *pointer);
}

// Enters a new record's associations from the block it names first.
int32_t enterShape(const RecordLayout& l, int32_t id, const void* record, const DbPersistentPtr* pointer)
{
    if (l.shape == Shape::Plain) {
        return 0;
    }
    const DbPersistentPtr block = pointerAt(record, l.blockOffset);
    void* b = nullptr;
    // The walk takes the blob through a non-const pointer, so that block is opened for writing;
    // the other shapes only read theirs.
    const int32_t st = l.shape == Shape::BlobWalk ? dbAddressForWrite(block, &b) : dbAddressForRead(block, &b);
    if (st != 0) {
        return st;
    }
    switch (l.shape) {
    case Shape::PointXyz: {
        float xyz[3];
        std::memcpy(xyz, static_cast<const uint8_t*>(b) + kPointBlobXyz, sizeof xyz);
        return mDbInsertPointXyz(xyz, id, pointer);
    }
    case Shape::BlobWalk: return DbEmbeddedAssocWalkBlob(l.assocKind, id, b);
    // For BlockResolves the address lookup above was the whole check: a plane or vector whose
    // block can't be resolved has already failed.
    default: return 0;
    }
}

// Numbers and labels the record, lets the before hook refuse it, enters it in the id and label
// indexes, then handles its first block. Lists must already be allocated, since enterShape follows
// the pointer to that block. A failing step returns its status at once and the later steps don't
// run.
int32_t labelledConstruct(int32_t classNumber, DbPersistentPtr* pointer)
{
    const RecordLayout& l = layoutOf(classNumber);
    const GeomTable& t = *l.table;
    DbTableClass& cls = geom::tableClass(t);
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    int32_t largestLabel = 0;
    // Taken before this record enters the label index, so the largest label is that of the records
    // already there.
    if (const int32_t st = geom::maxLabel(t, &largestLabel); st != 0) {
        return st;
    }
    int32_t id = 0;
    if (const int32_t st = numberRecord(t, a, &id); st != 0) {
        return st;
    }
    int32_t label = word(a, kLabel);
    // Label 0 asks for a new one. With a largest label of 120, a record with label 0 gets 121, one
    // with label 200 keeps it and raises the cached largest to 200, and one with label 50 leaves
    // the cache as it is.
    if (label == 0) {
        label = largestLabel + 1;
        setWord(a, kLabel, label);
        cls.largestLabel = label;
    } else if (label > largestLabel) {
        cls.largestLabel = label;
    }
    const DbClassOps& ops = opsOf(classNumber);
    // The hook sees the final id and label, and a refusal comes before the id and label entries
    // are made.
    if (const int32_t st = ops.beforeConstruct(classNumber, a); st != 0) {
        return st;
    }
    if (const int32_t st = geom::insertId(t, id, pointer); st != 0) {
        return st;
    }
    if (const int32_t st = geom::insertLabel(t, label, id, pointer); st != 0) {
        return st;
    }
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    if (const int32_t st = enterShape(l, id, a, pointer); st != 0) {
        return st;
    }
    // Hard geometry stops here: its after hook isn't called and lastCreatedKey keeps its value.
    if (isHardGeom(l)) {
        return 0;
    }
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    if (const int32_t st = ops.afterConstruct(classNumber, a); st != 0) {
        return st;
    }
    // A negative label is kept on the record but isn't remembered as the last created key.
    if (label > 0) {
        cls.lastCreatedKey = label;
    }
    return 0;
}

// Undoes the index entries while the record and its lists still exist, then hands the record to
// the after hook. Storage is left for labelledDeallocate, which must run later because the point's
// coordinates and the hook's input are read from here.
int32_t labelledDestruct(int32_t classNumber, DbPersistentPtr* pointer)
{
    const RecordLayout& l = layoutOf(classNumber);
    const GeomTable& t = *l.table;
    DbTableClass& cls = geom::tableClass(t);
    void* a = nullptr;
    if (const int32_t st = beginDestruct(classNumber, pointer, &a); st != 0) {
        return st;
    }
    const DbClassOps& ops = opsOf(classNumber);
    // The id and label are copied out first because the index deletions and the cache update below
    // need them after other blocks have been accessed.
    const int32_t id = word(a, kId);
    const int32_t label = word(a, kLabel);
    // The cached largest id stays: ids are not reused within a session.
    if (const int32_t st = dbIndexDelete(geom::idIndex(t), &id); st != 0) {
        return st;
    }
    // An unlabelled point has no label entry left.
    const int32_t labelKey[2] = {label, id};
    if (const int32_t st = dbIndexDelete(geom::labelIndex(t), labelKey); st != 0 && st != kDbNotFound) {
        return st;
    }
    // The xyz index is keyed by coordinates, so they are read back from the stored point to find
    // its entry. An entry that is already gone is accepted.
    if (l.shape == Shape::PointXyz) {
        float xyz[3];
        if (const int32_t st = sgmReadStoredPoint(a, xyz); st != 0) {
            return st;
        }
        if (const int32_t st = mDbDeletePointXyz(xyz, id); st != 0 && st != geom::kPoint.notFound) {
            return st;
        }
    }
    --cls.recordCount;
    // The record that held the largest label is going, so the cached value no longer holds and is
    // set to -1. Removing label 50 while the largest is 120 leaves the cache alone.
    if (cls.largestLabel == label) {
        cls.largestLabel = -1;
    }
    if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
        return st;
    }
    // The hook still gets a readable record; the point, surface and solid hooks take the id from
    // it.
    return ops.afterDestruct(classNumber, a);
}

int32_t labelledDeallocate(int32_t classNumber, DbPersistentPtr* pointer)
{
    const RecordLayout& l = layoutOf(classNumber);
    // Hard geometry has no lists in its layout, so just the record is freed.
    return freeLists(l.lists, l.listCount, *pointer);
}

// CAD models and tags: the record and its list of 16-byte items in one Allocate.
struct ItemRecord {
    int32_t recordSize;
    ListSlot items;
};
constexpr ItemRecord kModelRecord{1060, {kModelItemCount, 16, kModelItems}};
constexpr ItemRecord kTagRecord{284, {kTagItemCount, 16, kTagItems}};

// Treats a class other than the CAD model as a tag, which holds because these handlers are bound
// to classes 4 and 5 alone.
const ItemRecord& itemRecordOf(int32_t classNumber)
{
    return classNumber == geom::kCadModel.classNumber ? kModelRecord : kTagRecord;
}

// Makes the record and its list in a single call, unlike the labelled classes, because the one
// list has its length in n.
int32_t itemAllocate(int32_t classNumber, int32_t n, DbPersistentPtr* pointer)
{
    const ItemRecord& r = itemRecordOf(classNumber);
    void* a = nullptr;
    if (const int32_t st = mDbAllocRecord(classNumber, pointer, &a, r.recordSize); st != 0) {
        return st;
    }
    // Must come before allocateLists, which takes the length from this word since the slot has a
    // real count offset. With n = 5 the list is 5 * 16 = 80 bytes.
    setWord(a, r.items.countOffset, n);
    return allocateLists(&r.items, 1, n, *pointer);
}

int32_t itemDeallocate(int32_t classNumber, DbPersistentPtr* pointer)
{
    return freeLists(&itemRecordOf(classNumber).items, 1, *pointer);
}

// Follows the order of labelledConstruct but without labels: number, before hook, id index, after
// hook. A tag also gets two entries under its model, one by tag id and one by kernel tag, between
// the id entry and the after hook.
int32_t modelConstruct(int32_t classNumber, DbPersistentPtr* pointer)
{
    const bool tag = classNumber == geom::kCadModelTag.classNumber;
    const GeomTable& t = tag ? geom::kCadModelTag : geom::kCadModel;
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    int32_t id = 0;
    if (const int32_t st = numberRecord(t, a, &id); st != 0) {
        return st;
    }
    const DbClassOps& ops = opsOf(classNumber);
    if (const int32_t st = ops.beforeConstruct(classNumber, a); st != 0) {
        return st;
    }
    if (const int32_t st = geom::insertId(t, id, pointer); st != 0) {
        return st;
    }
    if (tag) {
        if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
            return st;
        }
        // Both values are copied out before the first insertion, so the second doesn't depend on
        // the address staying good.
        const int32_t model = word(a, kTagModel);
        const int32_t kernelTag = word(a, kTagKernelTag);
        if (const int32_t st = mDbInsertModelTag(model, id, pointer); st != 0) {
            return st;
        }
        if (const int32_t st = mDbInsertModelTagTag(model, kernelTag, id); st != 0) {
            return st;
        }
    }
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    return ops.afterConstruct(classNumber, a);
}

// Removes the entries modelConstruct made, so the model and kernel tag words must be unchanged
// since then or the keys built here won't match. The cached largest id stays as it was, and the
// count drops only after the index deletions succeed.
int32_t modelDestruct(int32_t classNumber, DbPersistentPtr* pointer)
{
    const bool tag = classNumber == geom::kCadModelTag.classNumber;
    const GeomTable& t = tag ? geom::kCadModelTag : geom::kCadModel;
    void* a = nullptr;
    if (const int32_t st = beginDestruct(classNumber, pointer, &a); st != 0) {
        return st;
    }
    const DbClassOps& ops = opsOf(classNumber);
    const int32_t id = word(a, kId);
    if (const int32_t st = dbIndexDelete(geom::idIndex(t), &id); st != 0) {
        return st;
    }
    if (tag) {
        const int32_t model = word(a, kTagModel);
        const int32_t kernelTag = word(a, kTagKernelTag);
        if (const int32_t st = mDbDeleteModelTag(model, id); st != 0) {
            return st;
        }
        if (const int32_t st = mDbDeleteModelTagTag(model, kernelTag, id); st != 0) {
            return st;
        }
    }
    --geom::tableClass(t).recordCount;
    if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
        return st;
    }
    return ops.afterDestruct(classNumber, a);
}

// Class 8: the id, then one "info" entry per item the record lists.
constexpr int32_t kInfoCount = 104;
// Counted in 4-byte words, unlike the byte offsets kInfoCount and kClass8Id. Item 0 has its key in
// words 27 and 28, right after the count at byte 104, and item 1 in words 49 and 50, starting at
// byte 196.
constexpr int32_t kInfoWord = 27;
constexpr int32_t kInfoStride = 22;
constexpr int32_t kClass8Id = 88;

// Calls no before or after hook. The item count and item words must be in the record beforehand,
// because the info entries are built from them.
int32_t infoConstruct(int32_t classNumber, DbPersistentPtr* pointer)
{
    const GeomTable& t = geom::kClass8;
    int32_t id = 0;
    if (const int32_t st = numberRecord(t, nullptr, &id); st != 0) {
        return st;
    }
    if (const int32_t st = geom::insertId(t, id, pointer); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
        return st;
    }
    const int32_t n = word(a, kInfoCount);
    for (int32_t i = 0; i < n; ++i) {
        // The record id and item position complete the key, so two items with the same pair of
        // words still get separate entries.
        const int32_t key[4] = {word(a, 4 * (kInfoWord + kInfoStride * i)),
                                word(a, 4 * (kInfoWord + 1 + kInfoStride * i)), id, i};
        if (const int32_t st = mDbInsertClass8Info(key, pointer); st != 0) {
            return st;
        }
        // The next turn reads its item through this address, so it is renewed after each
        // insertion.
        if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
            return st;
        }
    }
    (void)classNumber;
    return 0;
}

// Rebuilds the keys made by infoConstruct, so the count and item words must not have changed in
// between. The before hook may refuse first, which leaves the entries in place.
int32_t infoDestruct(int32_t classNumber, DbPersistentPtr* pointer)
{
    void* a = nullptr;
    if (const int32_t st = beginDestruct(classNumber, pointer, &a); st != 0) {
        return st;
    }
    const int32_t id = word(a, kClass8Id);
    const int32_t n = word(a, kInfoCount);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t key[4] = {word(a, 4 * (kInfoWord + kInfoStride * i)),
                                word(a, 4 * (kInfoWord + 1 + kInfoStride * i)), id, i};
        if (const int32_t st = mDbDeleteClass8Info(key); st != 0) {
            return st;
        }
        if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
            return st;
        }
    }
    // The id entry goes last, and the record count drops only once that deletion has succeeded.
    const int32_t st = dbIndexDelete(geom::idIndex(geom::kClass8), &id);
    if (st == 0) {
        --geom::tableClass(geom::kClass8).recordCount;
    }
    return st;
}

// This cascade and the two below pass a fixed code one above the class they are bound to: class 0
// passes 1, class 2 passes 3 and class 3 passes 4.
int32_t pointCascade(int32_t, void* address)
{
    return dbDeleteCascade(1, word(address, kId));
}
int32_t surfaceCascade(int32_t, void* address)
{
    return dbDeleteCascade(3, word(address, kId));
}
int32_t solidCascade(int32_t, void* address)
{
    return dbDeleteCascade(4, word(address, kId));
}

} // namespace

// Expects an array reaching at least index 22, with the hooks it doesn't set already callable,
// since the handlers call them without a null check.
void dbGeometryClassOps(DbClassOps* ops)
{
    for (const RecordLayout& l : kLayouts) {
        DbClassOps& o = ops[l.table->classNumber];
        o.allocate = labelledAllocate;
        o.construct = labelledConstruct;
        o.destruct = labelledDestruct;
        o.deallocate = labelledDeallocate;
    }
    // Set after the loop, which fills in the four main handlers and leaves the hooks alone; planes
    // and vectors keep the after hook they came with.
    ops[0].afterDestruct = pointCascade;
    ops[1].afterDestruct = dbCurveDeleteCascade;
    ops[2].afterDestruct = surfaceCascade;
    ops[3].afterDestruct = solidCascade;
    ops[22].afterDestruct = dbHardGeomDeleteCascade;
    for (int32_t c : {4, 5}) {
        ops[c].allocate = itemAllocate;
        ops[c].construct = modelConstruct;
        ops[c].destruct = modelDestruct;
        ops[c].deallocate = itemDeallocate;
    }
    ops[4].afterDestruct = dbCadModelDeleteCascade;
    ops[5].afterDestruct = dbCadMdlTagDeleteCascade;
    // Copies the entries of class 6, so those must be in the array before this function is called.
    ops[8].allocate = ops[6].allocate;
    ops[8].deallocate = ops[6].deallocate;
    ops[8].construct = infoConstruct;
    ops[8].destruct = infoDestruct;
    ops[8].beforeDestruct = dbGroupReferenceCheck;
}

// Runs destruct before deallocate because destruct still reads the record and its blocks. If a
// hook refuses or an index deletion fails, the status is returned and nothing is freed here; a
// class without handlers gives kDbBadSegment.
int32_t dbDestroyRecord(int32_t classNumber, DbPersistentPtr* pointer)
{
    const DbClassOps* ops = dbClassOps(classNumber);
    if (ops == nullptr) {
        return kDbBadSegment;
    }
    if (const int32_t st = ops->destruct(classNumber, pointer); st != 0) {
        return st;
    }
    return ops->deallocate(classNumber, pointer);
}
