// Kernel part services: entity owners, the tag-cache entry of a part, and
// the tolerance pairs and stale mark of model-tag records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "pgm/pgm_fixture.h"
#include "sgm/db/kernel_attributes.h"
#include "sgm/db/kernel_part_services.h"
#include "sgm/db/model_tags.h"
#include "sgm_store.h"

namespace {

// The cache entries are held outside the fixture, so a table built by one test would still be
// there for the next one.
class KernelPartServices : public InKernelSession {
protected:
    void TearDown() override
    {
        // The cache is emptied while the kernel session is still up, since the tags it holds
        // belong to that session.
        SgmPsTagCacheReset();
        InKernelSession::TearDown();
    }
};

TEST_F(KernelPartServices, OwnersOfFacesAndBodies)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    int32_t n = 0;
    PK_TAG_t* faces = nullptr;
    ASSERT_EQ(PK_BODY_ask_faces(body, &n, &faces), 0);
    int32_t owner = 0;
    // A face resolves to the body it bounds, while a body resolves to itself, so callers can pass
    // either kind of tag.
    EXPECT_EQ(SgmPsEntityOwner(faces[0], &owner), 0);
    EXPECT_EQ(owner, body);
    EXPECT_EQ(SgmPsEntityOwner(body, &owner), 0);
    EXPECT_EQ(owner, body);
    // The kernel allocated the face array, so it goes back through PK_MEMORY_free; no later check
    // reads it.
    PK_MEMORY_free(faces);
    // 99999 is a tag this small session has not handed out, and such a tag must give a non-zero
    // status.
    EXPECT_NE(SgmPsEntityOwner(99999, &owner), 0);
}

TEST_F(KernelPartServices, EntityTableOfABlock)
{
    const PK_TAG_t body = KsMakeBlock(1, 2, 3);
    ASSERT_EQ(SgmPsPartEntityTable(body, 2), 0);
    const SgmPsTagCache* e = SgmPsTagCacheSlot(2);
    EXPECT_EQ(e->bodyCount, 1);
    // Tags are read at odd indexes: the first entry's at 1, the next entry's at 3.
    EXPECT_EQ(e->bodies[1], body);
    // Each count covers entities and their geometry. A block has 6 faces, 12 edges and 8 vertices,
    // so the counts are 12, 24 and 16.
    EXPECT_EQ(e->faceCount, 12);
    EXPECT_EQ(e->edgeCount, 24);
    EXPECT_EQ(e->vertexCount, 16);
    // Each entity is followed by its geometry.
    int32_t cls = 0;
    ASSERT_EQ(PK_ENTITY_ask_class(e->faces[1], &cls), 0);
    EXPECT_EQ(cls, PK_CLASS_face);
    PK_TAG_t surf = 0;
    ASSERT_EQ(PK_FACE_ask_surf(e->faces[1], &surf), 0);
    // The face's tag is at index 1 and its surface is the next entry, at index 3. Vertices and
    // their points follow the same pattern.
    EXPECT_EQ(e->faces[3], surf);
    PK_TAG_t point = 0;
    ASSERT_EQ(PK_VERTEX_ask_point(e->vertices[1], &point), 0);
    EXPECT_EQ(e->vertices[3], point);
    // A second table of the same slot replaces the first.
    ASSERT_EQ(SgmPsPartEntityTable(KsMakeBlock(1, 1, 1), 2), 0);
    // A table that was appended to would now count 24; 12 shows that the slot was refilled from
    // the start.
    EXPECT_EQ(SgmPsTagCacheSlot(2)->faceCount, 12);
}

class ModelTagTolerances : public SgmStore {
protected:
    // Makes one curve and one tag entry that refers to it, then takes the highest tag id as the id
    // of that new record. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    int32_t tag()
    {
        const int32_t model = cadModel(101867);
        const int32_t c = curve(0, {});
        const int32_t zero = 0, kernelTag = 11, link = 0;
        char n1[] = "one";
        char* names[1] = {n1};
        EXPECT_EQ(SgmDbCCadModelTagEntry(model, 2, 1, 1, &zero, names, &kernelTag, &link, &c, nullptr, nullptr), 0);
        int32_t id = 0;
        EXPECT_EQ(mDbGetMaxTagId(&id), 0);
        return id;
    }
    static int32_t field(int32_t id, int32_t offset)
    {
        void* a = nullptr;
        EXPECT_EQ(mDbGetTagReadKeyId(id, &a), 0);
        return geomrec::word(a, offset);
    }
    // Reads one tolerance pair straight from the stored list, so the tests check the layout and
    // not just the status of the append call.
    static double value(int32_t id, int32_t entry, int32_t* key)
    {
        void* a = nullptr;
        EXPECT_EQ(mDbGetTagReadKeyId(id, &a), 0);
        void* list = nullptr;
        EXPECT_EQ(dbAddressForRead(geomrec::pointerAt(a, geomrec::kTagItems), &list), 0);
        double v = 0;
        // A pair takes 16 bytes: the key in the first 4 and the double at byte 8. For entry 1 the
        // key is at byte 16 and the value at byte 24.
        std::memcpy(key, static_cast<char*>(list) + 16 * entry, 4);
        std::memcpy(&v, static_cast<char*>(list) + 16 * entry + 8, 8);
        return v;
    }
};

