/*
 * Builds geometry records for tests by driving each class's own operations against a store. The
 * private builder allocates a record, fills in label, blob and item list, constructs it and reads
 * back the id; the point, curve, surface and solid helpers call it and then register the new id
 * with the parts it uses. Parts must therefore exist before the entity that lists them. The
 * remaining helpers look records up by id through their class table and return single fields,
 * lists or pointers. Store calls are checked with EXPECT, not ASSERT, because most helpers return
 * a value.
 */
#include "geometry_fixture.h"

#include <cstring>

#include "db/geometry/embedded_assoc.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"
#include "db/util/table_class.h"

using namespace geomrec;

void GeometryStore::TearDown()
{
    // The drop takes no argument, so what it clears is shared between tests; it runs before the
    // base class takes its own part down.
    DbEmbeddedAssocDrop();
    StoreTest::TearDown();
}

// The record is allocated in two steps: first without a blob, so that label, flag and count can be
// stored, then with blobWords, which supplies the blob and list blocks written below. The id is
// read back at the end because nothing here sets it.
int32_t GeometryStore::make(int32_t classNumber, int32_t lbl, int32_t blobWords, const std::vector<int32_t>& items,
                            int32_t itemSize, int32_t countOffset, int32_t listOffset, const float* xyz, uint8_t flag)
{
    const DbClassOps* ops = dbClassOps(classNumber);
    DbPersistentPtr p{};
    EXPECT_EQ(ops->allocate(classNumber, 0, &p), 0);
    void* a = nullptr;
    EXPECT_EQ(dbAddressForWrite(p, &a), 0);
    setWord(a, kLabel, lbl);
    static_cast<uint8_t*>(a)[kPointFlag] = classNumber == 0 ? flag : 0;
    // An offset of 0 means the class has no count, as for points. The count must be stored before
    // the second allocate: that call receives no list length, so it can learn it from the record
    // alone.
    if (countOffset > 0) {
        setWord(a, countOffset, static_cast<int32_t>(items.size()));
    }
    EXPECT_EQ(ops->allocate(classNumber, blobWords, &p), 0);
    // The second allocate was given p to change, so the address taken from the earlier p is
    // fetched again.
    EXPECT_EQ(dbAddressForWrite(p, &a), 0);
    // Classes 2 and 3 share one branch, which the assertion below keeps valid.
    const int32_t blobOffset = classNumber == 0 ? kPointBlob : classNumber == 1 ? kCurveBlob : kSurfaceBlob;
    static_assert(kSurfaceBlob == kSolidBlob);
    void* b = nullptr;
    EXPECT_EQ(dbAddressForWrite(pointerAt(a, blobOffset), &b), 0);
    if (xyz != nullptr) {
        std::memcpy(static_cast<uint8_t*>(b) + kPointBlobXyz, xyz, 12);
    } else {
        // Blob types without members: a straight line at the origin, a
        // bounded plane a header long, a body with its centre at the origin.
        setWord(b, 0, classNumber == 1 ? 106 : classNumber == 2 ? 1013 : 2002);
        // Offsets are in bytes, so this is word 1 of the blob, its length in words.
        setWord(b, 4, blobWords);
        setWord(b, 20, classNumber == 1 ? 22 : classNumber == 2 ? 28 : 29);
    }
    if (!items.empty()) {
        void* l = nullptr;
        EXPECT_EQ(dbAddressForWrite(pointerAt(a, listOffset), &l), 0);
        for (size_t i = 0; i < items.size(); ++i) {
            setWord(l, static_cast<int32_t>(i) * itemSize, items[i]);
            // Wide entries carry a loop id in the word after the entity id; list items of 4 bytes
            // have no room for one.
            if (itemSize == kEdgeEntrySize) {
                setWord(l, static_cast<int32_t>(i) * itemSize + 4, 1);
            }
        }
    }
    EXPECT_EQ(ops->construct(classNumber, &p), 0);
    EXPECT_EQ(dbAddressForRead(p, &a), 0);
    return word(a, kId);
}

int32_t GeometryStore::point(int32_t lbl, float x, float y, float z, uint8_t flag)
{
    const float xyz[3] = {x, y, z};
    return make(0, lbl, 6, {}, 4, 0, 0, xyz, flag);
}

int32_t GeometryStore::curve(int32_t lbl, std::initializer_list<int32_t> points)
{
    // The id is needed before any point can refer to the curve, so the references are added
    // afterwards, one call for each listed point, repeats included.
    const int32_t id = make(1, lbl, 27, points, 4, kCurvePointCount, kCurvePoints, nullptr, 0);
    for (const int32_t p : points) {
        EXPECT_EQ(mDbAddPointRef(p, id), 0);
    }
    return id;
}

