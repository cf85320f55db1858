// The kernel face queries and the kernel's face area.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pgm/pgm_fixture.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/utilities/blob_words.h"
#include "support/geometry_blobs.h"

namespace {

class KernelFaceQueries : public InKernelSession {
protected:
    // Gives the first face in the kernel's order, or 0 for a body without faces. The tag is copied
    // before the array is freed. On a block this may be any of the six sides.
    static PK_TAG_t firstFace(PK_TAG_t body)
    {
        int32_t n = 0;
        PK_TAG_t* faces = nullptr;
        EXPECT_EQ(PK_BODY_ask_faces(body, &n, &faces), 0);
        const PK_TAG_t f = n > 0 ? faces[0] : 0;
        PK_MEMORY_free(faces);
        return f;
    }
};

TEST_F(KernelFaceQueries, SphereBoxStaysWithinThePoles)
{
    const PK_TAG_t face = firstFace(KsMakeSphere(2));
    double u[2] = {-7, -7}, v[2] = {-7, -7};
    ASSERT_EQ(SgmPkFaceUvBox2(face, u, v), 0);
    // The limits are exact on the outer side, since a v rounded past half pi would lie beyond the
    // pole. The tolerance further down only covers how closely the box reaches it.
    EXPECT_GE(v[0], -1.5707963267948966);
    EXPECT_LE(v[1], 1.5707963267948966);
    EXPECT_NEAR(v[0], -1.5707963267948966, 1e-9);
    EXPECT_NEAR(v[1], 1.5707963267948966, 1e-9);
    EXPECT_NEAR(u[1] - u[0], 2 * 3.141592653589793, 1e-9);
    double u2[2], v2[2];
    ASSERT_EQ(SgmPkFaceUvBox(0, face, u2, v2), 0);
    EXPECT_EQ(v2[1], v[1]);
    // A kernel failure keeps the unit defaults.
    EXPECT_NE(SgmPkFaceUvBox2(99999, u, v), 0);
    // u and v still held the sphere's box before this call, so 0 and 1 show that the failing call
    // wrote the defaults.
    EXPECT_EQ(u[0], 0);
    EXPECT_EQ(v[1], 1);
}

TEST_F(KernelFaceQueries, OuterLoopComesFirst)
{
    KsSurface_t cyl{};
    cyl.kind = KS_SURF_cylinder;
    cyl.radius = 1;
    const double box[] = {0, 6.283185307179586, 0, 2};
    const PK_TAG_t sheet = KsMakeSheet(&cyl, box, KS_BOUNDARY_two_loops);
    ASSERT_GT(sheet, 0);
    const PK_TAG_t face = firstFace(sheet);
    int32_t n = 0;
    PK_TAG_t* kernel = nullptr;
    ASSERT_EQ(PK_FACE_ask_loops(face, &n, &kernel), 0);
    ASSERT_EQ(n, 2);
    int32_t outer = -1;
    for (int32_t k = 0; k < n; ++k) {
        int loop = kernel[k], type = 0, ifail = 0;
        ENLOTY(&loop, &type, &ifail);
        if (type == PK_LOOP_type_outer && outer < 0)
            outer = k;
    }
    std::vector<PK_TAG_t> want(kernel, kernel + n);
    // The expected order is a swap, not a shift: the loop that was first takes the outer loop's
    // old place. If the outer loop is already first, or none is found and outer stays -1, the
    // kernel's order stands.
    if (outer > 0)
        std::swap(want[0], want[outer]);
    PK_MEMORY_free(kernel);
    int32_t count = 0;
    int32_t* loops = nullptr;
    ASSERT_EQ(SgmPkFaceLoopsOuterFirst(0, face, &count, &loops), 0);
    EXPECT_EQ(std::vector<PK_TAG_t>(loops, loops + count), want);
    // The caller owns the returned array and gives it back through the kernel's own free.
    PK_MEMORY_free(loops);
}

TEST_F(KernelFaceQueries, VerticesAndOrientedSurface)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 1, 1));
    int32_t count = 0;
    EXPECT_EQ(SgmPkFaceVertices(face, &count), 0);
    EXPECT_EQ(count, 4);
    int32_t surface = 0, orientation = -7;
    EXPECT_EQ(SgmPkFaceOrientedSurf(face, &surface, &orientation), 0);
    EXPECT_NE(surface, 0);
    EXPECT_TRUE(orientation == 0 || orientation == 1);
}

TEST_F(KernelFaceQueries, KernelFaceAreaIsCachedInItsBlob)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(2, 3, 4));
    double amount = 0;
    ASSERT_EQ(SgmKernelFaceArea(face, &amount), 0);
    // A 1010 blob: tail word 1 holds the kernel tag; no stored entity, so
    // the scale is 1.
    auto blob = f7test::GeometryBlob::Surface(1010, {0, 0, 0, 0});
    // Word 5 counts from 1, so one less is the index of the kernel tag.
    blob.words[blob.words[5] - 1] = face;
    int32_t status = -7;
    float area = -7;
    SgmKernelFaceAreaGet(blob.words.data(), &status, &area);
    ASSERT_EQ(status, 0);
    EXPECT_FLOAT_EQ(area, static_cast<float>(amount));
    // The area is also kept in word 26 of the blob, which reads -1 while none is stored, as the
    // failing call below shows.
    EXPECT_FLOAT_EQ(BlobReal(blob.words.data(), 26), area);
    // The sides measure 2 * 3, 2 * 4 and 3 * 4, and any of them may be the first face.
    EXPECT_TRUE(amount == 6 || amount == 8 || amount == 12) << amount;
    // A tag the kernel does not know: status 1, nothing stored.
    auto other = f7test::GeometryBlob::Surface(1010, {0, 0, 0, 0});
    other.words[other.words[5] - 1] = 99999;
    SgmKernelFaceAreaGet(other.words.data(), &status, &area);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(BlobReal(other.words.data(), 26), -1);
}

} // namespace