TEST_F(ModelTagTolerances, PairsAreAppendedAndAKeyOnlyOnce)
{
    const int32_t id = tag();
    EXPECT_EQ(field(id, geomrec::kTagItemCount), 0);
    EXPECT_EQ(DbAddCadTolerance(id, 4, 0.5), 0);
    EXPECT_EQ(DbAddCadTolerance(id, 9, 2.25), 0);
    // Key 4 is already present, so the call is refused: the count stays 2 and the stored value
    // stays 0.5, not 7.0.
    EXPECT_EQ(DbAddCadTolerance(id, 4, 7.0), 13000004);
    EXPECT_EQ(field(id, geomrec::kTagItemCount), 2);
    int32_t key = 0;
    EXPECT_EQ(value(id, 0, &key), 0.5);
    EXPECT_EQ(key, 4);
    EXPECT_EQ(value(id, 1, &key), 2.25);
    EXPECT_EQ(key, 9);
    // A tag id without a record is an error here, whereas marking such a tag stale returns 0.
    EXPECT_NE(DbAddCadTolerance(id + 100, 1, 1.0), 0);
}

TEST_F(ModelTagTolerances, StaleMarkStaysNegative)
{
    const int32_t id = tag();
    EXPECT_EQ(DbCadTagMarkStale(id), 0);
    EXPECT_EQ(field(id, geomrec::kId), -id);
    // Negating the id a second time would make it positive again and clear the mark, so a repeated
    // call must leave it at -id. The record is still found under its positive id.
    EXPECT_EQ(DbCadTagMarkStale(id), 0);
    EXPECT_EQ(field(id, geomrec::kId), -id);
    EXPECT_EQ(DbCadTagMarkStale(id + 100), 0);
}

} // namespace

namespace {

// A stored curve whose blob is a kernel-backed member of a kernel edge.
class KernelTagsInStore : public SgmStore {
protected:
    void SetUp() override
    {
        SgmStore::SetUp();
        // The store comes up before the kernel, and TearDown takes them down in the reverse order.
        startTestKernel();
    }
    void TearDown() override
    {
        stopTestKernel();
        SgmStore::TearDown();
    }
};

TEST_F(KernelTagsInStore, AKernelEdgeGetsARecordWithItsHandleTextAndTheTagId)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    ASSERT_EQ(SgmPsSetXmtName(body, "bracket"), 0);
    int32_t n = 0;
    PK_TAG_t* edges = nullptr;
    ASSERT_EQ(PK_BODY_ask_edges(body, &n, &edges), 0);
    // The tag is copied out before the array that holds it is freed.
    const PK_TAG_t edge = edges[0];
    PK_MEMORY_free(edges);

    const int32_t model = cadModel(101867);
    const int32_t c = curve(0, {});
    // The blob has 23 words, so the two type-data words at 21 and 22 are its last.
    std::vector<int32_t> blob = blobOf(112, 23, 22);
    blob[21] = edge;  // type-data word 0: the kernel tag
    setBlob(2, c, blob);
    ASSERT_EQ(EdsPsCreateTagForBlob(model, 2, c), 0);

    int32_t tag = 0;
    ASSERT_EQ(mDbGetMaxTagId(&tag), 0);
    void* a = nullptr;
    ASSERT_EQ(mDbGetTagReadKeyId(tag, &a), 0);
    char text[256];
    int32_t link = -1;
    ASSERT_EQ(SgmPsPartLinkInfo(edge, sizeof text, text, &link), 0);
    // The handle text starts at byte 8 of the tag record. With 256 bytes for the text, the kernel
    // tag follows at byte 264.
    EXPECT_STREQ(static_cast<const char*>(a) + 8, text);
    EXPECT_EQ(std::string(text).substr(0, 9), "7 bracket");
    EXPECT_EQ(geomrec::word(a, 264), edge);
    EXPECT_EQ(storedBlob(2, c)[22], tag);  // type-data word 1: the reference

    PK_TAG_t def = 0, attrib = 0;
    // The link must also run back from the kernel: the edge carries an attribute whose single
    // integer is the tag id.
    ASSERT_EQ(PK_ATTDEF_find("CORVALA_TAG_V10", &def), 0);
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(edge, def, &attrib), 0);
    int32_t count = 0;
    int32_t* ids = nullptr;
    ASSERT_EQ(PK_ATTRIB_ask_ints(attrib, 0, &count, &ids), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ids[0], tag);
    PK_MEMORY_free(ids);
}

} // namespace
