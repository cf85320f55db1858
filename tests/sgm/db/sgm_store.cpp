/*
 * Implements the store fixture and the blob builders that the tests share. Blobs are assembled as
 * word vectors, copied into store memory and hooked to a geometry record through its blob pointer,
 * from which they can be read back. Word 1 of a blob holds its length and has to follow each
 * change in size.
 */
#include "sgm_store.h"

#include <cstring>

#include "db/geometry/geometry_records.h"
#include "db/util/record_heap.h"
#include "utilities/product/product_identity.h"

using namespace geomrec;

void SgmStore::SetUp()
{
    GeometryStore::SetUp();
    DbSetProductName("Zentrak/Pre");
}

void SgmStore::TearDown()
{
    DbResetProductIdentity();
    GeometryStore::TearDown();
}

namespace {
int32_t blobOffset(int32_t kind)
{
    // Surfaces and solids keep the blob pointer at the same offset; only curves differ.
    return kind == 2 ? kCurveBlob : kSurfaceBlob;
}
} // namespace

void SgmStore::setBlob(int32_t kind, int32_t id, const std::vector<int32_t>& words)
{
    DbPersistentPtr p{};
    ASSERT_EQ(dbMalloc(0, 4 * static_cast<int32_t>(words.size()), &p), 0);
    void* b = nullptr;
    ASSERT_EQ(dbAddressForWrite(p, &b), 0);
    std::memcpy(b, words.data(), 4 * words.size());
    void* a = nullptr;
    // Kinds count from 1 but the tables from 0, so a curve (2) is in table 1.
    ASSERT_EQ(geom::writeKeyId(*kindTable(kind - 1), id, &a), 0);
    setPointer(a, blobOffset(kind), p);
}

const int32_t* SgmStore::storedBlob(int32_t kind, int32_t id)
{
    void* a = nullptr;
    EXPECT_EQ(geom::readKeyId(*kindTable(kind - 1), id, &a), 0);
    void* b = nullptr;
    EXPECT_EQ(dbAddressForRead(pointerAt(a, blobOffset(kind)), &b), 0);
    return static_cast<const int32_t*>(b);
}

void SgmStore::setEntryWord(int32_t kind, int32_t id, int32_t i, int32_t w, int32_t value)
{
    void* a = nullptr;
    ASSERT_EQ(geom::writeKeyId(*kindTable(kind - 1), id, &a), 0);
    void* l = nullptr;
    ASSERT_EQ(dbAddressForWrite(pointerAt(a, kind == 3 ? kSurfaceEdges : kSolidFaces), &l), 0);
    // Both lists use the same entry size, so the word offset is worked out alike for either kind.
    setWord(l, kEdgeEntrySize * i + 4 * w, value);
}

std::vector<int32_t> blobOf(int32_t type, int32_t length, int32_t tail)
{
    std::vector<int32_t> b(static_cast<size_t>(length), 0);
    b[0] = type;
    b[1] = length;
    b[5] = tail;
    return b;
}

void append(std::vector<int32_t>& blob, const std::vector<int32_t>& member)
{
    blob.insert(blob.end(), member.begin(), member.end());
    blob[1] = static_cast<int32_t>(blob.size());
}

std::vector<int32_t> faceBlob()
{
    std::vector<int32_t> face = blobOf(1002, 27, 28);
    std::vector<int32_t> loops = {1, 0, 0, 0, 0, 0, 1};
    loops.resize(loops.size() + 12, 0);
    // The loop data takes 7 + 12 = 19 words, so this is 20: the one-based place, counted from the
    // start of the type data, where the plane begins.
    loops[1] = static_cast<int32_t>(loops.size()) + 1;
    append(face, loops);
    append(face, blobOf(1013, 27, 28));
    append(face, {1, 1});
    return face;
}
