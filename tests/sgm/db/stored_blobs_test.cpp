/*
 * Checks how blobs and records come back out of the geometry store: copies into a caller's buffer,
 * size and origin queries, point and surface reads, label counters and the face test. The tests
 * first put records in through the fixture's curve, surface and point, attach a blob with setBlob,
 * and then call the query with the id they got back. Expected statuses are exact numbers, since
 * the code returned depends on what went wrong and on the kind asked for. Output variables start
 * at recognisable values, so a call that leaves them alone can be told from one that fills them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sgm/db/stored_blobs.h"
#include "sgm_store.h"
#include "utilities/product/product_identity.h"

namespace {

class StoredBlobs : public SgmStore {};

// A surface blob: 27 header words, then a tail of 3 words.
std::vector<int32_t> surfaceBlob(int32_t type)
{
    // The length 30 is kept in word 1 and the one-based tail start 28 in word 5, so the tail
    // begins at index 27.
    std::vector<int32_t> b = blobOf(type, 30, 28);
    // Distinct values (word 6 holds 106, word 29 holds 129) make a shifted or lost word show up in
    // a comparison.
    for (int32_t i = 6; i < 30; ++i) {
        b[i] = 100 + i;
    }
    return b;
}

struct PadCase {
    const char* name;
    int32_t type;
    bool unaligned;
    int32_t extra;  // words beyond the blob's length
    bool padded;
};

TEST_F(StoredBlobs, ASurfaceCopyGetsAPadWordOnlyInAnUnalignedBufferWithRoomToSpare)
{
    // A pad needs three things at once: an unaligned buffer, room for 31 words, and a type other
    // than 1010 or 1035. Rows two to five each drop one of them and expect a plain copy.
    const PadCase cases[] = {
        {"unaligned, one word more", 1013, true, 1, true},
        {"unaligned, exactly L", 1013, true, 0, false},
        {"aligned, one word more", 1013, false, 1, false},
        {"kernel face, unaligned", 1010, true, 1, false},
        {"kernel parent surface, unaligned", 1035, true, 1, false},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t s = surface(0, {});
        const std::vector<int32_t> stored = surfaceBlob(c.type);
        setBlob(3, s, stored);
        alignas(8) int32_t area[40];
        std::fill(std::begin(area), std::end(area), -7);
        // The array is aligned to 8 bytes, so starting one int32_t in gives an address that is 4
        // past a multiple of 8.
        int32_t* buffer = c.unaligned ? area + 1 : area;
        int32_t status = -1;
        SgmDbGetSurface(s, 30 + c.extra, buffer, &status);
        ASSERT_EQ(status, 0);
        if (c.padded) {
            // The header must agree with the shift: length 30 becomes 31 and tail start 28 becomes
            // 29, while stored words 27 to 29 land at 28 to 30.
            EXPECT_EQ(buffer[1], 31);
            EXPECT_EQ(buffer[5], 29);
            EXPECT_EQ(buffer[27], -7);  // the pad word keeps what the buffer held
            for (int32_t i = 27; i < 30; ++i) {
                EXPECT_EQ(buffer[i + 1], stored[i]) << i;
            }
            EXPECT_EQ(std::vector<int32_t>(buffer + 6, buffer + 27), std::vector<int32_t>(stored.begin() + 6, stored.begin() + 27));
        } else {
            EXPECT_EQ(std::vector<int32_t>(buffer, buffer + 30), stored);
            // Even with room for 31 words, an unpadded copy writes 30 and leaves the next one
            // untouched.
            EXPECT_EQ(buffer[30], -7);
        }
    }
}

TEST_F(StoredBlobs, ACopyIntoATooSmallBufferFailsLeavesTheBufferAndTracesOneLine)
{
    const int32_t c = curve(0, {});
    std::vector<int32_t> blob = blobOf(121, 24, 22);
    blob[2] = 52054;
    setBlob(2, c, blob);
    int32_t buffer[24];
    std::fill(std::begin(buffer), std::end(buffer), 5);
    int32_t status = 0;
    testing::internal::CaptureStdout();
    // The blob has 24 words, so a capacity of 23 is one short; nothing is copied, not even the
    // part that would fit.
    SgmDbGetCurve(c, 23, buffer, &status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 38000001);
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](int32_t w) { return w == 5; }));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("stored_blobs.cpp "), std::string::npos) << out;
    EXPECT_NE(out.find(": *status = 38000001\n"), std::string::npos) << out;

    // Production code prints nothing and still fails.
    DbResetProductIdentity();
    testing::internal::CaptureStdout();
    SgmDbGetCurve(c, 23, buffer, &status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(status, 38000001);

    SgmDbGetCurve(c, 24, buffer, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::vector<int32_t>(buffer, buffer + 24), blob);
    // An id that is not in the store fails with a different status for curves, solids and
    // surfaces.
    SgmDbGetCurve(99, 24, buffer, &status);
    EXPECT_EQ(status, 13000097);
    SgmDbGetSolid(99, 24, buffer, &status);
    EXPECT_EQ(status, 13000098);
    SgmDbGetSurface(99, 24, buffer, &status);
    EXPECT_EQ(status, 13000122);
}

TEST_F(StoredBlobs, BlobSizesAndOriginsAnswerByKind)
{
    const int32_t c = curve(0, {});
    std::vector<int32_t> blob = blobOf(121, 24, 22);
    blob[2] = 52054;
    setBlob(2, c, blob);
    struct SizeCase {
        int32_t kind;
        int32_t id;
        int32_t status;
        int32_t words;
    };
    // Kinds 174 and 175 answer 6 words even for id 12345, which was never stored. The failing rows
    // expect words to keep its starting -1.
    const SizeCase sizes[] = {{2, c, 0, 24}, {174, 12345, 0, 6}, {175, 12345, 0, 6}, {2, 99, 13000097, -1},
                              {5, c, 38000003, -1}};
    for (const SizeCase& s : sizes) {
        int32_t words = -1;
        int32_t status = -1;
        SgmDbGetBlobSize(s.kind, s.id, &words, &status);
        EXPECT_EQ(status, s.status) << s.kind;
        EXPECT_EQ(words, s.words) << s.kind;
    }
    int32_t bytes = 0;
    EXPECT_EQ(DbGetCurveSize(c, &bytes), 0);
    // This size is in bytes: 24 words of 4 bytes make 96.
    EXPECT_EQ(bytes, 96);

    int32_t company = 0;
    int32_t type = 0;
    int32_t status = -1;
    SgmDbGetCompanyOfOrigin(2, c, &company, &type, &status);
    EXPECT_EQ(status, 0);
    // The company comes from word 2 of the blob, set above, and the type from word 0.
    EXPECT_EQ(company, 52054);
    EXPECT_EQ(type, 121);
    SgmDbGetCompanyOfOrigin(9, c, &company, &type, &status);
    EXPECT_EQ(status, 13000134);
    SgmDbGetCompanyOfOrigin(3, 99, &company, &type, &status);
    EXPECT_EQ(status, 13000122);
}

TEST_F(StoredBlobs, PointsRecordsAndLabelsAreReadFromTheStore)
{
    const int32_t p = point(7, 1.5f, -2.0f, 3.25f);
    float xyz[3] = {};
    int32_t status = -1;
    SgmDbGetPoint(p, xyz, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(xyz[0], 1.5f);
    EXPECT_EQ(xyz[1], -2.0f);
    EXPECT_EQ(xyz[2], 3.25f);
    SgmDbGetPoint(99, xyz, &status);
    EXPECT_EQ(status, 13000032);
    int32_t label = 0;
    EXPECT_EQ(SgmDbNextPointLabel(&label), 0);
    // The only point has label 7, so the next free label is 8; surfaces count separately and give
    // 13 after 12 below.
    EXPECT_EQ(label, 8);

    const int32_t s = surface(12, {});
    uint8_t record[68] = {};
    // The record is both input and output: the id goes into its first word, and the label is read
    // back from the second.
    std::memcpy(record, &s, 4);
    ASSERT_EQ(DbGetSurfaceById(record), 0);
    int32_t storedLabel = 0;
    std::memcpy(&storedLabel, record + 4, 4);
    EXPECT_EQ(storedLabel, 12);
    const int32_t absent = 99;
    std::memcpy(record, &absent, 4);
    EXPECT_EQ(DbGetSurfaceById(record), 13000122);
    EXPECT_EQ(SgmDbNextSurfaceLabel(&label), 0);
    EXPECT_EQ(label, 13);
}

TEST_F(StoredBlobs, AStoredSurfaceIsAFaceByItsBlobType)
{
    const int32_t plain = surface(0, {});
    const int32_t face = surface(0, {});
    setBlob(3, face, surfaceBlob(1010));
    EXPECT_EQ(SgmDbSurfaceIsFace(face), 1);
    EXPECT_EQ(SgmDbSurfaceIsFace(plain), 0);
    // An unknown id answers 0, the same as a surface that is no face, so the result cannot tell
    // the two apart.
    EXPECT_EQ(SgmDbSurfaceIsFace(99), 0);
}

} // namespace