int32_t GeometryStore::surface(int32_t lbl, std::initializer_list<int32_t> curves)
{
    const int32_t id = make(2, lbl, 27, curves, kEdgeEntrySize, kSurfaceEdgeCount, kSurfaceEdges, nullptr, 0);
    for (const int32_t c : curves) {
        EXPECT_EQ(mDbAddCurveRef(c, id), 0);
    }
    return id;
}

// The surface's list of solids is extended by hand: the old ids are read, the new one is appended,
// and a new block takes the list's place. A surface already in solid 1 that joins solid 2 gets an
// 8-byte block holding 1 and 2.
int32_t GeometryStore::solid(int32_t lbl, std::initializer_list<int32_t> faces)
{
    const int32_t id = make(3, lbl, 31, faces, kEdgeEntrySize, kSolidFaceCount, kSolidFaces, nullptr, 0);
    for (const int32_t s : faces) {
        void* a = nullptr;
        EXPECT_EQ(mDbGetSurfaceReadKeyId(s, &a), 0);
        std::vector<int32_t> solids;
        EXPECT_EQ(storedListWords(geom::kSurface, s, kSurfaceSolidCount, kSurfaceSolids, 4, solids), 0);
        solids.push_back(id);
        DbPersistentPtr list{};
        void* l = nullptr;
        EXPECT_EQ(mDbAllocRecord(0, &list, &l, 4 * static_cast<int32_t>(solids.size())), 0);
        for (size_t i = 0; i < solids.size(); ++i) {
            setWord(l, 4 * static_cast<int32_t>(i), solids[i]);
        }
        EXPECT_EQ(mDbGetSurfaceWriteKeyId(s, &a), 0);
        // Pointer and count change together, since readers take the list's length from the count.
        setPointer(a, kSurfaceSolids, list);
        setWord(a, kSurfaceSolidCount, static_cast<int32_t>(solids.size()));
    }
    return id;
}

int32_t GeometryStore::cadModel(int32_t code, const char* name)
{
    const DbClassOps* ops = dbClassOps(4);
    DbPersistentPtr p{};
    EXPECT_EQ(ops->allocate(4, 0, &p), 0);
    void* a = nullptr;
    EXPECT_EQ(dbAddressForWrite(p, &a), 0);
    // The name starts at byte 4 and the code at byte 516, which leaves 512 bytes for the name with
    // its terminator.
    std::strcpy(static_cast<char*>(a) + 4, name);
    setWord(a, 516, code);
    EXPECT_EQ(ops->construct(4, &p), 0);
    EXPECT_EQ(dbAddressForRead(p, &a), 0);
    return word(a, kId);
}

int32_t GeometryStore::tag(int32_t model)
{
    const DbClassOps* ops = dbClassOps(5);
    DbPersistentPtr p{};
    EXPECT_EQ(ops->allocate(5, 0, &p), 0);
    void* a = nullptr;
    EXPECT_EQ(dbAddressForWrite(p, &a), 0);
    setWord(a, kTagModel, model);
    setWord(a, kTagKernelTag, 77);
    EXPECT_EQ(ops->construct(5, &p), 0);
    EXPECT_EQ(dbAddressForRead(p, &a), 0);
    return word(a, kId);
}

int32_t GeometryStore::label(int32_t classNumber, int32_t id)
{
    void* a = nullptr;
    EXPECT_EQ(geom::readKeyId(*kindTable(classNumber), id, &a), 0);
    // A null address gives 0, so a failed read fails the test without dereferencing it.
    return a == nullptr ? 0 : word(a, kLabel);
}

std::vector<int32_t> GeometryStore::list(int32_t classNumber, int32_t id, int32_t countOffset, int32_t listOffset,
                                         int32_t itemSize)
{
    std::vector<int32_t> out;
    EXPECT_EQ(storedListWords(*kindTable(classNumber), id, countOffset, listOffset, itemSize, out), 0) << id;
    return out;
}

bool GeometryStore::exists(int32_t classNumber, int32_t id)
{
    DbPersistentPtr p{};
    // A missing id is an answer here, not a test failure, unlike in pointerOf.
    return geom::lookupKeyId(*kindTable(classNumber), id, &p) == 0;
}

DbPersistentPtr GeometryStore::pointerOf(const GeomTable& t, int32_t id)
{
    DbPersistentPtr p{};
    EXPECT_EQ(geom::lookupKeyId(t, id, &p), 0);
    return p;
}

// The result is meant for a list field of a copied record, whose count field must match the number
// of entries.
DbPersistentPtr GeometryStore::block(std::initializer_list<int32_t> words)
{
    DbPersistentPtr p{};
    EXPECT_EQ(dbMalloc(0, 4 * static_cast<int32_t>(words.size()), &p), 0);
    void* a = nullptr;
    EXPECT_EQ(dbAddressForWrite(p, &a), 0);
    int32_t i = 0;
    for (const int32_t w : words) {
        setWord(a, 4 * i++, w);
    }
    return p;
}
